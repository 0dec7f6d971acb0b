/*
 * Turns one block of fuzz bytes into a session: the answers, the files of a folder and the lists
 * of "@" lines. parseScenario cuts the input at the section marks, and folderOf builds the
 * in-memory folder from the sections it kept. admissible estimates the work beforehand by reading
 * the answers and each file's header with the records reader, so that a target can pass over
 * inputs that would run too long. The functions share no state beyond the Scenario handed from one
 * to the next.
 */
#include "scenario_input.h"

#include <algorithm>

#include "model/model.h"
#include "records/reader.h"
#include "runtime/errors.h"

namespace lido::fuzz {

namespace {

// Bounds years times files, negative answers counting as 0; a product of exactly 20 is admitted.
constexpr int kMaxRuns = 20;
constexpr long kMaxSteps = 10000;       // clock values of one run
constexpr long kMaxTotalSteps = 20000;  // over all runs
constexpr long kMaxYears = 100000;      // iterations of the outer loop
constexpr std::size_t kMaxSections = 16;

// A final newline adds no empty line, but an inner one counts: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        // Without a further newline, find gives npos and min turns it into the size, so the last
        // line is kept and the loop ends.
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        lines.push_back(bytes.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

bool safeName(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Where the next section starts: "%%" at the start of a line, at or after `from`.
std::size_t nextSection(std::string_view input, std::size_t from) {
    for (std::size_t at = input.find("%%", from); at != std::string_view::npos;
         at = input.find("%%", at + 1)) {
        if (at == 0 || input[at - 1] == '\n') {
            return at;
        }
    }
    return input.size();
}

// The dialogue's three reads, as the program makes them; false when they do not all complete.
bool dialogueAnswers(const std::string& answers, std::int32_t& years, std::int32_t& files) {
    // The name is read only to move the source on to the two numbers.
    char name[16] = {};
    records::InputSource source(answers, "CON");
    try {
        records::read(source, {records::Destination::text(name)});
        records::read(source, {records::Destination::integer(years)});
        records::read(source, {records::Destination::integer(files)});
    } catch (const RunTimeError&) {
        return false;
    }
    return true;
}

// The number of clock values a run of this wave-climate file steps through, or -1 when its
// header does not read; 0 when the program refuses the file's clock.
long stepsOf(const std::string& bytes) {
    std::int32_t firstRow = 0, rowCount = 0;
    float dx = 0, pointTerm = 0, pointTermPos = 0, spare = 0, dt = 0, endTime = 0;
    records::InputSource source(bytes, "wave");
    try {
        using records::Destination;
        records::read(source, {Destination::integer(firstRow)});
        records::read(source, {Destination::integer(rowCount)});
        // One read for each value, because every header value stands in a record of its own; only
        // dt and endTime are used afterwards.
        for (float* value : {&dx, &pointTerm, &pointTermPos, &spare, &dt, &endTime}) {
            records::read(source, {Destination::real(*value)});
        }
    } catch (const RunTimeError&) {
        return -1;
    }
    return static_cast<long>(model::stepCount(dt, endTime).value_or(0));
}

}  // namespace

Scenario parseScenario(std::string_view input) {
    Scenario scenario;
    std::size_t start = nextSection(input, 0);
    scenario.answers = std::string(input.substr(0, start));
    while (start < input.size() && scenario.sections.size() < kMaxSections) {
        const std::size_t lineEnd = std::min(input.find('\n', start), input.size());
        std::string name(input.substr(start + 2, lineEnd - start - 2));
        // A header that ends the input without a newline would put the body at size + 1, where
        // substr throws.
        const std::size_t bodyStart = std::min(lineEnd + 1, input.size());
        // Moved on before the "continue"s below, so that each pass makes progress.
        start = nextSection(input, bodyStart);
        Section section{Section::Kind::File, name,
                        std::string(input.substr(bodyStart, start - bodyStart))};
        if (name == "@args") {
            scenario.args = linesOf(section.bytes);
            continue;
        }
        if (!name.empty() && name.front() == '@') {
            scenario.options[name.substr(1)] = linesOf(section.bytes);
            continue;
        }
        // The trailing "/" is tested first, so "!a/" is a folder named "!a".
        if (!name.empty() && name.back() == '/') {
            section.kind = Section::Kind::Folder;
            section.name.pop_back();
        } else if (!name.empty() && name.front() == '!') {
            section.kind = Section::Kind::ReadOnlyFile;
            section.name.erase(0, 1);
        }
        // Checked once the marks are off: "/" leaves an empty name and "a/b/" leaves "a/b", and
        // both are dropped without counting towards kMaxSections.
        if (safeName(section.name)) {
            scenario.sections.push_back(std::move(section));
        }
    }
    return scenario;
}

bool admissible(const std::string& answers, const Scenario& scenario) {
    std::int32_t years = 0, files = 0;
    if (!dialogueAnswers(answers, years, files)) {
        return true;  // the program stops at the same read
    }
    // Needs its own test, since with 0 files the product below is 0 however many years there are.
    if (years > kMaxYears) {
        return false;
    }
    const long runs = static_cast<long>(std::max(years, 0)) * std::max(files, 0);
    if (runs > kMaxRuns) {
        return false;
    }
    long longest = 0;
    for (const Section& section : scenario.sections) {
        // Every file is measured as if it were a wave file, whatever its name; an unreadable
        // header gives -1 and leaves the maximum alone.
        if (section.kind != Section::Kind::Folder) {
            const long steps = stepsOf(section.bytes);
            if (steps > kMaxSteps) {
                return false;
            }
            longest = std::max(longest, steps);
        }
    }
    // Takes each run to be as long as the longest: 2 runs of 10000 steps pass, 3 of 7000 do not.
    return runs * longest <= kMaxTotalSteps;
}

io::MemoryFolder folderOf(const Scenario& scenario) {
    io::MemoryFolder folder;
    for (const Section& section : scenario.sections) {
        if (folder.entries.count(section.name) != 0) {
            continue;
        }
        if (section.kind == Section::Kind::Folder) {
            folder.addFolder(section.name);
        } else {
            folder.addFile(section.name, section.bytes);
            folder.entries[section.name].writable = section.kind != Section::Kind::ReadOnlyFile;
        }
    }
    return folder;
}

}  // namespace lido::fuzz
