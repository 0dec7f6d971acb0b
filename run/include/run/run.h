// lido-run: a whole lido session without the dialogue, on either scheme.
//
// It takes the answers as lido-check does (a file of the bytes lido would read from standard
// input, or the three answer lines), an optional folder and lido's own arguments, plus the
// scheme and its options. With the classic scheme it writes exactly the files and the console
// bytes lido writes for the same answers. With the face-centred scheme it writes the scripts in
// the same format and leaves <base>_scheme.json (output/scheme_file.h) beside them.
//
// Wrong command lines (an unknown option or value, an option of the face-centred scheme with the
// classic one, a structures or sources file that cannot be read or holds a wrong value, options
// that do not fit the coast) end with one line naming the option on standard error and status
// 64, and nothing is written: the options that depend on the coast are checked once costa.inp is
// read, before any script, and the dialogue is held back until then.
#pragma once

#include <string>
#include <vector>

#include "driver/answers.h"
#include "input/scheme_options.h"
#include "model/scheme.h"
#include "runtime/exit_status.h"
#include "runtime/io.h"

namespace lido::run {

// A wrong command line; what() names the option ("--coefficient: ..."). Ends with kExitUsage;
// kExitInternal is a fault of lido-run itself, kExitCannotWrite a scheme description that could
// not be written.
using UsageError = driver::CommandLineError;

struct CommandLine {
    driver::AnswerArguments answers;  // the answers, the folder and lido's arguments
    input::SchemeArguments scheme;    // the scheme, its options and its tables' files
};

const char* usageText();

// The command line as given, the scheme's options checked (input/scheme_options.h); reads no
// file. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs the session on the folder with the answers (the bytes lido reads from standard input),
// writing its console bytes to `streams` (whose input is not read) and, for the face-centred
// scheme, <base>_scheme.json beside the scripts. Returns lido's exit status (0, or 1 after a
// run-time error report), kExitUsage for options that do not fit the coast (and then nothing
// is written), or kExitCannotWrite when the description could not be written.
int runSession(io::Folder& folder, io::Streams& streams, const std::string& answers,
               const std::vector<std::string>& lidoArguments, const model::SchemeOptions& scheme);

// The whole program: parses, reads the answers (standard input is `streams`' input) and the
// tables, opens the folder and runs the session. Every byte goes through `streams`.
int runCommand(const std::vector<std::string>& args, io::Streams& streams);

}  // namespace lido::run
