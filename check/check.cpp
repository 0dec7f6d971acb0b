// The check: the dry run of a whole session, watched as it reads and as each run starts and
// ends, and the findings drawn from what it saw.
#include "check/check.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "driver/driver.h"
#include "driver/session.h"
#include "model/diagnostics.h"
#include "model/model.h"
#include "records/reader.h"
#include "runtime/errors.h"
#include "text.h"

namespace lido::check {

namespace {

using Kind = CheckedFolder::Kind;
using text::number;
using text::quoted;
using text::ranges;
using text::sentence;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kStabilityLimit = 0.5;  // r = eps dt / dx^2 of the explicit step
// A drift through a closed end of the stretch counts when it is at least this share of the
// largest rate of the stretch.
constexpr double kEndDriftShare = 0.01;
// These limits shorten only what a finding quotes or lists. The counts in the messages are taken
// from the full lists, so a message can speak of more points than its data holds.
constexpr std::size_t kExamples = 3;          // examples a message names
constexpr std::size_t kDataLimit = 1000;      // entries of a list in a finding's data
constexpr std::size_t kShownLineBytes = 120;  // bytes of a line a message quotes
constexpr std::int32_t kLargestThreeDigits = 999;

// The words complete a sentence of the form "name is ...", which is why most carry an article. The
// switch has no default, so a compiler can warn when a kind is added without its words.
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Missing:
            return "missing";
        case Kind::File:
            return "a file";
        case Kind::Folder:
            return "a folder";
        case Kind::Fifo:
            return "a FIFO (a named pipe)";
        case Kind::Socket:
            return "a socket";
        case Kind::Device:
            return "a device";
        case Kind::Unknown:
            break;
    }
    return "not to be looked at";
}

// The name a fixed-length text hands to the file system: cut at its first zero byte, without
// leading and trailing blanks; empty when lido takes the name from its command line or asks.
std::string resolvedName(std::string_view text) {
    // Without a zero byte the search gives npos, and the text is kept whole.
    text = text.substr(0, text.find('\0'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // A character other than a blank was found above, so the search from the end finds one too.
    // For example "  ab  " has its first at 2 and its last at 3, and gives the two characters
    // "ab".
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Spans the full fixed length, padding included; resolvedName does the trimming. The view borrows
// the array, so a temporary may be viewed only within the expression that makes it.
template <std::size_t N>
std::string_view view(const std::array<char, N>& text) {
    return {text.data(), text.size()};
}

// The casts matter where char is signed: a byte such as 0xC3 would otherwise be negative and fail
// the first comparison only by luck of its sign. Tabs and other control characters count as not
// printable, and an empty text passes.
bool printableAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

// A sign alone is no integer: once it is removed the rest is empty. So "-12" passes, while "-",
// "1.5" and "" do not.
bool plainInteger(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps the front of the list, so the first entry, which the messages describe, is in the data
// whenever there is one.
std::vector<std::int64_t> capped(const std::vector<std::int64_t>& list) {
    return {list.begin(),
            list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), kDataLimit))};
}

// The alongshore distance of point j, as the script computes it: (j - 1) dx stored as single
// (beyond the single range, where lido fails, as it is).
double distanceOf(std::int64_t point, double dx) {
    // Point 1 lies at 0. The range is tested before the conversion because converting a double
    // beyond the single range to float is undefined in C++. A NaN fails the comparison and is
    // returned as it is.
    const double distance = static_cast<double>(point - 1) * dx;
    return std::fabs(distance) <= static_cast<double>(FLT_MAX)
               ? static_cast<double>(static_cast<float>(distance))
               : distance;
}

// The distances of ranges of points: "0 to 50 and 1200 to 1475".
std::string distanceRanges(const std::vector<std::int64_t>& points, double dx) {
    // The points have to be in ascending order, since a range grows only while the next number is
    // one higher. With dx 25, points 1 to 3 and 49 to 60 give "0 to 50 and 1200 to 1475". No more
    // than six ranges are listed; the frozen points this is used for form at most two, one on each
    // side of the stretch.
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < points.size() && parts.size() < 6;) {
        std::size_t end = k;
        while (end + 1 < points.size() && points[end + 1] == points[end] + 1) {
            ++end;
        }
        parts.push_back(end == k ? number(distanceOf(points[k], dx))
                                 : number(distanceOf(points[k], dx)) + " to " +
                                       number(distanceOf(points[end], dx)));
        k = end + 1;
    }
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    }
    return out;
}

std::string pointsWord(std::size_t count) {
    return count == 1 ? "point" : "points";
}

// "1 year", "3 years".
std::string count(std::int64_t value, const char* one, const char* many) {
    return std::to_string(value) + " " + (value == 1 ? one : many);
}

// What each error asks the user to do.
std::string remedyOf(Error error) {
    // Works from the error's kind alone, so the advice stays general; failureFinding adds the
    // place and the value. An error without a case of its own falls through to the last line, so
    // the remedy is not empty.
    switch (error) {
        case Error::IntegerRange:
            return "Correct the value: integers run from -2147483648 to 2147483647.";
        case Error::IntegerCharacter:
            return "Write the integer without a decimal point or any other character; quote a "
                   "base name that holds a *.";
        case Error::DoubleRange:
        case Error::SingleRange:
            return "Correct the value: reals above 3.4028235e38 do not fit.";
        case Error::RealSyntax:
            return "Correct the value: a real is digits with an optional decimal point and "
                   "exponent, such as 25, 1.5 or 2.5e-3.";
        case Error::SecondHash:
        case Error::BaseRange:
            return "Correct the value: an integer in a base is written base#digits, the base "
                   "from 2 to 36.";
        case Error::TypedLineTooLong:
            return "Type a shorter answer: at most 130 characters.";
        case Error::CannotRead:
            return "Check the file: it must be a readable file, not a folder.";
        case Error::EndOfInput:
            return "Complete the file or the answers: the read needs more values than remain.";
        case Error::BadRepeatCount:
        case Error::SecondRepeatCount:
            return "Correct the repeat count: r*value with r a positive integer, once per value.";
        case Error::QuotedNumber:
            return "Remove the quotes or the parentheses around the number.";
        case Error::ValueTooLong:
            return "Shorten the value: a value holds at most 519 characters.";
        case Error::OpenRefused:
            return "Check the file and the folder.";
        case Error::InvalidName:
            return "Shorten the name.";
        case Error::AccessDenied:
            return "Check the folder's and the file's permissions.";
        case Error::AlreadyExists:
            return "Remove the file.";
        case Error::NotFound:
            return "Check the base name and the number of files, and create the file.";
        case Error::TooManyOpenFiles:
            return "Raise the limit of open files (ulimit -n).";
        case Error::WriteDenied:
            return "Make the script writable or remove it.";
        case Error::DiskFull:
            return "Free some space.";
        case Error::WriteRefused:
            return "Check where the output goes.";
        case Error::TooManyPoints:
            return "Split the coast: costa.inp holds at most 10000 points.";
        case Error::RowsOutsideTable:
        case Error::LastRowOutOfRange:
            return "Correct firstRow and rowCount: the rows must lie within points 1 to 10000.";
        case Error::SourceIndexOutOfRange:
            return "Correct pointTermPos or dx.";
        case Error::ClockNeverPassesEnd:
            return "Use a positive dt that moves the clock, or a smaller endTime.";
        case Error::Invalid:
            return "Correct dx, and check the shoreline for a runaway value (an unstable step).";
        case Error::DivideByZero:
            return "Correct the value: dx and every active depth must not be 0.";
        case Error::Overflow:
            return "Reduce dt below the stability limit and check the wave heights.";
        case Error::PowerDomain:
        case Error::PowerSingularity:
        case Error::PowerOverflow:
            return "Correct the wave heights: they must not be negative.";
        case Error::SineTotalLoss:
            return "Give the wave angles in radians.";
    }
    return "Correct the input.";
}

// ---------------------------------------------------------------------------------------------
// What the reads showed
// ---------------------------------------------------------------------------------------------

struct ValueSeen {
    // Line and column count from 1, so that placeOf can use 0 for an unknown place. The column is
    // where the value's text begins; valueFindings relies on this to find the character that
    // follows it.
    std::int64_t line;
    std::int64_t column;
    std::string text;
};
struct RestSeen {
    std::int64_t line;
    std::int64_t column;
    std::string text;
};
struct ReadSeen {
    // The values in the order the read took them. The position of a ReadSeen within its FileSeen
    // is what gives it meaning: in costa.inp read 0 is the point count and read k is point k; in a
    // wave-climate file the reads 0 to 7 are the header and read 8 is the first row.
    std::vector<ValueSeen> values;
    // Set when text was left over on the line after the read had all it wanted; it is the trigger
    // for the extra-values finding.
    std::optional<RestSeen> rest;
};
// The reads of one input, the first time it is read.
using FileSeen = std::vector<ReadSeen>;

// The dry run stops where lido would wait for another program, or read a device: what follows
// cannot be foreseen.
struct Unforeseeable {
    // Thrown by GuardedFolder::open and caught in check(), where it ends the dry run. It is a
    // plain struct and no std::exception, so a handler for that type does not catch it.
    std::string name;
    Kind kind;
    // True when lido would have read from it, false when it would have written its script there;
    // conclude words its message by this.
    bool input;
};

// The session's folder, watched: it names the run's inputs and scripts, and refuses to let the
// dry run open a FIFO or a socket, or read a device.
class GuardedFolder final : public io::FolderFilter {
  public:
    // The filter passes calls on to the session folder, while the CheckedFolder is kept beside it
    // because only that one can tell what kind of thing a name is.
    explicit GuardedFolder(CheckedFolder& folder)
        : FolderFilter(folder.sessionFolder()), folder_(folder) {}

    // The session is built on this folder, so it can only be handed over afterwards. Until then
    // open() takes every name for an input, as it has no stage to ask.
    void watch(const driver::Session& session) { session_ = &session; }
    const std::string& inputName() const { return inputName_; }
    const std::string& scriptName() const { return scriptName_; }

    // The session's stage tells an input from a script, since the name alone does not. The name is
    // noted before the kind is tested, so that inputName() and scriptName() also hold the name of
    // an open that was refused or failed.
    io::Opened open(const std::string& name, io::Access access, bool create) override {
        const bool script = session_ != nullptr && session_->stage() == driver::Stage::Script;
        (script ? scriptName_ : inputName_) = name;
        const Kind kind = folder_.kind(name);
        // A device is refused as an input only: writing a script to one waits for nobody, whereas
        // a FIFO or a socket needs another program in either direction. Throwing leaves the
        // session altogether, where a failed open would be reported as an error of lido's.
        if (kind == Kind::Fifo || kind == Kind::Socket || (kind == Kind::Device && !script)) {
            throw Unforeseeable{name, kind, !script};
        }
        return below().open(name, access, create);
    }

  private:
    CheckedFolder& folder_;
    const driver::Session* session_ = nullptr;
    std::string inputName_;
    std::string scriptName_;
};

// Lines of an input by number, cut to a few dozen bytes: the line holds a rest that a message
// quotes. Lines are counted as the reader counts them, by their line feeds; a carriage return
// ends the usable part of a line.
class LineCollector {
  public:
    // The set is ordered, so its last element is the last line worth reading; done() depends on
    // that.
    explicit LineCollector(std::set<std::int64_t> wanted) : wanted_(std::move(wanted)) {}

