// The JSON form of a check's report (the schema is in docs/lido-check.md).
#include "check/check.h"
#include "runtime/text.h"

namespace lido::check {

namespace {

std::string jsonOptional(const std::optional<double>& value) {
    return value ? text::jsonNumber(*value) : "null";
}

std::string jsonDatum(const Datum& datum) {
    struct Visitor {
        std::string operator()(bool value) const { return value ? "true" : "false"; }
        std::string operator()(std::int64_t value) const { return std::to_string(value); }
        std::string operator()(double value) const { return text::jsonNumber(value); }
        std::string operator()(const std::string& value) const { return text::jsonString(value); }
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
        members_.push_back(indent_ + "  " + text::jsonString(key) + ": " + json);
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
    answers.add("source", text::jsonString(report.answersSource))
        .add("complete", report.answered ? "true" : "false")
        .add("baseName", report.answered ? text::jsonString(report.baseName) : "null")
        .add("years", orNull(report.years, report.answered))
        .add("files", orNull(report.files, report.answered));

    Object lido("  ");
    lido.add("foreseen", report.foreseen ? "true" : "false")
        .add("exitStatus", report.foreseen ? std::to_string(report.lidoStatus) : "null")
        .add("stage", text::jsonString(report.stage))
        .add("runsDone", std::to_string(report.runsDone))
        .add("report", text::jsonString(report.lidoErr))
        .add("stdout", text::jsonString(report.lidoOut));

    std::vector<std::string> runs;
    for (const ForeseenRun& run : report.runs) {
        Object item("    ");
        item.add("year", std::to_string(run.year))
            .add("file", std::to_string(run.file))
            .add("waveFile", text::jsonString(run.waveFile))
            .add("script", run.script.empty() ? "null" : text::jsonString(run.script))
            .add("finished", run.finished ? "true" : "false")
            .add("activeFirst", std::to_string(run.activeFirst))
            .add("activeLast", std::to_string(run.activeLast))
            .add("sourceIndex", std::to_string(run.sourceIndex))
            .add("dx", text::jsonNumber(run.dx))
            .add("dt", text::jsonNumber(run.dt))
            .add("endTime", text::jsonNumber(run.endTime))
            .add("steps", std::to_string(run.steps))
            .add("modelTime", text::jsonNumber(run.modelTime))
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
        item.add("severity", text::jsonString(severityName(finding.severity)))
            .add("kind", text::jsonString(finding.kind))
            .add("year", orNull(finding.year, inRun))
            .add("file", orNull(finding.file, inRun))
            .add("source", finding.source.empty() ? "null" : text::jsonString(finding.source))
            .add("line", orNull(finding.line, finding.line > 0))
            .add("column", orNull(finding.column, finding.column > 0))
            .add("step", orNull(finding.step, finding.step > 0))
            .add("point", orNull(finding.point, finding.point != 0))
            .add("distance", jsonOptional(finding.distance))
            .add("message", text::jsonString(finding.message))
            .add("remedy", text::jsonString(finding.remedy))
            .add("data", data.text());
        findings.push_back(item.text());
    }

    Object summary("  ");
    summary.add("errors", std::to_string(report.count(Severity::Error)))
        .add("warnings", std::to_string(report.count(Severity::Warning)))
        .add("notes", std::to_string(report.count(Severity::Note)));

    Object top("");
    top.add("schema", text::jsonString("lido-check/1"))
        .add("folder", text::jsonString(report.folder))
        .add("answers", answers.text())
        .add("lido", lido.text())
        .add("runs", jsonArray(runs, "  "))
        .add("findings", jsonArray(findings, "  "))
        .add("summary", summary.text())
        .add("exitStatus", std::to_string(report.exitStatus()));
    return top.text() + "\n";
}

}  // namespace lido::check
