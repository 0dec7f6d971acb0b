// The readable form of a check's report.

#include "check/check.h"
#include "runtime/text.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;
using words::quoted;

// "costa.inp:12:3, year 1, file 2, step 4, point 20 (x = 190)".
std::string placeOf(const Finding& finding) {
    std::vector<std::string> parts;
    if (!finding.source.empty()) {
        std::string part = words::shown(finding.source);
        if (finding.line > 0) {
            part += ":" + std::to_string(finding.line);
            if (finding.column > 0) {
                part += ":" + std::to_string(finding.column);
            }
        }
        parts.push_back(part);
    }
    if (finding.year != 0 || finding.file != 0) {
        parts.push_back("year " + std::to_string(finding.year) + ", file " +
                        std::to_string(finding.file));
    }
    if (finding.step > 0) {
        parts.push_back("step " + std::to_string(finding.step));
    }
    if (finding.point != 0) {
        parts.push_back("point " + std::to_string(finding.point) +
                        (finding.distance ? " (x = " + number(*finding.distance) + ")" : ""));
    }
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += (k == 0 ? "" : ", ") + parts[k];
    }
    return out.empty() ? "the session" : out;
}

// A report's lines without their CR LF, indented.
std::string indentedLines(const std::string& bytes, const std::string& indent) {
    std::string out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out += indent + words::shown(line) + "\n";
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string textReport(const Report& report) {
    std::string out = "lido-check: ";
    if (report.answered) {
        const long long runs = report.years > 0 && report.files > 0
                                   ? static_cast<long long>(report.years) * report.files
                                   : 0;
        out += "base name " + quoted(words::shown(report.baseName)) + ", " +
               text::plural(report.years, "year", "years") + " of " +
               text::plural(report.files, "file", "files") + " (" +
               text::plural(runs, "run", "runs") + "), in folder " +
               quoted(words::shown(report.folder)) + "\n";
    } else {
        out += "the answers do not get through lido's three questions, in folder " +
               quoted(words::shown(report.folder)) + "\n";
    }
    if (!report.foreseen) {
        out += "Foreseen: the check had to stop after " +
               text::plural(report.runsDone, "script", "scripts") +
               ", where lido would read or write what another program does (see the error).\n";
    } else if (report.lidoStatus == 0) {
        out += "Foreseen: lido ends normally, with exit status 0, after writing " +
               text::plural(report.runsDone, "script", "scripts") + ".\n";
    } else {
        out += "Foreseen: lido ends with exit status 1 " +
               (report.runsDone == 0
                    ? std::string("before it completes any script")
                    : "after writing " + text::plural(report.runsDone, "script", "scripts")) +
               ", reporting:\n" + indentedLines(report.lidoErr, "    ");
    }
    out += "Found: " + text::plural(report.count(Severity::Error), "error", "errors") + ", " +
           text::plural(report.count(Severity::Warning), "warning", "warnings") + ", " +
           text::plural(report.count(Severity::Note), "note", "notes") + ".\n";

    // The findings before the first run, then run by run, each run under its heading.
    bool sessionHeading = false;
    std::size_t nextRun = 0;
    auto runHeading = [&](const ForeseenRun& run) {
        out += "\n== Year " + std::to_string(run.year) + ", file " + std::to_string(run.file) +
               (run.waveFile.empty() ? std::string(": reads a file whose name lido asks for")
                                     : ": reads " + quoted(words::shown(run.waveFile)));
        if (!run.script.empty()) {
            out += ", writes " + quoted(words::shown(run.script));
        }
        if (run.steps > 0) {
            out += "; " + text::plural(run.steps, "step", "steps") + " of dt " + number(run.dt) +
                   ", model time " + number(run.modelTime);
        }
        out += run.finished ? "\n" : "; does not finish\n";
    };
    for (const Finding& finding : report.findings) {
        if (finding.year == 0 && finding.file == 0) {
            if (!sessionHeading) {
                out += "\n== Before the first run\n";
                sessionHeading = true;
            }
        } else {
            // Each run is one year and file; its heading comes before its first finding, after
            // the headings of the runs before it.
            std::size_t run = nextRun;
            while (run < report.runs.size() && (report.runs[run].year != finding.year ||
                                                report.runs[run].file != finding.file)) {
                ++run;
            }
            for (; run < report.runs.size() && nextRun <= run; ++nextRun) {
                runHeading(report.runs[nextRun]);
            }
        }
        out += "\n" + std::string(severityName(finding.severity)) + " [" + finding.kind + "] " +
               placeOf(finding) + "\n  " + words::shown(finding.message) +
               "\n  What to do: " + words::shown(finding.remedy) + "\n";
    }
    while (nextRun < report.runs.size()) {
        runHeading(report.runs[nextRun]);
        ++nextRun;
    }
    return out;
}

}  // namespace lido::check