    // Lets the caller stop reading a long file as soon as the last wanted line has passed.
    bool done() const { return wanted_.empty() || line_ > *wanted_.rbegin(); }
    // Takes the input in blocks of any size. A line may be split between two calls, so the line
    // number and the carriage-return mark are members, and the text of a line is appended and not
    // assigned.
    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view part = bytes.substr(0, end);
            if (!ended_ && wanted_.count(line_) != 0) {
                std::string& kept = lines_[line_];
                const std::size_t usable = std::min(part.find('\r'), part.size());
                ended_ = usable < part.size();
                // The inner minimum keeps the subtraction of unsigned sizes from wrapping once the
                // line has reached its limit. With 100 bytes kept, at most 20 more are added; with
                // 120, none.
                kept.append(part.substr(
                    0, std::min(usable, kShownLineBytes - std::min(kShownLineBytes, kept.size()))));
            } else if (part.find('\r') != std::string_view::npos) {
                ended_ = true;
            }
            // No line feed in what is left: the line goes on in the next block, so its number and
            // its mark stay as they are.
            if (end == std::string_view::npos) {
                return;
            }
            ++line_;
            ended_ = false;
            bytes.remove_prefix(end + 1);
        }
    }
    const std::map<std::int64_t, std::string>& lines() const { return lines_; }

  private:
    std::set<std::int64_t> wanted_;
    std::map<std::int64_t, std::string> lines_;
    std::int64_t line_ = 1;
    bool ended_ = false;
};

// How a read of a file is called in messages, and what a line of it should hold.
struct ReadNames {
    // Both functions take the index of a read within its FileSeen. The name stands in the middle
    // of a sentence, and a name starting with "row " also tells valueFindings that the read is a
    // wave row, so that prefix must stay.
    std::function<std::string(std::size_t)> name;  // "row 4", "point 3", "the years"
    std::function<std::string(std::size_t)> layout;
};

// Read 0 is the point count, which makes the index of every later read the number of its point.
ReadNames costaReads() {
    return {[](std::size_t k) {
                return k == 0 ? std::string("the point count") : "point " + std::to_string(k);
            },
            [](std::size_t k) {
                return k == 0 ? std::string("line 1 holds the point count alone")
                              : std::string(
                                    "each point's line holds its shore and its limit "
                                    "position");
            }};
}

// Eight header values come first, one read each, so read 8 is row firstRow: with firstRow 4, read
// 10 is "row 6". The sum is made in 64 bits because firstRow is whatever the file says and could
// be near the end of the 32-bit range.
ReadNames waveReads(std::int32_t firstRow) {
    static const char* const kHeader[] = {"firstRow",     "rowCount",   "dx", "pointTerm",
                                          "pointTermPos", "spareValue", "dt", "endTime"};
    return {[firstRow](std::size_t k) {
                return k < 8 ? std::string(kHeader[k])
                             : "row " + std::to_string(static_cast<std::int64_t>(firstRow) +
                                                       static_cast<std::int64_t>(k) - 8);
            },
            [](std::size_t k) {
                return k < 8 ? std::string("each header line holds one value")
                             : std::string(
                                   "each row holds five values: unused, wave height, "
                                   "unused, active depth and wave angle");
            }};
}

// Three questions have names of their own; a read after them is called by its place, so that index
// 3 is "answer 4".
ReadNames answerReads() {
    static const char* const kAnswers[] = {"the base name", "the number of years",
                                           "the number of files"};
    return {[](std::size_t k) {
                return k < 3 ? std::string(kAnswers[k]) : "answer " + std::to_string(k + 1);
            },
            [](std::size_t) { return std::string("each answer stands on a line of its own"); }};
}

// ---------------------------------------------------------------------------------------------
// The inspector: watches the dry run and draws the findings
// ---------------------------------------------------------------------------------------------

// The rates and angles of a run's stretch as it starts, from the shoreline it starts from.
struct Faces {
    // The three vectors run in parallel: entry f of each belongs to the face between point[f] and
    // the point after it.
    std::vector<std::int32_t> point;  // face i + 1 takes the slope and the angle of point i
    std::vector<double> rate;
    std::vector<double> angle;  // the wave angle relative to the local shoreline
    // The largest finite size of a rate, and 0 when there is no face. oddEvenFinding measures the
    // drift at the ends against it.
    double largestRate = 0;
};

// Collects in two roles: as ReadObserver it keeps the place and text of each value, as
// SessionObserver it turns them, with the model's state, into findings when a stage is done. The
// findings wait in four lists until conclude puts them into the report. It holds references to its
// arguments, so these have to outlive it, and it must be built before the session runs because it
// lists the folder in its constructor.
class Inspector final : public driver::SessionObserver, public records::ReadObserver {
  public:
    Inspector(CheckedFolder& folder, GuardedFolder& guard, Report& report, std::string_view answers,
              const std::vector<std::string>& lidoArguments)
        : folder_(folder),
          guard_(guard),
          report_(report),
          answers_(answers),
          lidoArguments_(lidoArguments),
          listing_(folder.list()) {}

    // ReadObserver. A read of a name already read (a wave-climate file again in a later
    // year) is not kept: its findings were drawn the first time.
    void readStarting(const records::InputSource& source) override {
        // A change of name marks a new input. For a name seen before, current_ becomes null, and
        // the calls that follow for it record nothing. The pointer into the map stays good while
        // other inputs are added, since a std::map does not move its elements.
        if (source.displayName() != currentName_) {
            currentName_ = source.displayName();
            current_ = seen_.count(currentName_) != 0 ? nullptr : &seen_[currentName_];
        }
        // The entry is made before any value arrives, so a read that fails at once still takes its
        // index, and the later indexes keep their meaning.
        if (current_ != nullptr) {
            current_->emplace_back();
        }
    }
    void valueRead(const records::InputSource&, std::int64_t line, std::int64_t column,
                   std::string_view value) override {
        if (current_ != nullptr && !current_->empty()) {
            // The value is copied to a string of its own, since it is needed long after this call,
            // when the findings are drawn.
            current_->back().values.push_back({line, column, std::string(value)});
        }
    }
    void restDiscarded(const records::InputSource&, std::int64_t line, std::int64_t column,
                       std::string_view rest) override {
        if (current_ != nullptr && !current_->empty()) {
            current_->back().rest = RestSeen{line, column, std::string(rest)};
        }
    }

    // SessionObserver.
    void answered(const driver::Session& session) override {
        // Closes the answers as an input. Should lido read from the console again later, to ask
        // for a file name, that counts as a repeated input and leaves the recorded answers alone.
        endOfSource();
        // Stays unset when the dialogue fails, and answerFindings and fileFindings then leave out
        // whatever needs the base name or the counts.
        report_.answered = true;
        // As names are composed with it: to its first zero byte (a null answer leaves only zeros).
        const std::string_view base = driver::trimmedBase(session.baseName());
        report_.baseName = std::string(base.substr(0, base.find('\0')));
        report_.years = session.years();
        report_.files = session.files();
    }
    void coastlineLoaded(const driver::Session& session) override {
        // Comes first so that the reads of costa.inp are closed before anything is drawn from
        // them.
        endOfSource();
        coastlineFindings(session);
    }
    void runStarting(const driver::Session& session) override {
        endOfSource();
        startRun(session);
    }
    void runFinished(const driver::Session& session) override { finishRun(session); }

    // After the dry run: the failure, the answers and the files, in the report's order.
    void conclude(const driver::Session& session, const std::optional<Unforeseeable>& stop);

  private:
    // Forgetting the name is what makes a second reading visible: if year 2 reads the same single
    // wave-climate file as year 1, the name would not have changed, and its reads would be added
    // to those of the first time.
    void endOfSource() {
        currentName_.clear();
        current_ = nullptr;
    }
    // Null means that the input was not read at all, which is different from one that was read and
    // held nothing.
    const FileSeen* seen(const std::string& name) const {
        const auto found = seen_.find(name);
        return found == seen_.end() ? nullptr : &found->second;
    }
    // Where read k of the input started (its first value), and where its value v stood.
    static std::pair<std::int64_t, std::int64_t> placeOf(const FileSeen* file, std::size_t k,
                                                         std::size_t v = 0, std::size_t of = 1) {
        // The pair 0, 0 stands for an unknown place. It covers an input that was not read, a read
        // that was not reached and a read that gave no value, so callers need not test for these.
        if (file == nullptr || k >= file->size() || (*file)[k].values.empty()) {
            return {0, 0};
        }
        // Value v can be picked only if the read showed exactly the expected number of values,
        // because otherwise positions and columns no longer agree. A row with its five values
        // gives the depth for v = 3; a row that showed only four gives the place of its first
        // value.
        const ReadSeen& read = (*file)[k];
        const ValueSeen& value = read.values.size() == of ? read.values[v] : read.values[0];
        return {value.line, value.column};
    }
    std::map<std::int64_t, std::string> linesOf(const std::string& name,
                                                std::set<std::int64_t> wanted);

    void valueFindings(const std::string& source, const std::string& placeName,
                       const ReadNames& names, std::int32_t year, std::int32_t file,
                       std::vector<Finding>& out);
    void coastlineFindings(const driver::Session& session);
    void waveFileFindings(const driver::Session& session, const std::string& name);
    void stabilityFindings(const driver::Session& session, const Faces& faces);
    void startRun(const driver::Session& session);
    void finishRun(const driver::Session& session);
    void oddEvenFinding(const driver::Session& session, RunRecord& run);
    void asteriskFinding(const driver::Session& session, const std::string& script);
    void failureFinding(const driver::Session& session);
    void answerFindings(const driver::Session& session);
    void fileFindings(const driver::Session& session);

    // The reference points into the vector and is good only until the next finding is added to the
    // same list. Callers therefore fill one finding completely before they ask for another.
    Finding& add(std::vector<Finding>& list, Severity severity, std::string kind) {
        list.emplace_back();
        list.back().severity = severity;
        list.back().kind = std::move(kind);
        return list.back();
    }
    Finding& addToRun(Severity severity, std::string kind) {
        // Year and file come from run_, so startRun, or conclude for a run that failed early, has
        // to set run_ before this is called.
        Finding& finding = add(runFindings_, severity, std::move(kind));
        finding.year = run_.year;
        finding.file = run_.file;
        return finding;
    }

    CheckedFolder& folder_;
    GuardedFolder& guard_;
    Report& report_;
    std::string_view answers_;
    const std::vector<std::string>& lidoArguments_;
    std::vector<std::string> listing_;  // the folder before the dry run

    // One entry per input, under the name the reader shows for it; the answers stand under "CON".
    std::map<std::string, FileSeen> seen_;
    std::string currentName_;
    // Where the values of the read under way go; null between inputs and while a known input is
    // read again.
    FileSeen* current_ = nullptr;
    // Wave-climate files whose findings have been drawn. A file read again each year is judged in
    // its first run, while the stability and the odd-even mode are judged in every run, as they
    // depend on the shoreline.
    std::set<std::string> filesReported_;

    // The run under way, and what its start showed.
    RunRecord run_;
    Faces faces_;
    std::vector<std::int64_t> highAngle_;  // points whose waves meet the shore above 45 degrees
    // Kept because the model moves its shoreline in place: at the end of the run the starting
    // positions can no longer be read from it.
    std::vector<double> startShore_;

    std::vector<Finding> answerFindings_, fileFindings_, coastFindings_, runFindings_;
};

std::map<std::int64_t, std::string> Inspector::linesOf(const std::string& name,
                                                       std::set<std::int64_t> wanted) {
    LineCollector collector(std::move(wanted));
    // The answers are no file in the folder, so their lines come from the text the check was
    // given.
    if (name == "CON") {
        collector.take(answers_);
        return collector.lines();
    }
    // The file was read without harm by the dry run: a regular file, read once more.
    io::Folder& files = folder_.sessionFolder();
    // Opens through the session folder and not through the guard, so that the guard's inputName()
    // keeps naming the input of the run.
    const io::Opened opened = files.open(name, io::Access::ReadOnly, false);
    // If the file cannot be opened again the result is empty, and the caller merely loses the test
    // for a decimal comma.
    if (opened.handle < 0) {
        return {};
    }
    char block[65536];
    while (!collector.done()) {
        // The end of the file and a read error both end the loop; the lines gathered until then
        // are still of use.
        const long got = files.read(opened.handle, block, sizeof block);
        if (got <= 0) {
            break;
        }
        collector.take(std::string_view(block, static_cast<std::size_t>(got)));
    }
    files.close(opened.handle);
    return collector.lines();
}

