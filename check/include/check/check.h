// lido-check: what a lido session will do in a folder, found before anyone trusts its results.
//
// The check reads the folder with lido's own reader, runs the whole session in memory (a
// driver::Session on the folder read without writing, with the answers in memory, on the scheme
// chosen: lido's own, or the face-centred one as lido-run runs it), takes every step of every run
// once more to measure it, and reports what it finds: the failure lido would
// end with and where, the stretch that moves, the stability of the step on the shoreline of
// every step and short waves that grow, sand that rounding loses, the odd-even mode in each
// run's result and its causes, where the point term acts, values that look wrong, script values
// that lido will write as asterisks, and the files the session needs, overwrites or leaves
// behind. Nothing in the folder changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "input/scheme_options.h"
#include "model/face_centred.h"
#include "model/scheme.h"
#include "output/scheme_file.h"
#include "runtime/exit_status.h"
#include "runtime/io.h"

namespace lido::check {

enum class Severity { Note, Warning, Error };
// "note", "warning", "error".
const char* severityName(Severity severity);

// A value that a finding carries for scripts and notebooks (the JSON report's "data").
using Datum = std::variant<bool, std::int64_t, double, std::string, std::vector<std::int64_t>>;
struct Field {
    std::string key{};
    Datum value{};
};

// One thing the check found.
struct Finding {
    Severity severity = Severity::Note;
    std::string kind{};     // a stable name: "odd-even", "missing-input", ...
    std::int32_t year = 0;  // the run it belongs to; 0 and 0 before the first run
    std::int32_t file = 0;
    std::string source{};   // the file it is about, as lido names it ("" when none)
    std::int64_t line = 0;  // where in that file, from 1; 0 when it has no place there
    std::int64_t column = 0;
    std::int64_t step = 0;             // the time step of the run, from 1; 0 when none
    std::int32_t point = 0;            // the coastline point; 0 when none
    std::optional<double> distance{};  // that point's alongshore distance
    std::string message{};             // what it means, one sentence
    std::string remedy{};              // what to do, one sentence
    // The finding's size, by which the worst of a kind is told: the odd-even amplitude, the
    // stability number, the sand lost ...; none for kinds without one.
    std::optional<double> measure{};
    std::vector<Field> data{};
    bool accepted = false;  // of a kind the user accepted: it does not raise the exit status
};

// A kind of finding: its name, whether it can be an error (which cannot be accepted), and what
// its measure is ("" for kinds without one).
struct KindInfo {
    std::string_view name;
    bool error;
    std::string_view measure;
};
// Every kind, in the order of the user guide.
const std::vector<KindInfo>& findingKinds();
const KindInfo* kindInfo(std::string_view name);

// Kinds of finding that the user has understood, with the reason.
struct Acceptance {
    std::vector<std::string> kinds{};
    std::string reason{};
};

// The scheme the dry run takes: lido's own numerics (classic, the default, as lido runs them), or
// the face-centred scheme as lido-run runs it, with its options given as lido-run takes them or
// read from the <base>_scheme.json an earlier lido-run left.
struct SchemeChoice {
    model::SchemeOptions options{};
    std::string descriptionName{};  // the description the options were read from; "" when given
    std::optional<output::SchemeDescription> description{};
};

// One run of the session as the dry run foresees it: what it reads and writes, its stretch and
// step, and the measures of its result.
struct ForeseenRun {
    std::int32_t year = 0;
    std::int32_t file = 0;
    std::string waveFile{};
    std::string script{};   // "" when the run ended before its script was opened
    bool finished = false;  // its script was written and closed
    std::int32_t activeFirst = 0;
    std::int32_t activeLast = 0;
    std::int32_t sourceIndex = 0;
    double dx = 0;
    double dt = 0;
    double endTime = 0;
    std::int64_t steps = 0;  // steps the run takes (or took until it failed)
    double modelTime = 0;    // steps times dt
    // The step's stability over the whole run, measured on the shoreline before every step: the
    // largest r = eps dt / dx^2 of any face, at which step, and the dt that makes it 1/2 there;
    // the stretch's own limit in r at that step, from its linearised update; and the dt that
    // keeps every face stable whatever the shoreline turns to.
    std::optional<double> stabilityNumber{};
    std::int64_t stabilityStep = 0;
    std::optional<double> largestStableDt{};
    std::optional<double> stretchLimit{};
    std::optional<double> safeDt{};
    // The sand the steps' rounding added (negative: lost), and the sand that moved, in the unit
    // of positions times dx times depth.
    std::optional<double> roundingVolume{};
    std::optional<double> volumeMoved{};
    std::optional<double> oddEvenAtStart{};  // the odd-even mode's amplitude as the run starts
    std::optional<double> oddEven{};         // ... in the run's result
    std::optional<double> oddEvenScript{};   // ... measured on the script's bytes
    // The face-centred scheme (none on the classic one): the sub-steps the run's steps are cut
    // into, the most in one step, the stretch's points the file gives no row for, and the run's
    // volume budget. Its stabilityNumber is then that of a step before it is cut, with cos 2
    // alpha taken as 1, and safeDt the dt whose steps need no cutting.
    std::optional<std::int64_t> subSteps{};
    std::optional<std::int64_t> largestSubSteps{};
    std::optional<std::int32_t> pointsWithoutRows{};
    std::optional<model::Budget> budget{};
};

// What lido will do, and everything the check found.
struct Report {
    std::string folder{};         // as the command line named it
    std::string answersSource{};  // the answers' name in places: the file, or "answers"
    bool answered = false;        // the three answers were read
    std::string baseName{};       // the base name as lido composes names with it
    std::int32_t years = 0;
    std::int32_t files = 0;

