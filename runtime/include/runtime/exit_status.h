// The exit statuses of the tools built on the libraries (lido-check, lido-plot, lido-run,
// lido-study), in one table so that a script tells them apart the same way whichever tool it
// runs. lido itself ends with 0, or 1 after a run-time error report. The values above 2 are the
// BSD sysexits codes.
#pragma once

namespace lido {

inline constexpr int kExitSuccess = 0;
// The tool did its work and found a problem: lido-check's warnings; an input missing or malformed,
// or an output file that cannot be written, for lido-plot and lido-study; lido-run's run-time
// error, as lido's own status 1.
inline constexpr int kExitProblem = 1;
// lido-check: lido would fail, or the dry run could not foresee the session; lido-study: the
// model failed during the study.
inline constexpr int kExitLidoFails = 2;
// A wrong command line: an unknown option, a missing or bad value; nothing is written.
inline constexpr int kExitUsage = 64;
// A fault of the tool itself.
inline constexpr int kExitInternal = 70;
// The tool's report could not be written to standard output.
inline constexpr int kExitCannotWrite = 74;

}  // namespace lido