// Lines that hold more values than their read takes, and values with bytes outside printable
// ASCII: one finding of each kind per input.
void Inspector::valueFindings(const std::string& source, const std::string& placeName,
                              const ReadNames& names, std::int32_t year, std::int32_t file,
                              std::vector<Finding>& out) {
    // Works in two passes over the kept reads: first it gathers the reads with a rest and the
    // values with odd bytes, then it writes one finding for each group that is not empty. Each
    // message describes the first case in full and gives the others by line number.
    const FileSeen* reads = seen(source);
    if (reads == nullptr) {
        return;
    }
    std::vector<std::size_t> withRest;
    std::vector<std::pair<std::size_t, std::size_t>> odd;  // read, value
    for (std::size_t k = 0; k < reads->size(); ++k) {
        if ((*reads)[k].rest) {
            withRest.push_back(k);
        }
        for (std::size_t v = 0; v < (*reads)[k].values.size(); ++v) {
            if (!printableAscii((*reads)[k].values[v].text)) {
                odd.emplace_back(k, v);
            }
        }
    }
    if (!withRest.empty()) {
        const std::size_t k = withRest.front();
        const ReadSeen& read = (*reads)[k];
        // The recorded values do not say what separated them, so the lines themselves are fetched
        // again. The values of one read can stand on several lines.
        std::set<std::int64_t> wanted;
        for (const ValueSeen& value : read.values) {
            wanted.insert(value.line);
        }
        const auto lines = linesOf(source, wanted);
        // A comma right between two runs of digits reads as two values: a decimal comma?
        std::string decimalComma;
        // Looks for two neighbouring integers on one line with exactly one character, a comma,
        // between them. Columns count from 1 and the index into the line from 0: in "1,5 60" the
        // value 1 has column 1, so the index after it is 1, where the comma stands, and the 5 has
        // column 3, which is 1 + 2. The line was cut when it was collected, hence the test against
        // its size.
        for (std::size_t v = 0; v + 1 < read.values.size() && decimalComma.empty(); ++v) {
            const ValueSeen& a = read.values[v];
            const ValueSeen& b = read.values[v + 1];
            const auto line = lines.find(a.line);
            const auto at = static_cast<std::size_t>(a.column - 1) + a.text.size();
            if (line != lines.end() && b.line == a.line && plainInteger(a.text) &&
                plainInteger(b.text) && b.column == static_cast<std::int64_t>(at) + 2 &&
                at < line->second.size() && line->second[at] == ',') {
                decimalComma = a.text + "," + b.text;
            }
        }
        // Lists the values as a sentence does: commas between them and "and" before the last.
        std::string taken;
        for (std::size_t v = 0; v < read.values.size(); ++v) {
            taken += (v == 0                        ? ""
                      : v + 1 == read.values.size() ? " and "
                                                    : ", ") +
                     quoted(read.values[v].text);
        }
        // A wave row: which value lands in the depth and which in the angle.
        if (names.name(k).rfind("row ", 0) == 0 && read.values.size() == 5) {
            // Shows how one value too many shifts the rest. The row "0 1,2 0 8 0.1" is read as 0,
            // 1, 2, 0 and 8: the depth becomes 0, the angle 8, and 0.1 is left unread.
            taken += ", so its active depth is " + quoted(read.values[3].text) +
                     " and its wave angle " + quoted(read.values[4].text);
        }
        Finding& finding = add(out, Severity::Warning, "extra-values");
        finding.year = year;
        finding.file = file;
        finding.source = placeName;
        finding.line = read.rest->line;
        finding.column = read.rest->column;
        // Holds the line of each rest; the first is the one described, so the message lists the
        // others from the second on.
        std::vector<std::int64_t> lineNumbers;
        for (const std::size_t r : withRest) {
            lineNumbers.push_back((*reads)[r].rest->line);
        }
        finding.message =
            "Line " + std::to_string(read.rest->line) + " holds more values than the read of " +
            names.name(k) + " takes: " + quoted(read.rest->text) +
            " is left unread, and the read takes " +
            (taken.empty() ? std::string("no value") : taken) +
            (decimalComma.empty()
                 ? std::string()
                 : " (a decimal comma in " + quoted(decimalComma) + " makes two values of one?)") +
            (withRest.size() > 1 ? "; lines " +
                                       ranges(std::vector<std::int64_t>(lineNumbers.begin() + 1,
                                                                        lineNumbers.end())) +
                                       " hold more values too"
                                 : std::string()) +
            ".";
        // A decimal comma gets its own remedy, with the value put together again: "1,5" is cut at
        // the comma and written as "1.5". Otherwise the remedy tells what a line of this input
        // should hold.
        finding.remedy = decimalComma.empty()
                             ? "Remove what the read does not take, or move it to where it "
                               "belongs: " +
                                   names.layout(k) + "."
                             : "Write decimal points, not commas (" +
                                   decimalComma.substr(0, decimalComma.find(',')) + "." +
                                   decimalComma.substr(decimalComma.find(',') + 1) +
                                   "): a comma separates values.";
        finding.data = {{"lines", capped(lineNumbers)},
                        {"rest", read.rest->text},
                        {"decimalComma", decimalComma}};
    }
    if (!odd.empty()) {
        const auto [k, v] = odd.front();
        const ValueSeen& value = (*reads)[k].values[v];
        // Only a mark at the very start of the value is named as such; the same bytes further on
        // count as other bytes outside ASCII.
        const bool mark = value.text.rfind("\xEF\xBB\xBF", 0) == 0;
        Finding& finding = add(out, Severity::Warning, "non-ascii");
        finding.year = year;
        finding.file = file;
        finding.source = placeName;
        finding.line = value.line;
        finding.column = value.column;
        std::vector<std::int64_t> lineNumbers;
        // Values are kept in reading order, so those of one line are neighbours, and a comparison
        // with the last number is enough to list each line once.
        for (const auto& [r, w] : odd) {
            const std::int64_t line = (*reads)[r].values[w].line;
            if (lineNumbers.empty() || lineNumbers.back() != line) {
                lineNumbers.push_back(line);
            }
        }
        finding.message =
            "The value " + quoted(value.text) + " of " + names.name(k) +
            " holds bytes outside printable ASCII" +
            (mark ? std::string(": it begins with a byte-order mark, which lido "
                                "takes as part of the value")
                  : std::string(", which lido takes as they are")) +
            (lineNumbers.size() > 1
                 ? "; so do values on lines " +
                       ranges(std::vector<std::int64_t>(lineNumbers.begin() + 1, lineNumbers.end()))
                 : std::string()) +
            ".";
        finding.remedy = mark ? "Save the file as plain ASCII, without a byte-order mark."
                              : "Remove the bytes, and save the file as plain ASCII.";
        finding.data = {{"lines", capped(lineNumbers)}, {"value", value.text}};
    }
}

// Called when the coastline has been read whole. If reading it failed, conclude draws the value
// findings in its place, and the comparison with the limit is left out.
void Inspector::coastlineFindings(const driver::Session& session) {
    valueFindings("costa.inp", "costa.inp", costaReads(), 0, 0, coastFindings_);
    const model::Coastline& coast = session.model().coastline;
    std::vector<std::int64_t> below;
    for (std::int32_t j = 1; j <= coast.pointCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        // Strictly below: a shore that starts exactly on its limit is not reported.
        if (coast.shore[k] < coast.limit[k]) {
            below.push_back(j);
        }
    }
    if (below.empty()) {
        return;
    }
    const auto k = static_cast<std::size_t>(below.front());
    // Read 0 of costa.inp is the point count, so the point's number is the index of its read.
    const auto [line, column] = placeOf(seen("costa.inp"), k);
    Finding& finding = add(coastFindings_, Severity::Warning, "shore-below-limit");
    finding.source = "costa.inp";
    finding.line = line;
    finding.column = column;
    finding.point = static_cast<std::int32_t>(below.front());
    finding.message =
        std::to_string(below.size()) + " " + pointsWord(below.size()) + " (" + ranges(below) +
        (below.size() == 1 ? ") starts" : ") start") +
        " with the shore below the limit line: point " + std::to_string(below.front()) +
        " has shore " + number(static_cast<double>(coast.shore[k])) + " and limit " +
        number(static_cast<double>(coast.limit[k])) +
        "; a point of the moving stretch is put on its limit at its first step, which needs sand "
        "brought to it, and a point that never moves stays below its limit.";
    finding.remedy =
        "Give every point a shore position at or above its limit position (shore "
        "first, limit second on each line).";
    finding.data = {{"points", capped(below)}};
}

