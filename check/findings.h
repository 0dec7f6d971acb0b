// The check's findings by kind (internal): what the reads showed, the runs' findings, the
// session's findings, and the helpers they share. Each builder returns its findings as values;
// the inspector (inspector.h) decides where they go in the report.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check.h"
#include "driver/session.h"
#include "model/diagnostics.h"
#include "model/model.h"
#include "monitor.h"
#include "records/reader.h"

namespace lido::check {

using EntryKind = CheckedFolder::Kind;

inline constexpr std::size_t kExamples = 3;      // examples a message names
inline constexpr std::size_t kDataLimit = 1000;  // entries of a list in a finding's data
inline constexpr std::int32_t kLargestThreeDigits = 999;

// The run a finding belongs to; 0 and 0 before the first run.
struct RunPlace {
    std::int32_t year = 0;
    std::int32_t file = 0;
};

// "a file", "a folder", "a FIFO (a named pipe)", ...
const char* entryKindName(EntryKind kind);
bool printableAscii(std::string_view bytes);
bool plainInteger(std::string_view text);
// At most kDataLimit entries of a list.
std::vector<std::int64_t> capped(const std::vector<std::int64_t>& list);
// The alongshore distance of point j, as the script computes it: (j - 1) dx stored as single
// (beyond the single range, where lido fails, as it is).
double distanceOf(std::int64_t point, double dx);
// The distances of ranges of points: "0 to 50 and 1200 to 1475".
std::string distanceRanges(const std::vector<std::int64_t>& points, double dx);
std::string pointsWord(std::size_t count);

// ---------------------------------------------------------------------------------------------
// What the reads showed (reads.cpp)
// ---------------------------------------------------------------------------------------------

struct ValueSeen {
    std::int64_t line;
    std::int64_t column;
    std::string text;
};
struct ReadSeen {
    std::vector<ValueSeen> values;
    std::optional<ValueSeen> rest;  // the bytes after its last value on its last line
};
// The reads of one input, the first time it is read.
using FileSeen = std::vector<ReadSeen>;

// Every read of the session's inputs and answers, by the name lido gives the input. A read of a
// name already read (a wave-climate file again in a later year) is not kept: its findings were
// drawn the first time.
class ReadLog final : public records::ReadObserver {
  public:
    ReadLog() = default;
    ReadLog(const ReadLog&) = delete;
    ReadLog& operator=(const ReadLog&) = delete;
    virtual ~ReadLog() = default;

    void readStarting(const records::InputSource& source) override;
    void valueRead(const records::InputSource& source, std::int64_t line, std::int64_t column,
                   std::string_view value) override;
    void restDiscarded(const records::InputSource& source, std::int64_t line, std::int64_t column,
                       std::string_view rest) override;

    // The reads that follow belong to a new source, even of a name already seen.
    void endOfSource();
    const FileSeen* seen(const std::string& name) const;

  private:
    std::map<std::string, FileSeen> seen_;
    std::string currentName_;
    FileSeen* current_ = nullptr;
};

// Where read k of an input started (its first value), and where its value v of `of` stood.
std::pair<std::int64_t, std::int64_t> placeOf(const FileSeen* file, std::size_t k,
                                              std::size_t v = 0, std::size_t of = 1);

// Lines of the inputs by number, for quoting: the answers, or a file read again from the
// session's folder.
class InputLines {
  public:
    InputLines(io::Folder& folder, std::string_view answers) : folder_(folder), answers_(answers) {}
    std::map<std::int64_t, std::string> linesOf(const std::string& name,
                                                std::set<std::int64_t> wanted);

