// The two forms of a check's report: readable text grouped by run, and JSON.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "check/check.h"
#include "text.h"

namespace lido::check {

namespace {

using text::number;
using text::quoted;

// "costa.inp:12:3, year 1, file 2, step 4, point 20 (x = 190)".
std::string placeOf(const Finding& finding) {
    std::vector<std::string> parts;
    if (!finding.source.empty()) {
        std::string part = text::shown(finding.source);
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
            out += indent + text::shown(line) + "\n";
        }
        start = end + 1;
    }
    return out;
}

std::string plural(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string textReport(const Report& report) {
    std::string out = "lido-check: ";
    if (report.answered) {
        const long long runs = report.years > 0 && report.files > 0
                                   ? static_cast<long long>(report.years) * report.files
                                   : 0;
        out += "base name " + quoted(text::shown(report.baseName)) + ", " +
               plural(report.years, "year", "years") + " of " +
               plural(report.files, "file", "files") + " (" + plural(runs, "run", "runs") +
               "), in folder " + quoted(text::shown(report.folder)) + "\n";
    } else {
        out += "the answers do not get through lido's three questions, in folder " +
               quoted(text::shown(report.folder)) + "\n";
    }
    if (!report.foreseen) {
        out += "Foreseen: the check had to stop after " +
               plural(report.runsDone, "script", "scripts") +
               ", where lido would read or write what another program does (see the error).\n";
    } else if (report.lidoStatus == 0) {
        out += "Foreseen: lido ends normally, with exit status 0, after writing " +
               plural(report.runsDone, "script", "scripts") + ".\n";
    } else {
        out += "Foreseen: lido ends with exit status 1 " +
               (report.runsDone == 0
                    ? std::string("before it completes any script")
                    : "after writing " + plural(report.runsDone, "script", "scripts")) +
               ", reporting:\n" + indentedLines(report.lidoErr, "    ");
    }
    out += "Found: " + plural(report.count(Severity::Error), "error", "errors") + ", " +
           plural(report.count(Severity::Warning), "warning", "warnings") + ", " +
           plural(report.count(Severity::Note), "note", "notes") + ".\n";

    // The findings before the first run, then run by run, each run under its heading.
    bool sessionHeading = false;
    std::size_t nextRun = 0;
    auto runHeading = [&](const RunRecord& run) {
        out += "\n== Year " + std::to_string(run.year) + ", file " + std::to_string(run.file) +
               (run.waveFile.empty() ? std::string(": reads a file whose name lido asks for")
                                     : ": reads " + quoted(text::shown(run.waveFile)));
        if (!run.script.empty()) {
            out += ", writes " + quoted(text::shown(run.script));
        }
        if (run.steps > 0) {
            out += "; " + plural(run.steps, "step", "steps") + " of dt " + number(run.dt) +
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
               placeOf(finding) + "\n  " + text::shown(finding.message) +
               "\n  What to do: " + text::shown(finding.remedy) + "\n";
    }
    while (nextRun < report.runs.size()) {
        runHeading(report.runs[nextRun]);
        ++nextRun;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------------------------

namespace {

// A JSON string of any bytes, in plain ASCII: bytes outside printable ASCII are written as
// \u00XX, the byte's value (so a byte-order mark reads "\u00ef\u00bb\u00bf").
std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte >= 0x20 && byte < 0x7F) {
                    out.push_back(c);
                } else {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
                    out += escape;
                }
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same double; JSON has no infinities or NaN.
std::string jsonNumber(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char out[64];
    const auto result = std::to_chars(out, out + sizeof out, value);
    return std::string(out, result.ptr);
}

std::string jsonOptional(const std::optional<double>& value) {
    return value ? jsonNumber(*value) : "null";
}

std::string jsonDatum(const Datum& datum) {
    struct Visitor {
        std::string operator()(bool value) const { return value ? "true" : "false"; }
        std::string operator()(std::int64_t value) const { return std::to_string(value); }
        std::string operator()(double value) const { return jsonNumber(value); }
        std::string operator()(const std::string& value) const { return jsonString(value); }
        std::string operator()(const std::vector<std::int64_t>& values) const {
            std::string out = "[";
            for (std::size_t k = 0; k < values.size(); ++k) {
                out += (k == 0 ? "" : ",") + std::to_string(values[k]);
            }
            return out + "]";
        }
    };
    return std::visit(Visitor{}, datum);
}

// Members of an object, one per line at the given indent.
class Object {
  public:
    explicit Object(std::string indent) : indent_(std::move(indent)) {}
    Object& add(const std::string& key, const std::string& json) {
        members_.push_back(indent_ + "  " + jsonString(key) + ": " + json);
        return *this;
    }
    std::string text() const {
        if (members_.empty()) {
            return "{}";
        }
        std::string out = "{\n";
        for (std::size_t k = 0; k < members_.size(); ++k) {
            out += members_[k] + (k + 1 < members_.size() ? ",\n" : "\n");
        }
        return out + indent_ + "}";
    }

  private:
    std::string indent_;
    std::vector<std::string> members_;
};

std::string jsonArray(const std::vector<std::string>& items, const std::string& indent) {
    if (items.empty()) {
        return "[]";
    }
    std::string out = "[\n";
    for (std::size_t k = 0; k < items.size(); ++k) {
        out += indent + "  " + items[k] + (k + 1 < items.size() ? ",\n" : "\n");
    }
    return out + indent + "]";
}

std::string orNull(std::int64_t value, bool present) {
    return present ? std::to_string(value) : "null";
}

}  // namespace

std::string jsonReport(const Report& report) {
    Object answers("  ");
    answers.add("source", jsonString(report.answersSource))
        .add("complete", report.answered ? "true" : "false")
        .add("baseName", report.answered ? jsonString(report.baseName) : "null")
        .add("years", orNull(report.years, report.answered))
        .add("files", orNull(report.files, report.answered));

    Object lido("  ");
    lido.add("foreseen", report.foreseen ? "true" : "false")
        .add("exitStatus", report.foreseen ? std::to_string(report.lidoStatus) : "null")
        .add("stage", jsonString(report.stage))
        .add("runsDone", std::to_string(report.runsDone))
        .add("report", jsonString(report.lidoErr))
        .add("stdout", jsonString(report.lidoOut));

    std::vector<std::string> runs;
    for (const RunRecord& run : report.runs) {
        Object item("    ");
        item.add("year", std::to_string(run.year))
            .add("file", std::to_string(run.file))
            .add("waveFile", jsonString(run.waveFile))
            .add("script", run.script.empty() ? "null" : jsonString(run.script))
            .add("finished", run.finished ? "true" : "false")
            .add("activeFirst", std::to_string(run.activeFirst))
            .add("activeLast", std::to_string(run.activeLast))
            .add("sourceIndex", std::to_string(run.sourceIndex))
            .add("dx", jsonNumber(run.dx))
            .add("dt", jsonNumber(run.dt))
            .add("endTime", jsonNumber(run.endTime))
            .add("steps", std::to_string(run.steps))
            .add("modelTime", jsonNumber(run.modelTime))
            .add("stabilityNumber", jsonOptional(run.stabilityNumber))
            .add("largestStableDt", jsonOptional(run.largestStableDt))
            .add("oddEvenAtStart", jsonOptional(run.oddEvenAtStart))
            .add("oddEven", jsonOptional(run.oddEven))
            .add("oddEvenScript", jsonOptional(run.oddEvenScript));
        runs.push_back(item.text());
    }

    std::vector<std::string> findings;
    for (const Finding& finding : report.findings) {
        const bool inRun = finding.year != 0 || finding.file != 0;
        Object data("      ");
        for (const Field& field : finding.data) {
            data.add(field.key, jsonDatum(field.value));
        }
        Object item("    ");
        item.add("severity", jsonString(severityName(finding.severity)))
            .add("kind", jsonString(finding.kind))
            .add("year", orNull(finding.year, inRun))
            .add("file", orNull(finding.file, inRun))
            .add("source", finding.source.empty() ? "null" : jsonString(finding.source))
            .add("line", orNull(finding.line, finding.line > 0))
            .add("column", orNull(finding.column, finding.column > 0))
            .add("step", orNull(finding.step, finding.step > 0))
            .add("point", orNull(finding.point, finding.point != 0))
            .add("distance", jsonOptional(finding.distance))
            .add("message", jsonString(finding.message))
            .add("remedy", jsonString(finding.remedy))
            .add("data", data.text());
        findings.push_back(item.text());
    }

    Object summary("  ");
    summary.add("errors", std::to_string(report.count(Severity::Error)))
        .add("warnings", std::to_string(report.count(Severity::Warning)))
        .add("notes", std::to_string(report.count(Severity::Note)));

    Object top("");
    top.add("schema", jsonString("lido-check/1"))
        .add("folder", jsonString(report.folder))
        .add("answers", answers.text())
        .add("lido", lido.text())
        .add("runs", jsonArray(runs, "  "))
        .add("findings", jsonArray(findings, "  "))
        .add("summary", summary.text())
        .add("exitStatus", std::to_string(report.exitStatus()));
    return top.text() + "\n";
}

}  // namespace lido::check