// The findings of a wave-climate file, drawn once, in the first run that reads it.
void Inspector::waveFileFindings(const driver::Session& session, const std::string& name) {
    const model::SessionRecords& model = session.model();
    const model::WaveClimate& climate = model.climate;
    const model::RunWindow& window = model.window;
    const FileSeen* reads = seen(name);
    const std::int32_t n = model.coastline.pointCount;
    const double dx = static_cast<double>(climate.dx);
    // Kept in 64 bits so that the last row can be computed for any header values. With firstRow 1
    // and rowCount 50 the last row is 50; with rowCount 0 it falls below the first, and the loops
    // over the rows do nothing.
    const std::int64_t firstRow = climate.firstRow;
    const std::int64_t lastRow = firstRow + climate.rowCount - 1;
    valueFindings(name, name, waveReads(climate.firstRow), run_.year, run_.file, runFindings_);

    // The rows' values: angles that look like degrees, zero or negative depths and heights.
    struct RowCheck {
        // One entry for each kind of mistake. The loop below treats all of them alike, so a
        // further check needs only an entry here, and a branch in valueAt if it looks at another
        // column.
        const char* kind;
        std::size_t column;  // of the five, from 0
        // The tests for depth and height are written as "not above 0", so that a NaN counts as
        // wrong as well; a plain "<= 0" would let it pass.
        bool (*wrong)(float);
        const char* what;
        // What follows "row r gives v": why it matters.
        std::string (*consequence)(double);
        const char* remedy;
    };
    const RowCheck checks[] = {
        {"angle-beyond-90", 4, [](float a) { return std::fabs(static_cast<double>(a)) > kHalfPi; },
         "a wave angle beyond plus or minus pi/2 (90 degrees)",
         [](double a) {
             // Reads the value as degrees and converts it, a quarter turn being 90: for 30 the
             // message offers 30 * 1.5708 / 90, about 0.5236 radians.
             return ", and lido takes it in radians: if it is " + number(a) + " degrees, that is " +
                    number(a * kHalfPi / 90.0, 4) + " radians";
         },
         "Give wave angles in radians (degrees times pi/180), against the normal of the "
         "baseline."},
        {"depth-not-positive", 3, [](float d) { return !(d > 0.0F); },
         "an active depth of zero or below",
         [](double) {
             return std::string(
                 "; lido divides by the depth of every moving point (a depth of "
                 "0 ends it with M6103), and a negative depth turns the "
                 "transport against the slope");
         },
         "Give every row its active depth, from the berm to the depth of closure (for example "
         "8)."},
        {"height-not-positive", 1, [](float h) { return !(h > 0.0F); },
         "a wave height of zero or below",
         [](double) {
             return std::string(
                 "; no sand crosses a face whose mean height is 0, and a "
                 "negative mean height ends lido with M6201");
         },
         "Give every row its wave height; only a sheltered point without waves has a height of "
         "0."},
    };
    for (const RowCheck& check : checks) {
        // The climate's arrays are indexed by the row's number, which is also the number of its
        // point, and not by its position in the file.
        auto valueAt = [&](std::int64_t r) {
            const auto k = static_cast<std::size_t>(r);
            return check.column == 4   ? climate.waveAngle[k]
                   : check.column == 3 ? climate.activeDepth[k]
                                       : climate.waveHeight[k];
        };
        std::vector<std::int64_t> rows;
        for (std::int64_t r = firstRow; r <= lastRow; ++r) {
            if (check.wrong(valueAt(r))) {
                rows.push_back(r);
            }
        }
        if (rows.empty()) {
            continue;
        }
        const double value = static_cast<double>(valueAt(rows.front()));
        // Skips the eight header reads: with firstRow 4, row 6 is read 10. The column is used if
        // the row showed its five values; otherwise the place is that of the row's first value.
        const auto [line, column] =
            placeOf(reads, static_cast<std::size_t>(8 + rows.front() - firstRow), check.column, 5);
        // One finding for each kind of mistake, placed at its first row; the other rows are in the
        // message as ranges and in the data.
        Finding& finding = addToRun(Severity::Warning, check.kind);
        finding.source = name;
        finding.line = line;
        finding.column = column;
        finding.point = static_cast<std::int32_t>(rows.front());
        finding.distance = distanceOf(rows.front(), dx);
        finding.message = std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") +
                          " (" + ranges(rows) + ") " + (rows.size() == 1 ? "gives " : "give ") +
                          check.what + ": row " + std::to_string(rows.front()) + " gives " +
                          number(value) + check.consequence(value) + ".";
        finding.remedy = check.remedy;
        finding.data = {{"rows", capped(rows)}};
    }

    // The stretch that moves, the points that never do, and rows beyond the coastline.
    const std::int32_t first = window.activeFirst;
    const std::int32_t last = window.activeLast;
    const auto [headLine, headColumn] = placeOf(reads, 0);
    // A first point beyond the last is how the window says that nothing moves. Exactly one of the
    // two findings is drawn, so the report tells the stretch of every wave-climate file whose run
    // started.
    if (first > last) {
        Finding& finding = addToRun(Severity::Warning, "empty-stretch");
        finding.source = name;
        finding.line = headLine;
        finding.column = headColumn;
        finding.message = "No point moves in this run: the file's rows " +
                          std::to_string(firstRow) + " to " + std::to_string(lastRow) +
                          " do not reach into points 4 to 48, the only points lido moves, so "
                          "the run only copies the shoreline into its script.";
        finding.remedy = "Give rows for the points that should move, within points 4 to 48.";
    } else {
        Finding& finding = addToRun(Severity::Note, "stretch");
        finding.source = name;
        finding.line = headLine;
        finding.column = headColumn;
        finding.point = first;
        finding.distance = distanceOf(first, dx);
        finding.message = "Points " + std::to_string(first) + " to " + std::to_string(last) +
                          " move (x = " + number(distanceOf(first, dx)) + " to " +
                          number(distanceOf(last, dx)) + "); the faces before point " +
                          std::to_string(first) + " and after point " + std::to_string(last) +
                          " are closed: no sand crosses them.";
        finding.remedy =
            "None needed if the stretch ends where the coast is closed, at "
            "headlands or structures; otherwise see the odd-even findings.";
        finding.data = {{"activeFirst", std::int64_t{first}}, {"activeLast", std::int64_t{last}}};
    }
    // The second list holds those fixed points for which the file does give waves. It decides the
    // severity below: waves given for a point that cannot move suggest a misunderstanding, while a
    // fixed point without waves may well be meant.
    std::vector<std::int64_t> frozen, frozenWithRows;
    for (std::int32_t j = 1; j <= n; ++j) {
        if (j < first || j > last || first > last) {
            frozen.push_back(j);
            if (j >= firstRow && j <= lastRow) {
                frozenWithRows.push_back(j);
            }
        }
    }
    if (!frozen.empty()) {
        const bool given = !frozenWithRows.empty();
        Finding& finding = addToRun(given ? Severity::Warning : Severity::Note, "frozen-points");
        finding.source = name;
        finding.point = static_cast<std::int32_t>(frozen.front());
        finding.distance = distanceOf(frozen.front(), dx);
        finding.message = std::to_string(frozen.size()) + " of the coastline's " +
                          std::to_string(n) +
                          " points never move in this run: " + pointsWord(frozen.size()) + " " +
                          ranges(frozen) + " (x = " + distanceRanges(frozen, dx) + ")" +
                          (given ? ", although the file gives waves for " + ranges(frozenWithRows) +
                                       "; lido moves only points 4 to 48, whatever the files say"
                                 : "") +
                          ".";
        finding.remedy =
            given ? "Put the coast that should evolve within points 4 to 48 (choose dx and the "
                    "points of costa.inp so that it spans them), or take the results beyond "
                    "them as fixed."
                  : "None needed if these points are meant to stay where they are.";
        finding.data = {{"points", capped(frozen)}, {"withRows", capped(frozenWithRows)}};
    }
    if (first <= last && last > n) {
        // The stretch follows from the rows and not from the length of the coastline. With 40
        // points and a stretch of 4 to 48, the points 41 to 48 are reported; if the stretch begins
        // beyond the coastline, all of it is.
        const std::int64_t from = std::max<std::int64_t>(first, std::int64_t{n} + 1);
        const auto [line, column] = placeOf(reads, static_cast<std::size_t>(8 + from - firstRow));
        Finding& finding = addToRun(Severity::Warning, "rows-beyond-coastline");
        finding.source = name;
        finding.line = line;
        finding.column = column;
        finding.point = static_cast<std::int32_t>(from);
        finding.distance = distanceOf(from, dx);
        finding.message = "Points " + std::to_string(from) + " to " + std::to_string(last) +
                          " lie beyond the coastline's " + std::to_string(n) +
                          " points but within the moving stretch: they take part in the model "
                          "from a shore position of 0, their positions enter the rates of the "
                          "points before them, and no script draws them.";
        finding.remedy =
            "Give costa.inp a point for every row of the moving stretch, or end "
            "the rows at point " +
            std::to_string(n) + ".";
        finding.data = {{"firstPoint", from}, {"lastPoint", std::int64_t{last}}};
    }

    // The point term. Its point is nint(pointTermPos / dx) + 1 - firstRow, and point j lies at
    // (j - 1) dx, so it acts firstRow grid spacings before pointTermPos.
    if (climate.pointTerm != 0.0F) {
        // With firstRow 1, dx 25 and pointTermPos 550 the index is nint(22) + 1 - 1 = 22, and
        // point 22 lies at 21 * 25 = 525, one spacing before the position given.
        const std::int32_t s = window.sourceIndex;
        const auto [line, column] = placeOf(reads, 4);
        const double at = distanceOf(s, dx);
        const double given = static_cast<double>(climate.pointTermPos);
        // The term counts only for a point that moves, so outside the stretch it has no effect and
        // the note becomes a warning.
        const bool applies = s >= first && s <= last;
        Finding& finding = addToRun(applies ? Severity::Note : Severity::Warning, "point-term");
        finding.source = name;
        finding.line = line;
        finding.column = column;
        finding.point = s;
        finding.distance = at;
        const std::string term = "The point term " +
                                 number(static_cast<double>(climate.pointTerm)) +
                                 " (pointTermPos " + number(given) + ")";
        const std::string where =
            "point " + std::to_string(s) + " (x = " + number(at) +
            "), as the point is nint(pointTermPos / dx) + 1 - firstRow with firstRow " +
            std::to_string(firstRow);
        const std::string rule = "to act on point P, give pointTermPos = (P + firstRow - 1) * dx";
        if (applies) {
            finding.message = term + " acts on " + where + ".";
            // Puts the point found into the rule as an example: for point 22 with firstRow 1 and
            // dx 25 that is (22 + 1 - 1) * 25 = 550.
            finding.remedy =
                sentence(rule) + " (here " +
                number(static_cast<double>(std::int64_t{s} + climate.firstRow - 1) * dx) +
                " for point " + std::to_string(s) + ").";
        } else {
            finding.message = term + " never applies: it falls on " + where +
                              ", outside the moving stretch of points " + std::to_string(first) +
                              " to " + std::to_string(last) + ".";
            finding.remedy = "Give a pointTermPos within the moving stretch: " + rule + ".";
        }
        finding.data = {{"sourceIndex", std::int64_t{s}}, {"applies", applies}};
    }
}

// The rates, angles and the explicit step's stability of the run's stretch, from the shoreline
// it starts from: for face i + 1, K = C h^3.5 with h the two points' mean height, the angle
// a0 = waveAngle[i] - atan(slope at i), eps = 2 K cos(2 a0) / D and r = eps dt / dx^2, stable
// for r <= 1/2, that is dt <= D dx^2 / (4 K cos 2 a0); D is the smaller depth of the two points.
Faces facesOf(const model::SessionRecords& model) {
    Faces faces;
    const model::WaveClimate& climate = model.climate;
    const model::Coastline& coast = model.coastline;
    const double dx = static_cast<double>(climate.dx);
    // Stops before the last point, so a stretch of n points has n - 1 inner faces, and the closed
    // faces at both ends are left out. A stretch of a single point has none, and its vectors stay
    // empty.
    for (std::int32_t i = model.window.activeFirst; i < model.window.activeLast; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The slope at a point comes from its two neighbours, hence the division by two spacings.
        // The point itself does not enter, so a shoreline that alternates evenly from point to
        // point shows no slope.
        const double d =
            static_cast<double>(coast.shore[k + 1]) - static_cast<double>(coast.shore[k - 1]);
        // The rate depends on 2 angle through its sine: the angle counts modulo pi.
        const double raw = static_cast<double>(climate.waveAngle[k]) - std::atan(d / 2.0 / dx);
        // Brings the angle into plus or minus pi/2 by taking off whole multiples of pi: 3.0
        // becomes 3.0 - 3.1416 = -0.1416, whose double has the same sine. An infinite or NaN angle
        // is passed on unchanged, and stabilityFindings skips it.
        const double angle =
            std::isfinite(raw) ? raw - 2.0 * kHalfPi * std::round(raw / (2.0 * kHalfPi)) : raw;
        const double h = (static_cast<double>(climate.waveHeight[k + 1]) +
                          static_cast<double>(climate.waveHeight[k])) /
                         2.0;
        // A height of zero or below gives no transport here, which keeps std::pow away from a
        // negative base with a fractional exponent; the result would be a NaN.
        const double factor =
            h > 0 ? model::kTransportFactor * std::pow(h, model::kHeightExponent) : 0.0;
        const double rate = std::sin(2.0 * angle) * factor;
        faces.point.push_back(i);
        faces.angle.push_back(angle);
        faces.rate.push_back(rate);
        // Rates that are not finite stay in the list but do not set the scale, since nothing could
        // be compared with an infinite largest rate.
        if (std::isfinite(rate)) {
            faces.largestRate = std::max(faces.largestRate, std::fabs(rate));
        }
    }
    return faces;
}