  private:
    io::Folder& folder_;
    std::string_view answers_;
};

// How the reads of an input are called in messages, and what a line of it should hold.
struct ReadNames {
    std::function<std::string(std::size_t)> name;  // "row 4", "point 3", "the years"
    std::function<std::string(std::size_t)> layout;
};
ReadNames costaReads();
ReadNames waveReads(std::int32_t firstRow);
ReadNames answerReads();

// An input's reads, told by `source` (as lido names it) and shown as `placeName`.
struct ReadsOf {
    const FileSeen* reads;
    std::string source;
    std::string placeName;
    ReadNames names;
    RunPlace run;
};
// Lines that hold more values than their read takes, and values with bytes outside printable
// ASCII: one finding of each kind per input.
std::vector<Finding> valueFindings(const ReadsOf& input, InputLines& lines);
// Points of costa.inp whose shore starts below their limit.
std::optional<Finding> shoreBelowLimitFinding(const model::Coastline& coast, const FileSeen* reads);

// ---------------------------------------------------------------------------------------------
// Run findings
// ---------------------------------------------------------------------------------------------

// A run as the inspector follows it: what its start showed, and its steps.
struct RunWatch {
    RunPlace place{};
    std::string waveFile{};
    std::vector<double> startShore{};  // the drawn points of the stretch
    StepWatch steps{};
};

// The wave-climate file's rows, stretch and point term (wave_file.cpp), drawn once, in the
// first run that reads it; the stretch is the face-centred scheme's when it runs.
std::vector<Finding> waveFileFindings(const model::SessionRecords& model, const FileSeen* reads,
                                      const RunWatch& watch,
                                      const model::FaceCentredRuns* faceCentred);

// Every step of the run, taken once more and measured (stability.cpp); the measures go into
// `run`.
void measureSteps(const model::SessionRecords& model, RunWatch& watch, ForeseenRun& run);
// The same on the face-centred scheme (monitor.h), with its sub-steps and budget.
void measureFaceCentredSteps(const model::SessionRecords& model, const model::FaceCentredRuns& runs,
                             RunWatch& watch, ForeseenRun& run);
// The step's findings from those measures: its stability, short waves that grow, waves above 45
// degrees, sand that rounding loses, and a run without a step; on the face-centred scheme its
// sub-steps, waves above 45 degrees, its volume budget, and a run without a step.
std::vector<Finding> stepFindings(const model::SessionRecords& model, const FileSeen* reads,
                                  const RunWatch& watch, const ForeseenRun& run, bool faceCentred);

// A run's odd-even mode as the dry run measured it at the run's end (odd_even.cpp), kept until
// the session's end, when the drift across the low end of every run of the same file is known.
struct OddEvenSeen {
    RunPlace place{};
    std::string waveFile{};
    std::string script{};
    double dx = 0;
    std::int32_t firstRow = 0;
    std::int32_t activeFirst = 0;
    std::int32_t activeLast = 0;
    std::int32_t sourceIndex = 0;
    double pointTerm = 0;
    std::vector<std::int64_t> highAngle{};
    double lowDriftStart = 0;
    double lowDriftLeast = 0;
    double lowDriftMost = 0;
    double lowDriftMean = 0;
    double highDriftMean = 0;
    double largestRate = 0;
    bool unstable = false;
    double largestR = 0;
    double safeDt = 0;
    model::OddEven mode{};
    double atStart = 0;
    double tolerance = 0;  // between the measures on the model and on the script
    std::optional<double> inScript{};
    std::vector<std::int64_t> held{};  // points on their limit at the end
};
// The drift across face activeFirst + 1 over the session's runs of the same activeFirst, and as
// the first run of the wave-climate file in question starts, on the shoreline the file's point
// term would keep.
struct DriftRange {
    double least = 0;
    double most = 0;
    double largest = 0;  // the largest rate of the stretch in those runs
    bool any = false;
    void take(const OddEvenSeen& seen);
};
// The measures, on the face-centred scheme's stretch and state when it runs; they go into `run`
// too. None when no drawn point moves.
std::optional<OddEvenSeen> measureOddEven(const model::SessionRecords& model, const RunWatch& watch,
                                          ForeseenRun& run, const std::string* scriptBytes,
                                          const model::FaceCentredRuns* faceCentred);
// The classic scheme's finding, with the mode's causes in the session and what removes it.
Finding oddEvenFinding(const OddEvenSeen& seen, const DriftRange& session, double fileDrift);
// The finding's severity, measure and data, and its whole message and remedy below the
// threshold, where it is a note.
Finding oddEvenNote(const OddEvenSeen& seen);

// Vertex lines of the script written as asterisks (asterisks.cpp).
std::optional<Finding> asteriskFinding(const model::SessionRecords& model, RunPlace place,
                                       const std::string& script, const std::string& bytes);

// The failure lido ends with (failure.cpp).
struct FailureSeen {
    const ReadLog& reads;
    std::string answersSource;
    std::string lidoErr;
    std::string inputName;   // the input opened last
    std::string scriptName;  // the script opened last
};
Finding failureFinding(const driver::Session& session, const FailureSeen& seen);

// The dry run stopped where lido would read or write what another program does.
struct Unforeseeable {
    std::string name;
    EntryKind kind;
    bool input;
};
Finding stoppedFinding(const driver::Session& session, const Unforeseeable& stop);

// ---------------------------------------------------------------------------------------------
// The face-centred scheme (scheme.cpp, description.cpp)
// ---------------------------------------------------------------------------------------------

// Its stretch and end conditions, the points that never move and the stretch's points the run's
// file gives no row for, drawn once, in the first run that reads the file.
std::vector<Finding> faceCentredStretchFindings(const model::SessionRecords& model,
                                                const model::FaceCentredRuns& runs,
                                                const FileSeen* reads, const RunWatch& watch);
// A run's sub-steps and stability, and its volume budget.
std::vector<Finding> faceCentredStepFindings(const RunWatch& watch, const ForeseenRun& run);
// Structures that pass all the drift that reaches them, or nearly, from the session's start.
std::optional<Finding> bypassedStructuresFinding(const model::SessionRecords& model,
                                                 const model::FaceCentredRuns& runs,
                                                 const RunWatch& watch);
// Sources whose windows lie outside the session's time, wholly or in part.
std::vector<Finding> sourceTimeFindings(const model::FaceCentredOptions& options,
                                        const std::vector<ForeseenRun>& runs);
// The odd-even mode in a run's result, which the scheme damps.
Finding faceCentredOddEvenFinding(const OddEvenSeen& seen);
// Options that lido-run refuses once costa.inp is read: its one line, `lidoErr`.
Finding schemeOptionsFinding(const model::OptionError& error, const std::string& lidoErr);

// A <base>_scheme.json: the scheme was read from it, or the folder holds one for the session's
// base name. What the folder's scripts were before the dry run, against the runs it describes.
struct DescriptionSeen {
    std::string name;
    bool given = false;
    std::optional<output::SchemeDescription> description;
    std::string problem;  // why it cannot be read, when it cannot
    // By described run: its script in the folder, and whether its size and hash are those
    // described.
    std::vector<bool> present;
    std::vector<bool> matches;
};
// The description `name` and the folder's scripts as they are (before the dry run writes).
DescriptionSeen describedScripts(CheckedFolder& folder, const std::string& name,
                                 const std::optional<output::SchemeDescription>& given);
// What the description says of the folder's scripts and the dry run's; none when the folder holds
// no description and none was given.
std::optional<Finding> descriptionFinding(const DescriptionSeen& seen, const Report& report,
                                          CheckedFolder& folder);
// "Scheme: ..." for the report's head.
std::string schemeText(const Report& report);

// ---------------------------------------------------------------------------------------------
// Session findings
// ---------------------------------------------------------------------------------------------

// The answers: the base name, the numbers, lido's arguments (answers.cpp).
std::vector<Finding> answerFindings(const driver::Session& session, const Report& report,
                                    const ReadLog& reads,
                                    const std::vector<std::string>& lidoArguments);

// The files before anything runs: the inputs the session needs, the scripts it overwrites, and
// scripts of this base name that do not belong to it, or that the folder cannot be listed
// (files.cpp).
std::vector<Finding> fileFindings(const driver::Session& session, const Report& report,
                                  CheckedFolder& folder,
                                  const std::optional<std::vector<std::string>>& listing);

}  // namespace lido::check