    // The prediction. `foreseen` is false when the dry run had to stop before lido would end
    // (lido would read from a FIFO or a device), and then the rest says what came before.
    bool foreseen = true;
    // 0, or 1 after a run-time error; on the face-centred scheme lido-run's, 64 when it refuses
    // options that do not fit the coast.
    int lidoStatus = 0;
    std::string lidoOut{};  // standard output: the dialogue and the progress lines
    std::string lidoErr{};  // standard error: the run-time error report
    std::string stage{};    // where lido ends: "dialogue", "coastline", ..., "done"
    std::int64_t runsDone = 0;

    SchemeChoice scheme{};  // the scheme checked
    std::vector<Acceptance> accepted{};
    std::vector<ForeseenRun> runs{};
    std::vector<Finding> findings{};  // those before the first run first, then run by run

    int count(Severity severity) const;
    int countAccepted() const;
    // kExitSuccess nothing to report (notes only), kExitProblem warnings only, kExitLidoFails
    // lido would fail (an error).
    int exitStatus() const;
};

// The folder as the check sees it.
class CheckedFolder {
  public:
    virtual ~CheckedFolder() = default;

    enum class Kind { Missing, File, Folder, Fifo, Socket, Device, Unknown };

    // Where the dry run reads and writes: the folder read as lido reads it, every write kept
    // aside, so that nothing in the folder changes.
    virtual io::Folder& sessionFolder() = 0;
    // What a name is in the folder as it was before the dry run (links followed).
    virtual Kind kind(const std::string& name) = 0;
    // The folder's entries before the dry run, sorted; none when the folder can be searched but
    // not read.
    virtual std::optional<std::vector<std::string>> list() = 0;
    // The bytes the dry run left in the file a name reaches, or nullptr when it wrote none there.
    virtual const std::string* written(const std::string& name) = 0;
};

// A real folder, read without writing; search permission is enough. Throws std::system_error.
std::unique_ptr<CheckedFolder> realFolder(const std::string& path);
// A folder in memory (tests and fuzzing): the dry run works on a copy.
std::unique_ptr<CheckedFolder> memoryFolder(const io::MemoryFolder& folder);

// Checks the session that the answers (the bytes lido would read from standard input) and
// lido's command-line arguments make in the folder, on the scheme given. Throws
// model::OptionError when the scheme's options' own values are wrong (those that do not fit the
// coast are a finding, as lido-run refuses them).
Report check(CheckedFolder& folder, std::string_view answers,
             const std::vector<std::string>& lidoArguments, std::string folderName = ".",
             std::string answersSource = "answers", SchemeChoice scheme = {});

// The scheme and options of a <base>_scheme.json's bytes, named `name`. Throws
// output::SchemeFileError.
SchemeChoice schemeFromDescription(std::string_view bytes, const std::string& name);

// Marks the report's findings of the accepted kinds; they still show, but no longer raise the
// exit status.
void accept(Report& report, std::vector<Acceptance> accepted);

// The readable report: a summary by kind, the findings before the first run, then the runs'
// findings, each given once with the runs it occurs in (the worst one shown), or, `eachRun`, run
// by run under each run's heading; plain ASCII, one finding per block.
std::string textReport(const Report& report, bool eachRun = false);
// The same as JSON (the schema is in docs/lido-check.md); plain ASCII.
std::string jsonReport(const Report& report);

// The command line. Its exit statuses are the tools' own (runtime/exit_status.h): 0 nothing to
// report, 1 warnings, 2 lido would fail, 64 a wrong command line, 70 a fault of the check, 74 a
// report that could not be written.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    bool help = false;
    bool json = false;
    bool eachRun = false;
    std::vector<Acceptance> accept{};
    std::optional<std::string> answersFile;  // "-" for standard input
    std::vector<std::string> answerLines;    // BASE YEARS FILES, one answer line each
    std::string folder = ".";
    std::vector<std::string> lidoArguments;  // after "--"
    input::SchemeArguments scheme;           // --scheme and its options, as lido-run takes them
    std::optional<std::string> schemeFile;   // --scheme-file: a <base>_scheme.json instead
};
// Throws UsageError with a one-line message.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// lido-check with its arguments (after the program's name): the report on `out`, a wrong
// command line on `err`. Returns the exit status.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* usageText();

}  // namespace lido::check