// Goes through the faces once and looks for the one that allows the smallest time step, setting
// aside those where the waves come in too steeply for the limit to exist. The results also go into
// run_ and highAngle_, where oddEvenFinding looks for causes at the end of the run.
void Inspector::stabilityFindings(const driver::Session& session, const Faces& faces) {
    const model::SessionRecords& model = session.model();
    const model::WaveClimate& climate = model.climate;
    const double dx = static_cast<double>(climate.dx);
    const double dt = static_cast<double>(climate.dt);
    std::optional<double> worst, largestDt;
    std::int32_t worstPoint = 0;
    std::vector<std::int64_t> highAngle;
    double steepest = 0;
    for (std::size_t f = 0; f < faces.point.size(); ++f) {
        const auto k = static_cast<std::size_t>(faces.point[f]);
        const double h = (static_cast<double>(climate.waveHeight[k + 1]) +
                          static_cast<double>(climate.waveHeight[k])) /
                         2.0;
        // The smaller depth gives the stricter limit: the same volume of sand moves the shore
        // further where the active depth is less.
        const double depth = std::min(static_cast<double>(climate.activeDepth[k]),
                                      static_cast<double>(climate.activeDepth[k + 1]));
        const double c2 = std::cos(2.0 * faces.angle[f]);
        // A face without waves carries no sand and sets no limit, and nothing can be derived from
        // an angle that is not finite.
        if (!(h > 0) || !std::isfinite(faces.angle[f])) {
            continue;
        }
        // Beyond 45 degrees the cosine of twice the angle is negative and no time step is stable,
        // so such a face is reported by itself and kept out of the search for the limit.
        if (std::fabs(faces.angle[f]) > kQuarterPi) {
            highAngle.push_back(faces.point[f]);
            steepest = std::max(steepest, std::fabs(faces.angle[f]));
            continue;
        }
        // Both values are factors of the limit, one above and one below the division; only
        // positive ones give a limit that means anything.
        if (!(depth > 0) || !(c2 > 0)) {
            continue;
        }
        const double factor = model::kTransportFactor * std::pow(h, model::kHeightExponent);
        // The limit and r belong together: r = dt / (2 limit). With a limit of 40, a dt of 30
        // gives 0.375 and a dt of 60 gives 0.75, above 0.5. So for a positive dt the face with the
        // smallest limit is also the one with the largest r.
        const double limit = depth * dx * dx / (4.0 * factor * c2);
        if (!largestDt || limit < *largestDt) {
            largestDt = limit;
            worst = 2.0 * factor * c2 * dt / (depth * dx * dx);
            worstPoint = faces.point[f];
        }
    }
    // Both stay empty when no face qualified, for example without waves. They have to be stored
    // before startRun copies run_ into the report.
    run_.stabilityNumber = worst;
    run_.largestStableDt = largestDt;
    highAngle_ = highAngle;
    if (worst) {
        // The limit itself still counts as stable.
        const bool stable = *worst <= kStabilityLimit;
        Finding& finding = addToRun(stable ? Severity::Note : Severity::Warning, "stability");
        finding.source = run_.waveFile;
        finding.point = worstPoint;
        finding.distance = distanceOf(worstPoint, dx);
        const std::string at = "at point " + std::to_string(worstPoint) +
                               " (x = " + number(distanceOf(worstPoint, dx)) + ")";
        if (stable) {
            finding.message =
                "The step is stable: its stability number r = eps dt / dx^2 is at "
                "most " +
                number(*worst, 3) + ", " + at +
                ", within the limit 0.5; the largest stable dt there is " + number(*largestDt, 4) +
                " (the run's dt is " + number(dt) + ").";
            finding.remedy =
                "None needed; the limit grows with the square of dx and with the "
                "depth, and falls as the waves grow.";
        } else {
            finding.message =
                "The step is unstable: its stability number r = eps dt / dx^2 "
                "reaches " +
                number(*worst, 3) + " " + at +
                ", above the limit 0.5, so the shoreline will oscillate from "
                "point to point with a growing amplitude.";
            finding.remedy = "Use a dt of at most " + number(*largestDt, 4) +
                             " (the largest stable dt; the run's is " + number(dt) +
                             "), or a larger dx.";
        }
        finding.data = {{"stabilityNumber", *worst},
                        {"limit", kStabilityLimit},
                        {"largestStableDt", *largestDt},
                        {"dt", dt}};
    }
    if (!highAngle.empty()) {
        // Drawn beside the stability finding and not in place of it: some faces of a stretch can
        // have a limit while others are too steep. The largest angle goes into the message in
        // degrees, 0.9 radians being about 51.6, and into the data in radians.
        Finding& finding = addToRun(Severity::Warning, "high-angle");
        finding.source = run_.waveFile;
        finding.point = static_cast<std::int32_t>(highAngle.front());
        finding.distance = distanceOf(highAngle.front(), dx);
        finding.message = "At " + pointsWord(highAngle.size()) + " " + ranges(highAngle) +
                          " the waves meet the shoreline at more than 45 degrees (up to " +
                          number(steepest * 180.0 / (2.0 * kHalfPi), 3) +
                          "): there eps is negative, and the shoreline grows unstable whatever "
                          "the step (the high-angle instability).";
        finding.remedy =
            "Check the wave angles (radians, against the normal of the baseline) "
            "and the shoreline's orientation there; the one-line model does not "
            "hold for waves above 45 degrees to the shore.";
        finding.data = {{"points", capped(highAngle)}, {"largestAngle", steepest}};
    }
}

// Runs after the wave-climate file is read and before the first step. It fills run_ first, because
// each finding added on the way takes its year and file from there, and hands a copy to the report
// at the end.
void Inspector::startRun(const driver::Session& session) {
    const model::SessionRecords& model = session.model();
    const model::WaveClimate& climate = model.climate;
    run_ = RunRecord{};
    run_.year = session.year();
    run_.file = session.file();
    // The last input opened is the wave-climate file of this run.
    run_.waveFile = guard_.inputName();
    run_.activeFirst = model.window.activeFirst;
    run_.activeLast = model.window.activeLast;
    run_.sourceIndex = model.window.sourceIndex;
    run_.dx = static_cast<double>(climate.dx);
    run_.dt = static_cast<double>(climate.dt);
    run_.endTime = static_cast<double>(climate.endTime);
    run_.steps = model::stepCount(climate.dt, climate.endTime).value_or(0);
    run_.modelTime = model::runDuration(climate.dt, climate.endTime);
    // The insertion succeeds only for a name that is new, so a file that comes round again in a
    // later year does not repeat its findings.
    if (filesReported_.insert(run_.waveFile).second) {
        waveFileFindings(session, run_.waveFile);
    }
    faces_ = facesOf(model);
    // Has to be done here, because stabilityFindings, which sets the list, is not called for a run
    // without steps; the points of the run before would otherwise appear among its causes.
    highAngle_.clear();
    if (run_.steps == 0) {
        Finding& finding = addToRun(Severity::Warning, "no-steps");
        finding.source = run_.waveFile;
        const auto [line, column] = placeOf(seen(run_.waveFile), 7);
        finding.line = line;
        finding.column = column;
        finding.message = "The run takes no step: endTime " + number(run_.endTime) +
                          " is below 0, so its script shows the shoreline as it was.";
        finding.remedy =
            "Give the run's end time: the clock runs 0, dt, 2 dt ... while it "
            "does not exceed endTime.";
    } else {
        stabilityFindings(session, faces_);
    }
    // The shoreline the run starts from, over the drawn points of the stretch.
    startShore_.clear();
    // Points of the stretch beyond the coastline are left out, since no script draws them.
    // oddEvenFinding uses the same bounds, so the amplitudes at the start and at the end compare
    // like with like.
    const std::int32_t last = std::min(model.window.activeLast, model.coastline.pointCount);
    for (std::int32_t j = model.window.activeFirst; j <= last; ++j) {
        startShore_.push_back(
            static_cast<double>(model.coastline.shore[static_cast<std::size_t>(j)]));
    }
    // From here on there are two records: finishRun completes the report's copy, while run_ goes
    // on giving year and file to new findings.
    report_.runs.push_back(run_);
}

// The shore positions of the points from..to in a script's bytes, or nothing when one of them
// is missing or shows asterisks.
std::optional<std::vector<double>> scriptShore(const std::string& bytes, std::int32_t from,
                                               std::int32_t to) {
    // Reads the positions back as text, so the amplitude can also be measured on what the script
    // shows and not only on the model's own numbers.
    std::vector<double> shore;
    std::size_t start = 0;
    for (std::int32_t line = 1; start < bytes.size() && line <= to + 2; ++line) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        if (line >= from + 2) {
            const std::string vertex = bytes.substr(start, end - start);
            const std::size_t comma = vertex.find(',');
            const std::string y = vertex.substr(0, comma);
            // The shore position comes first on the line, before the comma. Only digits and a
            // point are accepted, so asterisks are refused, and so is a minus sign; one refused
            // line makes the whole answer empty, as a gap would spoil the alternation.
            if (comma == std::string::npos || y.empty() ||
                y.find_first_not_of("0123456789.") != std::string::npos) {
                return std::nullopt;
            }
            shore.push_back(std::strtod(y.c_str(), nullptr));
        }
        start = end + 2;
    }
    // Catches a script that ends before the last point wanted. A range with its end before its
    // start expects no positions at all.
    if (shore.size() != static_cast<std::size_t>(std::max(0, to - from + 1))) {
        return std::nullopt;
    }
    return shore;
}

