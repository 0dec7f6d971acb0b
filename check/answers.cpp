// The answers' findings: an empty or long base name, years and files that make no run or do not
// fit their digits, and lido's own arguments.
#include "findings.h"
#include "runtime/text.h"
#include "words.h"

namespace lido::check {

namespace {

// Gives the whole array, trailing blanks and zero bytes included, because an array's size is not
// the length of the text in it. Nothing is copied, so the array has to live as long as the view;
// the calls on temporaries below use the view within the same expression.
template <std::size_t N>
std::string_view view(const std::array<char, N>& text) {
    return {text.data(), text.size()};
}

}  // namespace

// Builds its list from two sources: the report's counts, and the places the read log kept for the
// answers. A session that never got all its answers yields an empty list, since its counts would
// mean nothing. Several findings can come from one session, in the order of the tests.
std::vector<Finding> answerFindings(const driver::Session& session, const Report& report,
                                    const ReadLog& reads,
                                    const std::vector<std::string>& lidoArguments) {
    std::vector<Finding> found;
    if (!report.answered) {
        return found;
    }
    const std::string& source = report.answersSource;
    const FileSeen* answers = reads.seen("CON");
    const auto [line, column] = placeOf(answers, 0);
    const Finding base{.source = source, .line = line, .column = column};
    const std::string_view trimmed = driver::trimmedBase(session.baseName());
    // Two tests for one condition: a first byte of zero is a null answer, and an empty file-system
    // name is one that leaves nothing to open.
    const bool empty =
        session.baseName()[0] == '\0' || records::fileSystemName(view(session.baseName())).empty();
    if (empty) {
        Finding finding = base;
        finding.severity = Severity::Warning;
        finding.kind = "names-from-command-line";
        finding.message =
            "The base name is empty, so lido takes the name of every wave-climate file and "
            "script that composes empty from its command line, one argument each, and then asks "
            "for it (\"UNIT 20? \", \"UNIT 50? \") on standard input; the check does the same "
            "with the arguments after -- and the answers' further lines.";
        finding.remedy =
            "Answer the first question with a base name, unless you mean to name every file "
            "yourself.";
        found.push_back(std::move(finding));
    }
    // The names are cut to 25 characters: "_001_lido.out" after a base of 13 or more.
    if (trimmed.size() + 13 > driver::kNameLength && !records::fileSystemName(trimmed).empty() &&
        trimmed[0] != '\0') {
        // The suffix "_001_lido.out" is 13 characters long, so a base of 12 gives exactly 25 and
        // fits, while a base of 13 gives 26 and loses the last letter.
        Finding finding = base;
        finding.severity = Severity::Warning;
        finding.kind = "names-cut";
        finding.message =
            "The base name " + words::quoted(trimmed) + " has " + std::to_string(trimmed.size()) +
            " characters, and lido cuts its composed names to 25: it reads " +
            words::quoted(
                records::fileSystemName(view(driver::waveFileText(session.baseName(), 1)))) +
            " and writes " +
            words::quoted(
                records::fileSystemName(view(driver::scriptText(session.baseName(), 1, 1)))) +
            ".";
        finding.remedy = "Keep base names to 12 characters.";
        found.push_back(std::move(finding));
    }
    if (report.years <= 0 || report.files <= 0) {
        // Reads of the answers count from 0: the base name, then the years, then the files. With
        // both counts at zero or below, the finding points at the years.
        const auto [countLine, countColumn] = placeOf(answers, report.years <= 0 ? 1 : 2);
        found.push_back({
            .severity = Severity::Warning,
            .kind = "no-runs",
            .source = source,
            .line = countLine,
            .column = countColumn,
            .message = "With " + text::plural(report.years, "year", "years") + " and " +
                       text::plural(report.files, "file", "files") +
                       " a year lido makes no run: it reads costa.inp and ends.",
            .remedy = "Answer the second and third questions with positive numbers.",
        });
    }
    if (report.years > kLargestThreeDigits || report.files > kLargestThreeDigits) {
        // The same choice as for the counts that make no run: with both numbers above 999 the
        // place is that of the years, read 1, and otherwise the one number that is too large.
        const auto [countLine, countColumn] =
            placeOf(answers, report.years > kLargestThreeDigits ? 1 : 2);
        found.push_back({
            .severity = Severity::Warning,
            .kind = "numbers-as-asterisks",
            .source = source,
            .line = countLine,
            .column = countColumn,
            .message = "Years and file numbers above 999 do not fit their three digits: lido names "
                       "them \"***\", so all such runs share one file name and each script "
                       "replaces the one before.",
            .remedy = "Keep the years and the files a year to 999 at most.",
        });
    }
    // The loop stops at the first argument with odd bytes, so several such arguments still give
    // one finding. These have no line or column, as they come from the command line.
    for (const std::string& argument : lidoArguments) {
        if (!printableAscii(argument)) {
            found.push_back({
                .severity = Severity::Warning,
                .kind = "non-ascii",
                .source = "command line",
                .message = "The command-line argument " + words::quoted(argument) +
                           " holds bytes outside printable ASCII, which lido takes as they are "
                           "for a file name.",
                .remedy = "Name files in plain ASCII.",
            });
            break;
        }
    }
    return found;
}

}  // namespace lido::check