// Measures the alternation at the start, at the end and on the script, stores the three amplitudes
// in the run's record, and writes a note when the mode is weak. When it is strong, it goes on to
// gather likely causes and matching remedies from what the start of the run left in the members.
void Inspector::oddEvenFinding(const driver::Session& session, RunRecord& run) {
    const model::SessionRecords& model = session.model();
    const std::int32_t first = model.window.activeFirst;
    const std::int32_t last = std::min(model.window.activeLast, model.coastline.pointCount);
    if (first > last) {
        return;
    }
    std::vector<double> shore;
    std::vector<std::int64_t> held;
    for (std::int32_t j = first; j <= last; ++j) {
        const auto k = static_cast<std::size_t>(j);
        shore.push_back(static_cast<double>(model.coastline.shore[k]));
        // An exact comparison is enough: a point held by the limit is put on the limit's own
        // value, and is not merely near it.
        if (model.coastline.shore[k] == model.coastline.limit[k]) {
            held.push_back(j);
        }
    }
    const model::OddEven mode = model::oddEvenMode(shore);
    const model::OddEven atStart = model::oddEvenMode(startShore_);
    run.oddEven = mode.amplitude;
    run.oddEvenAtStart = atStart.amplitude;
    // The amplitude on the script stays empty if nothing was written under that name or if a
    // position cannot be read back.
    if (const std::string* bytes = folder_.written(run.script)) {
        if (const auto fromScript = scriptShore(*bytes, first, last)) {
            run.oddEvenScript = model::oddEvenMode(*fromScript).amplitude;
        }
    }
    const double dx = run.dx;
    // The centre is counted within the stretch: position 10 of a stretch that begins at point 4 is
    // point 14.
    const auto centre = static_cast<std::int32_t>(first + static_cast<std::int32_t>(mode.centre));
    const bool strong = mode.amplitude > model::kOddEvenThreshold;
    Finding& finding = addToRun(strong ? Severity::Warning : Severity::Note, "odd-even");
    finding.source = run.script;
    finding.data = {{"amplitude", mode.amplitude},
                    {"amplitudeAtStart", atStart.amplitude},
                    {"threshold", model::kOddEvenThreshold}};
    if (run.oddEvenScript) {
        finding.data.push_back({"amplitudeInScript", *run.oddEvenScript});
    }
    const std::string script =
        run.oddEvenScript ? ", " + text::fixed(*run.oddEvenScript, 3) + " measured on the script"
                          : std::string();
    if (!strong) {
        finding.message =
            "The odd-even mode, a shoreline alternating from point to point, has "
            "an amplitude of " +
            text::fixed(mode.amplitude, 3) + " at the end of the run" + script + ", below the " +
            number(model::kOddEvenThreshold) + " the check warns at.";
        finding.remedy = "None needed.";
        // A weak mode needs no causes, and its finding then has neither a point nor the data on
        // the drifts.
        return;
    }
    finding.point = centre;
    finding.distance = distanceOf(centre, dx);

    // Its likely causes in this run. The drift next to a closed end, as the run starts and as
    // it ends: the rate of the first and of the last inner face.
    std::vector<std::string> causes, remedies;
    // The shoreline has changed since the start, so the rates are computed afresh; faces_ still
    // holds those of the start.
    const Faces ending = facesOf(model);
    const double largest = std::max(faces_.largestRate, ending.largestRate);
    // Gives the larger in size of the two drifts at one end and keeps its sign, which tells later
    // on whether that end loses or gains sand. A stretch without inner faces has no drift.
    auto endDrift = [&](bool low) {
        const double started = faces_.rate.empty() ? 0.0
                               : low               ? faces_.rate.front()
                                                   : faces_.rate.back();
        const double ended = ending.rate.empty() ? 0.0
                             : low               ? ending.rate.front()
                                                 : ending.rate.back();
        return std::fabs(ended) > std::fabs(started) ? ended : started;
    };
    const double lowDrift = endDrift(true);
    const double highDrift = endDrift(false);
    // An end counts from one hundredth of the largest rate: with a largest rate of 0.2, a drift of
    // 0.003 counts and one of 0.001 does not. With no transport at all neither end counts.
    const bool lowEnd = largest > 0 && std::fabs(lowDrift) > kEndDriftShare * largest;
    const bool highEnd = largest > 0 && std::fabs(highDrift) > kEndDriftShare * largest;
    const model::WaveClimate& climate = model.climate;
    const std::int32_t activeLast = model.window.activeLast;
    if (lowEnd) {
        causes.push_back("a drift of up to " + number(lowDrift, 3) + " across face " +
                         std::to_string(first + 1) + " at the closed low end (point " +
                         std::to_string(first) + ")");
    }
    if (highEnd) {
        // The last inner face lies between the last two points of the stretch and bears the number
        // of the last one, while at the low end the face bears the number of the second point.
        causes.push_back("a drift of up to " + number(highDrift, 3) + " across face " +
                         std::to_string(activeLast) + " at the closed high end (point " +
                         std::to_string(activeLast) + ")");
    }
    if (!held.empty()) {
        causes.push_back(std::to_string(held.size()) + " " + pointsWord(held.size()) +
                         " held on the limit line (" + ranges(held) + ")");
    }
    const std::int32_t s = model.window.sourceIndex;
    if (climate.pointTerm != 0.0F && s >= first && s <= activeLast) {
        causes.push_back("the point term at point " + std::to_string(s));
    }
    const bool unstable = run.stabilityNumber && *run.stabilityNumber > kStabilityLimit;
    if (unstable) {
        // Put at the front, as an unstable step makes the shoreline oscillate whatever else is
        // going on.
        causes.insert(causes.begin(),
                      "the unstable step (r = " + number(*run.stabilityNumber, 3) + ", above 0.5)");
    }
    if (!highAngle_.empty()) {
        causes.push_back("waves at more than 45 degrees to the shoreline at " +
                         pointsWord(highAngle_.size()) + " " + ranges(highAngle_));
    }
    // Each run starts from the shoreline the one before it left, so an alternation can be
    // inherited and not be this run's doing.
    if (atStart.amplitude > model::kOddEvenThreshold) {
        causes.push_back("the runs before, which left it at " + text::fixed(atStart.amplitude, 3) +
                         " as this run started");
    }
    if (lowEnd || highEnd) {
        // One point term per file. The term that balances an end point is -Q at the low end
        // (face first + 1 drains it when Q is positive) and Q at the high end: negative, it
        // feeds an updrift end, where the mode starts; positive, it lets the drift leave a
        // downdrift end. An updrift end comes first, then the end nearer the mode's centre.
        const bool lowFeeds = lowEnd && -lowDrift < 0;
        // A negative drift at the high end runs towards the lower points and drains the last one,
        // so that end is the updrift one.
        const bool highFeeds = highEnd && highDrift < 0;
        const bool lowNearer = centre - first <= activeLast - centre;
        // Chooses in three steps: the only end that needs feeding, else the only end with a drift,
        // else the nearer one. With drifts of 0.02 at the low end and 0.01 at the high end only
        // the low end is drained, and the term becomes -0.02 there.
        const bool low = lowFeeds != highFeeds ? lowFeeds : lowEnd != highEnd ? lowEnd : lowNearer;
        const std::int32_t point = low ? first : activeLast;
        const double term = low ? -lowDrift : highDrift;
        // The inverse of the rule for the term's point: for point 4 with firstRow 1 and dx 25 the
        // position is (4 + 1 - 1) * 25 = 100, and nint(100 / 25) + 1 - 1 leads back to 4.
        const double position = static_cast<double>(std::int64_t{point} + climate.firstRow - 1) *
                                static_cast<double>(climate.dx);
        const std::string through = "through the point term (pointTerm " + number(term, 4) +
                                    " at pointTermPos " + number(position) + ", point " +
                                    std::to_string(point) + ")";
        remedies.push_back((term < 0 ? "feed the updrift end with its drift " + through
                                     : "let the drift leave the downdrift end " + through) +
                           ", or move the stretch's ends to where the drift is zero");
    }
    if (!held.empty()) {
        // The weights cancel an even alternation exactly: 101, 99, 101 gives (101 + 198 + 101) / 4
        // = 100, the mean line.
        remedies.push_back(
            "next to held points the mode is the scheme's own: read the values "
            "there smoothed 1-2-1, (y[i-1] + 2 y[i] + y[i+1]) / 4");
    }
    if (unstable) {
        // Comes before the other remedies, since they cannot show their effect while the step is
        // unstable. The largest stable dt is present whenever the stability number is, as both are
        // set together.
        remedies.insert(remedies.begin(), "first make the step stable (dt at most " +
                                              number(*run.largestStableDt, 4) + ")");
    } else {
        remedies.push_back("a smaller dt does not remove it");
    }
    std::string causeText;
    for (std::size_t k = 0; k < causes.size(); ++k) {
        causeText += (k == 0 ? "" : k + 1 == causes.size() ? " and " : ", ") + causes[k];
    }
    finding.message =
        "The shoreline alternates from point to point (the odd-even mode, which "
        "the scheme does not damp) with an amplitude of " +
        text::fixed(mode.amplitude, 3) + " around point " + std::to_string(centre) +
        " (x = " + number(distanceOf(centre, dx)) + ") at the end of the run" + script +
        (causes.empty() ? "; none of the usual causes shows in this run, and sharp steps in "
                          "the shoreline (the edges of a fill) carry it too"
                        : "; likely causes: " + causeText) +
        ".";
    std::string remedy;
    for (std::size_t k = 0; k < remedies.size(); ++k) {
        remedy += (k == 0 ? "" : "; ") + remedies[k];
    }
    // The parts are written in lower case so that any of them can come first; the sentence is made
    // only once they are joined.
    finding.remedy = sentence(remedy) + ".";
    finding.data.push_back({"lowEndDrift", lowDrift});
    finding.data.push_back({"highEndDrift", highDrift});
    finding.data.push_back({"heldPoints", capped(held)});
}

// Compares the script's text with the model's shoreline while the session still holds the state of
// this run; a later run would have moved the shore. Nothing is reported for a script without
// recorded bytes.
void Inspector::asteriskFinding(const driver::Session& session, const std::string& script) {
    const std::string* bytes = folder_.written(script);
    if (bytes == nullptr) {
        return;
    }
    const model::Coastline& coast = session.model().coastline;
    const double dx = static_cast<double>(session.model().climate.dx);
    std::vector<std::int64_t> points;
    std::string examples;
    bool negative = false, negativeDistance = false;
    std::size_t start = 0;
    for (std::int64_t line = 1; start < bytes->size(); ++line) {
        // Without a final line end the search gives npos, and the minimum turns that into the end
        // of the bytes, so a last line cut short is looked at as well.
        const std::size_t end = std::min(bytes->find("\r\n", start), bytes->size());
        const std::string_view vertex(bytes->data() + start, end - start);
        start = end + 2;
        const std::int64_t j = line - 2;
        if (j < 1 || j > coast.pointCount || vertex.find('*') == std::string_view::npos) {
            continue;
        }
        points.push_back(j);
        const double y = static_cast<double>(coast.shore[static_cast<std::size_t>(j)]);
        // Gathered over all points hit, not only those quoted, because a single negative position
        // is enough to choose the remedy of moving the baseline.
        negative = negative || y < 0;
        negativeDistance = negativeDistance || distanceOf(j, dx) < 0;
        if (points.size() <= kExamples) {
            examples += std::string(points.size() == 1 ? "" : "; ") + "point " + std::to_string(j) +
                        " (x = " + number(distanceOf(j, dx)) + ") at " + number(y, 9) +
                        " is written " + quoted(vertex);
        }
    }
    if (points.empty()) {
        return;
    }
    Finding& finding = addToRun(Severity::Warning, "asterisks");
    finding.source = script;
    finding.line = points.front() + 2;
    finding.point = static_cast<std::int32_t>(points.front());
    finding.distance = distanceOf(points.front(), dx);
    finding.message = std::to_string(points.size()) + " vertex " +
                      (points.size() == 1 ? "line" : "lines") +
                      " of the script will show asterisks, so " +
                      (points.size() == 1 ? "its numbers are" : "their numbers are") +
                      " lost from it: " + examples + ".";
    finding.remedy = negative ? "Move the survey baseline landward: add the same length to every "
                                "shore and limit position in costa.inp, so that every shore "
                                "position stays positive."
                     : negativeDistance ? "Give a positive dx."
                                        : "Check the shoreline for a runaway value (an unstable "
                                          "step or a huge input).";
    finding.data = {{"points", capped(points)}};
}

void Inspector::finishRun(const driver::Session& session) {
    // This is the record that startRun added, so a run has to have started before it can finish.
    RunRecord& run = report_.runs.back();
    run.finished = true;
    // Set before the two findings are drawn: oddEvenFinding uses this name to look up the bytes
    // that were written.
    run.script = guard_.scriptName();
    // The steps really taken replace the number foreseen at the start, and the model time follows
    // from them.
    run.steps = session.model().state.steps;
    run.modelTime = static_cast<double>(run.steps) * run.dt;
    run_.script = run.script;
    oddEvenFinding(session, run);
    asteriskFinding(session, run.script);
}

// May be called only when the session has a failure, as it is dereferenced at once. It joins the
// error's place with the kept reads, so that even an arithmetic failure can point at the line of
// the input whose value led to it.
void Inspector::failureFinding(const driver::Session& session) {
    const RunTimeError& error = *session.failure();
    const ErrorPlace& place = error.place();
    const driver::Stage stage = session.stage();
    // Before the first wave-climate file there is no run, so year and file stay unset and the
    // finding goes with those of the coastline.
    const bool inRun = stage != driver::Stage::Dialogue && stage != driver::Stage::Coastline;
    std::vector<Finding>& list = inRun ? runFindings_ : coastFindings_;
    Finding& finding = add(list, Severity::Error, "failure");
    if (inRun) {
        finding.year = place.year;
        finding.file = place.file;
    }
    // Builds the head of lido's own report line: the code with "MATH" for arithmetic, or the code
    // with the action and the name, in the form "READ(costa.inp)".
    const std::string head = errorCode(error.error()) +
                             (error.isMath() ? std::string(": MATH")
                                             : std::string(": ") +
                                                   (error.action() == IoAction::Open    ? "OPEN"
                                                    : error.action() == IoAction::Read  ? "READ"
                                                    : error.action() == IoAction::Write ? "WRITE"
                                                                                        : "CLOSE") +
                                                   "(" + error.name() + ")");
    std::string where;
    if (!error.isMath()) {
        // The reader knows the answers as "CON"; the finding names the source that the caller of
        // the check gave.
        finding.source = error.name() == "CON" ? report_.answersSource : error.name();
        finding.line = place.line;
        finding.column = place.column;
        // The answers read in a run: a name lido asks for.
        if (error.name() == "CON" && stage == driver::Stage::WaveClimate) {
            where = ", while lido asks for the name of the run's wave-climate file (\"UNIT 20? \")";
        } else if (error.name() == "CON" && stage == driver::Stage::Script) {
            where = ", while lido asks for the name of the run's script (\"UNIT 50? \")";
        }
    } else {
        // An arithmetic failure: the run, the step and the point, and the row of the wave
        // file whose value it met when that can be told.
        finding.step = place.step > 0 ? place.step : 0;
        finding.point = place.point;
        const model::SessionRecords& model = session.model();
        const double dx = static_cast<double>(model.climate.dx);
        // The place is computed only for a real point and a finite dx, since the dx itself can be
        // what was wrong.
        if (place.point > 0 && std::isfinite(dx)) {
            finding.distance = distanceOf(place.point, dx);
        }
        const std::string wave = guard_.inputName();
        const FileSeen* reads = seen(wave);
        const std::int64_t row = place.point;
        // Points and rows share their numbers, so the read is found as in waveFileFindings. The
        // maximum stops a row far before firstRow from turning into a huge unsigned index.
        const std::size_t rowRead =
            static_cast<std::size_t>(std::max<std::int64_t>(0, 8 + row - model.climate.firstRow));
        if (stage == driver::Stage::WaveClimate) {
            finding.source = wave;
            // Read 2 is dx, the third value of the header, on which the window depends.
            const auto [line, column] = placeOf(reads, 2);
            finding.line = line;
            finding.column = column;
            where = ", while lido derives the run window from dx = " +
                    number(static_cast<double>(model.climate.dx));
        } else if (stage == driver::Stage::TimeLoop && row > 0) {
            const auto k = static_cast<std::size_t>(row);
            finding.source = wave;
            // The depth is tested as well, because a zero dx leads to the same error; in that case
            // the last branch gives the row without blaming its depth.
            if (error.error() == Error::DivideByZero && model.climate.activeDepth[k] == 0.0F) {
                std::tie(finding.line, finding.column) = placeOf(reads, rowRead, 3, 5);
                where = ", where row " + std::to_string(row) + " gives an active depth of 0";
            } else if (error.error() == Error::PowerDomain) {
                // The height is value 1 of the row. Both rows are named because a face takes the
                // mean of its two points' heights, so either can make it negative.
                std::tie(finding.line, finding.column) = placeOf(reads, rowRead, 1, 5);
                where = ", where rows " + std::to_string(row) + " and " + std::to_string(row + 1) +
                        " give the wave heights " +
                        number(static_cast<double>(model.climate.waveHeight[k])) + " and " +
                        number(static_cast<double>(model.climate.waveHeight[k + 1]));
            } else if (error.error() == Error::SineTotalLoss) {
                // The angle is the last of the five values, number 4 counted from 0.
                std::tie(finding.line, finding.column) = placeOf(reads, rowRead, 4, 5);
                where = ", where row " + std::to_string(row) + " gives the wave angle " +
                        number(static_cast<double>(model.climate.waveAngle[k]));
            } else {
                std::tie(finding.line, finding.column) = placeOf(reads, rowRead);
            }
        } else if (stage == driver::Stage::Vertices) {
            finding.source = guard_.scriptName();
            where = ", while lido writes the vertex of point " + std::to_string(place.point) +
                    " into the script";
        }
    }
    std::string placeText;
    if (inRun) {
        placeText = " in the run of year " + std::to_string(place.year) + ", file " +
                    std::to_string(place.file);
        // A zero means that the step or the point is not known, and the text then leaves it out.
        if (finding.step > 0) {
            placeText += ", step " + std::to_string(finding.step);
        }
        if (finding.point > 0) {
            placeText += ", point " + std::to_string(finding.point);
        }
    }
    // Counts the runs completed before this one, whose scripts are whole; a script that was begun
    // in the failing run is mentioned separately.
    const std::int64_t done = session.runsDone();
    finding.message =
        "Run as it is, lido ends with exit status 1 and the report \"run-time error " + head +
        " - " + std::string(error.message()) + "\"" + placeText + where +
        (done == 0
             ? std::string(", before it completes any script")
             : ", after writing " + std::to_string(done) + (done == 1 ? " script" : " scripts")) +
        (stage == driver::Stage::TimeLoop || stage == driver::Stage::Vertices
             ? "; the script of this run keeps only the lines written before"
             : "") +
        ".";
    finding.remedy = remedyOf(error.error());
    finding.data = {{"code", errorCode(error.error())},
                    {"report", report_.lidoErr},
                    {"stage", std::string(driver::stageName(stage))}};
}

void Inspector::answerFindings(const driver::Session& session) {
    const std::string& source = report_.answersSource;
    // Done before the test below, so that a dialogue that broke off still has its odd bytes and
    // extra values reported; these may be the very cause.
    valueFindings("CON", source, answerReads(), 0, 0, answerFindings_);
    if (!report_.answered) {
        return;
    }
    const auto [line, column] = placeOf(seen("CON"), 0);
    // Covers both a null answer, which leaves a zero byte in front, and an answer of blanks only,
    // which trims to nothing.
    if (session.baseName()[0] == '\0' || resolvedName(view(session.baseName())).empty()) {
        Finding& finding = add(answerFindings_, Severity::Warning, "names-from-command-line");
        finding.source = source;
        finding.line = line;
        finding.column = column;
        finding.message =
            "The base name is empty, so lido takes the name of every wave-climate "
            "file and script that composes empty from its command line, one "
            "argument each, and then asks for it (\"UNIT 20? \", \"UNIT 50? \") "
            "on standard input; the check does the same with the arguments after "
            "-- and the answers' further lines.";
        finding.remedy =
            "Answer the first question with a base name, unless you mean to name "
            "every file yourself.";
    }
    // The names are cut to 25 characters: "_001_lido.out" after a base of 13 or more.
    const std::string_view trimmed = driver::trimmedBase(session.baseName());
    // The longest base that fits is 12 characters, 12 + 13 being 25. At 13 the wave-climate name
    // loses its last letter, while the script's suffix "_001_001.scr" has 12 characters and still
    // fits. An empty base has its own finding above and is left out here.
    if (trimmed.size() + 13 > driver::kNameLength && !resolvedName(trimmed).empty() &&
        trimmed[0] != '\0') {
        Finding& finding = add(answerFindings_, Severity::Warning, "names-cut");
        finding.source = source;
        finding.line = line;
        finding.column = column;
        finding.message =
            "The base name " + quoted(trimmed) + " has " + std::to_string(trimmed.size()) +
            " characters, and lido cuts its composed names to 25: it reads " +
            quoted(resolvedName(view(driver::waveFileText(session.baseName(), 1)))) +
            " and writes " +
            quoted(resolvedName(view(driver::scriptText(session.baseName(), 1, 1)))) + ".";
        finding.remedy = "Keep base names to 12 characters.";
    }
    if (report_.years <= 0 || report_.files <= 0) {
        Finding& finding = add(answerFindings_, Severity::Warning, "no-runs");
        finding.source = source;
        // Read 1 is the number of years and read 2 the number of files; if both are at fault the
        // years are shown.
        const auto [yearsLine, yearsColumn] = placeOf(seen("CON"), report_.years <= 0 ? 1 : 2);
        finding.line = yearsLine;
        finding.column = yearsColumn;
        finding.message = "With " + count(report_.years, "year", "years") + " and " +
                          count(report_.files, "file", "files") +
                          " a year lido makes no run: it reads costa.inp and ends.";
        finding.remedy = "Answer the second and third questions with positive numbers.";
    }
    if (report_.years > kLargestThreeDigits || report_.files > kLargestThreeDigits) {
        Finding& finding = add(answerFindings_, Severity::Warning, "numbers-as-asterisks");
        finding.source = source;
        // Here too the years go first when both numbers are too large, so one finding with one
        // place covers both.
        const auto [countLine, countColumn] =
            placeOf(seen("CON"), report_.years > kLargestThreeDigits ? 1 : 2);
        finding.line = countLine;
        finding.column = countColumn;
        finding.message =
            "Years and file numbers above 999 do not fit their three digits: lido "
            "names them \"***\", so all such runs share one file name and each "
            "script replaces the one before.";
        finding.remedy = "Keep the years and the files a year to 999 at most.";
    }
    for (const std::string& argument : lidoArguments_) {
        if (!printableAscii(argument)) {
            Finding& finding = add(answerFindings_, Severity::Warning, "non-ascii");
            finding.source = "command line";
            finding.message = "The command-line argument " + quoted(argument) +
                              " holds bytes outside printable ASCII, which lido takes as they are "
                              "for a file name.";
            finding.remedy = "Name files in plain ASCII.";
            // One finding is enough for all arguments, and the first such argument serves as the
            // example.
            break;
        }
    }
}

// The files before anything runs: the inputs the session needs, the scripts it overwrites, and
// scripts of this base name that do not belong to it.
void Inspector::fileFindings(const driver::Session& session) {
    // Uses the listing taken before the dry run for the scripts, and asks the folder itself about
    // the inputs. It comes after answerFindings in conclude and needs the base name and the counts
    // that answered() put into the report.
    std::vector<std::string> missing;
    std::vector<std::pair<std::string, Kind>> notFiles;
    auto need = [&](const std::string& name) {
        const Kind kind = folder_.kind(name);
        if (kind == Kind::Missing) {
            // A name whose kind cannot be told is in neither list, so nothing is claimed about it.
            missing.push_back(name);
        } else if (kind != Kind::File && kind != Kind::Unknown) {
            notFiles.emplace_back(name, kind);
        }
    };
    need("costa.inp");
    // Two separate conditions: whether the session makes any run, and whether its names can be
    // foreseen. Without a base name they come from the command line or the console, so the folder
    // cannot be searched for them.
    const bool runs = report_.answered && report_.years >= 1 && report_.files >= 1;
    const bool named = report_.answered && !resolvedName(view(session.baseName())).empty() &&
                       session.baseName()[0] != '\0';
    std::set<std::string> needed;
    if (runs && named) {
        // File numbers from 1000 on all give the same name, "***".
        const std::int32_t files = std::min(report_.files, kLargestThreeDigits + 1);
        // Going one past 999 brings in the shared name "***" once: 1500 files a year are checked
        // as the 999 numbered names and that one.
        for (std::int32_t f = 1; f <= files; ++f) {
            const std::string name =
                resolvedName(view(driver::waveFileText(session.baseName(), f)));
            // A long base can be cut so short that several file numbers give the same name; the
            // set lets each name be looked up once.
            if (!name.empty() && needed.insert(name).second) {
                need(name);
            }
        }
    }
    if (!missing.empty()) {
        Finding& finding = add(fileFindings_, Severity::Error, "missing-input");
        finding.source = missing.front();
        std::string list;
        // At most 20 names are written out, with "and" before the last of them: of 25 missing
        // files the message names 20 and adds "and 5 more".
        for (std::size_t k = 0; k < missing.size() && k < 20; ++k) {
            list += (k == 0                                               ? ""
                     : k + 1 == std::min<std::size_t>(missing.size(), 20) ? " and "
                                                                          : ", ") +
                    quoted(missing[k]);
        }
        if (missing.size() > 20) {
            list += " and " + std::to_string(missing.size() - 20) + " more";
        }
        // A byte-order mark or another byte outside printable ASCII in the answers changes
        // every name: the file may be there under the name without them.
        std::string clean;
        for (const char c : missing.front()) {
            if (printableAscii(std::string_view(&c, 1))) {
                clean.push_back(c);
            }
        }
        // The hint is given only if taking out the odd bytes changed the name, left something of
        // it, and a regular file of that name is there.
        if (clean != missing.front() && !clean.empty() && folder_.kind(clean) == Kind::File) {
            list += " (" + quoted(clean) +
                    " is there: the name lido composes differs from it by "
                    "bytes outside printable ASCII)";
        }
        finding.message = std::to_string(missing.size()) + " " +
                          (missing.size() == 1 ? "file" : "files") + " that the session reads " +
                          (missing.size() == 1 ? "is" : "are") + " missing: " + list +
                          "; lido finds out only when it gets there, after the runs before have "
                          "written their scripts.";
        finding.remedy =
            "Create every file the session reads, or check the base name and the "
            "number of files a year.";
        std::string names;
        // The number counts all missing files, while the names that follow stop at the data limit.
        finding.data = {{"files", static_cast<std::int64_t>(missing.size())}};
        for (std::size_t k = 0; k < missing.size() && k < kDataLimit; ++k) {
            finding.data.push_back({"file" + std::to_string(k + 1), missing[k]});
        }
    }
    for (const auto& [name, kind] : notFiles) {
        // One finding for each input of this sort, since the kind, and with it the consequence,
        // can differ from one to the next.
        Finding& finding = add(fileFindings_, Severity::Error, "input-not-a-file");
        finding.source = name;
        finding.message =
            quoted(name) + " is " + kindName(kind) + ", not a file: " +
            (kind == Kind::Folder ? "lido cannot read it (F6500)"
                                  : "lido would read from it whatever another program writes, or "
                                    "wait for it, so the check does not");
        finding.message += ".";
        finding.remedy = "Put the input file there, with its name.";
    }
    // The searches below compare names with the base name, so without one there is nothing to look
    // for.
    if (!report_.answered || !named) {
        return;
    }

    // Scripts of this base name in the folder: those the session writes again, and those of an
    // earlier session that it leaves as they are.
    const std::string_view trimmed = driver::trimmedBase(session.baseName());
    // Composed in the same way as the session's names, so that a long base is cut here as it is
    // there.
    const std::string prefix = resolvedName(view(driver::composeName({trimmed, "_"})));
    // Expects three digits or the three asterisks, which numberText has to confirm first. "012"
    // counts as 12 and belongs to a session of at least 12; the asterisks belong only to a count
    // above 999.
    auto belongs = [](std::string_view digits, std::int32_t count) {
        if (digits == "***") {
            return count > kLargestThreeDigits;
        }
        const int value = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
        return value >= 1 && value <= count;
    };
    auto numberText = [](std::string_view digits) {
        return digits == "***" || std::all_of(digits.begin(), digits.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
    };
    std::vector<std::string> overwritten, stale;
    for (const std::string& entry : listing_) {
        // After the prefix a script has "001_002", seven characters, with the underline at offset
        // 3: in "long_001_002.scr" the prefix is 5 long and the underline stands at index 8. The
        // length is tested first, so the index lies within the name.
        if (entry.size() < prefix.size() + 7 || entry.compare(0, prefix.size(), prefix) != 0 ||
            entry[prefix.size() + 3] != '_') {
            continue;
        }
        const std::string_view yyy(entry.data() + prefix.size(), 3);
        const std::string_view fff(entry.data() + prefix.size() + 4, 3);
        // Composing the name again from its parts and comparing the whole settles the ending and
        // any cut in one test, without a second copy of the naming rule.
        if (!numberText(yyy) || !numberText(fff) ||
            resolvedName(view(driver::composeName({trimmed, "_", yyy, "_", fff, ".scr"}))) !=
                entry) {
            continue;
        }
        // Both numbers have to lie within the session. With 3 years of 2 files, "002_002" is
        // written again, while "002_003" and "004_001" stay behind as stale.
        if (belongs(yyy, report_.years) && belongs(fff, report_.files)) {
            overwritten.push_back(entry);
        } else {
            stale.push_back(entry);
        }
    }
    auto nameList = [](const std::vector<std::string>& names) {
        std::string list;
        const std::size_t shownNames = std::min<std::size_t>(names.size(), 6);
        // The word "and" stands before the last name only when the list is complete; a list cut at
        // six goes on with the number of the others instead.
        for (std::size_t k = 0; k < shownNames; ++k) {
            list += (k == 0                                              ? ""
                     : k + 1 == shownNames && names.size() == shownNames ? " and "
                                                                         : ", ") +
                    quoted(names[k]);
        }
        if (names.size() > shownNames) {
            list += " and " + std::to_string(names.size() - shownNames) + " more";
        }
        return list;
    };
    if (!overwritten.empty()) {
        Finding& finding = add(fileFindings_, Severity::Note, "overwritten-scripts");
        finding.source = overwritten.front();
        finding.message =
            std::to_string(overwritten.size()) + " " +
            (overwritten.size() == 1 ? "script" : "scripts") +
            " of an earlier session will be replaced by this one's: " + nameList(overwritten) + ".";
        finding.remedy = overwritten.size() == 1
                             ? "Copy the script elsewhere first if you want to keep it."
                             : "Copy the scripts elsewhere first if you want to keep them.";
        finding.data = {{"scripts", static_cast<std::int64_t>(overwritten.size())}};
    }
    if (!stale.empty()) {
        Finding& finding = add(fileFindings_, Severity::Warning, "stale-scripts");
        finding.source = stale.front();
        finding.message =
            std::to_string(stale.size()) + " " + (stale.size() == 1 ? "script" : "scripts") +
            " of the base name " + quoted(trimmed) +
            " lie in the folder but do not belong to this "
            "session of " +
            count(report_.years, "year", "years") + " of " + count(report_.files, "file", "files") +
            ": " + nameList(stale) + "; they stay as they are and mix with the new results.";
        finding.remedy = "Remove them, or move them to another folder, before lido runs.";
        finding.data = {{"scripts", static_cast<std::int64_t>(stale.size())}};
        for (std::size_t k = 0; k < stale.size() && k < kDataLimit; ++k) {
            finding.data.push_back({"script" + std::to_string(k + 1), stale[k]});
        }
    }
    // Wave-climate files of the base name that the session never reads.
    std::vector<std::string> unused;
    for (const std::string& entry : listing_) {
        // What follows the prefix is three digits and "_lido.out", 3 + 9 = 12 characters, so the
        // length has to match exactly. Names in the set of needed inputs are the ones the session
        // does read.
        if (entry.size() == prefix.size() + 12 && entry.compare(0, prefix.size(), prefix) == 0 &&
            entry.compare(prefix.size() + 3, 9, "_lido.out") == 0 &&
            numberText(std::string_view(entry.data() + prefix.size(), 3)) &&
            needed.count(entry) == 0) {
            unused.push_back(entry);
        }
    }
    // Without a run no wave-climate file is read at all, and the no-runs finding already says so.
    if (!unused.empty() && runs) {
        Finding& finding = add(fileFindings_, Severity::Note, "unused-wave-files");
        finding.source = unused.front();
        finding.message = "The session reads " + std::to_string(report_.files) +
                          (report_.files == 1 ? " file" : " files") + " a year and never reads " +
                          nameList(unused) + ".";
        finding.remedy = "None needed, unless the third answer should be larger.";
    }
}

// Called once, after the dry run, whether it came to its end, failed or was stopped. It first
// makes up for the observer calls that did not come, then adds the findings on the failure and the
// stop, and last those on the answers and the files.
void Inspector::conclude(const driver::Session& session, const std::optional<Unforeseeable>& stop) {
    if (session.failure()) {
        // A run that failed before its start was seen: its wave-climate file.
        if (session.stage() == driver::Stage::WaveClimate) {
            // The run never reached runStarting, so no record exists yet. One is made here and
            // also copied to run_, so that it gives its year and file to the findings drawn below.
            RunRecord run;
            run.year = session.year();
            run.file = session.file();
            // A failure while lido asks for the file's name leaves it unknown.
            const bool asking = session.failure()->name() == "CON";
            run.waveFile = asking ? std::string() : guard_.inputName();
            report_.runs.push_back(run);
            run_ = run;
        }
        const driver::Stage stage = session.stage();
        // The run had started but did not finish, so finishRun did not store these values. The
        // steps are those taken before the failure.
        if (!report_.runs.empty() &&
            (stage == driver::Stage::Script || stage == driver::Stage::TimeLoop ||
             stage == driver::Stage::Vertices)) {
            report_.runs.back().script = guard_.scriptName();
            report_.runs.back().steps = session.model().state.steps;
            report_.runs.back().modelTime =
                static_cast<double>(session.model().state.steps) * report_.runs.back().dt;
        }
        // The values of an input that failed while it was read.
        if (stage == driver::Stage::Coastline) {
            // The coastline was not loaded whole, so coastlineFindings was not called. An extra or
            // odd value among those read so far often explains the failure.
            valueFindings("costa.inp", "costa.inp", costaReads(), 0, 0, coastFindings_);
        } else if (stage == driver::Stage::WaveClimate && !run_.waveFile.empty() &&
                   filesReported_.insert(run_.waveFile).second) {
            // The set is shared with startRun, so a file that was already judged in an earlier
            // year is not judged again.
            valueFindings(run_.waveFile, run_.waveFile, waveReads(session.model().climate.firstRow),
                          run_.year, run_.file, runFindings_);
        }
        failureFinding(session);
    }
    if (stop) {
        // As for a failure, a stop before the first run has no year or file and goes with the
        // findings of the coastline.
        const bool inRun = session.stage() != driver::Stage::Dialogue &&
                           session.stage() != driver::Stage::Coastline;
        Finding& finding =
            add(inRun ? runFindings_ : coastFindings_, Severity::Error, "dry-run-stopped");
        if (inRun) {
            finding.year = session.year();
            finding.file = session.file();
        }
        finding.source = stop->name;
        finding.message = "The check stops at " + quoted(stop->name) + ", " + kindName(stop->kind) +
                          ": lido would " +
                          (stop->input ? "read its input from it" : "write its script into it") +
                          ", waiting for or taking whatever another program does there, so what "
                          "follows cannot be foreseen.";
        finding.remedy = "Put a regular file there.";
    }
    // Drawn in every case, also after a failure: a missing file or a wrong base name is often what
    // made the session fail.
    answerFindings(session);
    fileFindings(session);
    // This order is the order of the report, whatever the order in which the findings were drawn.
    // They are moved, so the lists are of no further use.
    for (auto* list : {&answerFindings_, &fileFindings_, &coastFindings_, &runFindings_}) {
        for (Finding& finding : *list) {
            report_.findings.push_back(std::move(finding));
        }
    }
}

}  // namespace

const char* severityName(Severity severity) {
    // The error case leaves the switch, so the last line serves it and also keeps every path
    // returning a text.
    switch (severity) {
        case Severity::Note:
            return "note";
        case Severity::Warning:
            return "warning";
        case Severity::Error:
            break;
    }
    return "error";
}

int Report::count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

int Report::exitStatus() const {
    // Any one of the three is enough: an error among the findings, a dry run that ended with a
    // status other than 0, or one that was stopped before its end.
    if (count(Severity::Error) > 0 || lidoStatus != 0 || !foreseen) {
        return kExitLidoFails;
    }
    // Notes do not count, so a report with nothing but notes gives the same status as an empty
    // one.
    return count(Severity::Warning) > 0 ? kExitWarnings : kExitClean;
}

// Runs the real session on a watched folder and on streams held in memory, then gathers what it
// printed and what the inspector saw. A failure of lido's comes back as the session's status and
// is described in the report, not thrown to the caller.
Report check(CheckedFolder& folder, std::string_view answers,
             const std::vector<std::string>& lidoArguments, std::string folderName,
             std::string answersSource) {
    Report report;
    report.folder = std::move(folderName);
    report.answersSource = std::move(answersSource);
    GuardedFolder guard(folder);
    io::MemoryStreams streams{std::string(answers)};
    driver::Session session(guard, streams, lidoArguments);
    // Has to come before the run: without the session the guard could not tell a script from an
    // input.
    guard.watch(session);
    // Built before the run so that its listing shows the folder as it was, and both observers are
    // set before the first read. It keeps the view of the answers, whose text has to last until
    // conclude is done.
    Inspector inspector(folder, guard, report, answers, lidoArguments);
    session.setObserver(&inspector);
    session.setReadObserver(&inspector);
    std::optional<Unforeseeable> stop;
    try {
        report.lidoStatus = session.run();
    } catch (const Unforeseeable& unforeseeable) {
        // Copied out of the handler so that conclude can name what stopped the run and of what
        // kind it was.
        stop = unforeseeable;
        report.foreseen = false;
    }
    report.lidoOut = streams.out;
    // Stored before conclude, because failureFinding puts the text into its data.
    report.lidoErr = streams.err;
    report.stage = driver::stageName(session.stage());
    report.runsDone = session.runsDone();
    inspector.conclude(session, stop);
    return report;
}

}  // namespace lido::check
