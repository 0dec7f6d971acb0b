// The JSON form of a check's report (the schema is in docs/lido-check.md).
#include <algorithm>

#include "check/check.h"
#include "runtime/text.h"

namespace lido::check {

namespace {

// Turns a finished Report into JSON text without changing it. The small helpers render one value,
// Object and jsonArray lay rendered values out over lines, and a function for each larger section
// builds on both. jsonReport puts the sections together and is what the rest of the program calls.
// What is handed to Object::add or jsonArray must be JSON already: plain strings go through
// text::jsonString first, and absent values become the word null. Nested parts are rendered in
// full before their parent takes them in.
std::string jsonOptional(const std::optional<double>& value) {
    return value ? text::jsonNumber(*value) : "null";
}

// std::visit picks the overload for the type the datum holds. A type added to Datum needs its own
// overload here, because an implicit conversion could otherwise choose a wrong one: a const char*
// would go to bool and come out as true.
std::string jsonDatum(const Datum& datum) {
    struct Visitor {
        std::string operator()(bool value) const { return value ? "true" : "false"; }
        std::string operator()(std::int64_t value) const { return std::to_string(value); }
        std::string operator()(double value) const { return text::jsonNumber(value); }
        std::string operator()(const std::string& value) const { return text::jsonString(value); }
        std::string operator()(const std::vector<std::int64_t>& values) const {
            std::string out = "[";
            // The comma goes before each number but the first, so {3, 5} gives [3,5] and an empty
            // list gives [].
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
    // The indent is where the closing brace will stand; members go two spaces further in. It
    // changes the layout and not the meaning of the JSON.
    explicit Object(std::string indent) : indent_(std::move(indent)) {}
    // The key is quoted here, but the value is written as it comes. Members keep the order of the
    // calls, and a key added twice would appear twice, as nothing looks for duplicates. Returning
    // the object lets calls be chained.
    Object& add(const std::string& key, const std::string& json) {
        members_.push_back(indent_ + "  " + text::jsonString(key) + ": " + json);
        return *this;
    }
    // The opening brace has no indent, because it follows a key on the same line or is placed by
    // jsonArray. An object without members takes the short form {} instead of an empty block.
    std::string text() const {
        if (members_.empty()) {
            return "{}";
        }
        std::string out = "{\n";
        for (std::size_t k = 0; k < members_.size(); ++k) {
            // JSON allows no comma after the last member, so the last one gets just a line break.
            out += members_[k] + (k + 1 < members_.size() ? ",\n" : "\n");
        }
        return out + indent_ + "}";
    }

  private:
    std::string indent_;
    std::vector<std::string> members_;
};

// Lays items out as Object does its members, two spaces inside the given indent. Items that are
// objects need that deeper indent themselves for their closing braces to line up: the findings use
// two spaces for the array and four for each object.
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

// The caller decides what counts as present, because the fields mark absence differently: years
// and files go by the whole finding or report, lines and steps by being above 0.
std::string orNull(std::int64_t value, bool present) {
    return present ? std::to_string(value) : "null";
}

// Joins pieces that are JSON already into one line, without brackets, which the callers add. An
// empty list gives an empty text, so the caller's result is then [].
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k) {
        out += (k == 0 ? "" : ",") + items[k];
    }
    return out;
}

// By kind, in the order the kinds first appear: the count by severity, the runs, the largest
// measure and where, and whether the kind was accepted.
std::string kindsJson(const Report& report) {
    // The kinds are gathered first, so that the second pass can total each one on its own while
    // the output keeps the order of first appearance.
    std::vector<std::string> order;
    for (const Finding& finding : report.findings) {
        if (std::find(order.begin(), order.end(), finding.kind) == order.end()) {
            order.push_back(finding.kind);
        }
    }
    std::vector<std::string> items;
    for (const std::string& kind : order) {
        int errors = 0, warnings = 0, notes = 0;
        // Starts true and is cleared by the first finding not accepted. Each kind here came from a
        // finding, so it cannot stay true for want of findings. One accepted warning and one error
        // of the same kind give false.
        bool accepted = true;
        std::vector<std::string> runs;
        const Finding* worst = nullptr;
        for (const Finding& finding : report.findings) {
            if (finding.kind != kind) {
                continue;
            }
            (finding.severity == Severity::Error     ? errors
             : finding.severity == Severity::Warning ? warnings
                                                     : notes) += 1;
            accepted = accepted && finding.accepted;
            // A finding with both year and file at 0 belongs to no run and adds no pair. Two
            // findings in the same run add its pair twice.
            if (finding.year != 0 || finding.file != 0) {
                runs.push_back("[" + std::to_string(finding.year) + "," +
                               std::to_string(finding.file) + "]");
            }
            // Findings without a measure are passed over. The comparison is strict, so of equal
            // measures the first finding is kept, and largestAt names its run. With measures 2, 5
            // and 5 the second finding is the one reported.
            if (finding.measure && (worst == nullptr || *finding.measure > *worst->measure)) {
                worst = &finding;
            }
        }
        Object item("      ");
        item.add("kind", text::jsonString(kind))
            .add("errors", std::to_string(errors))
            .add("warnings", std::to_string(warnings))
            .add("notes", std::to_string(notes))
            .add("runs", "[" + joined(runs) + "]")
            .add("largest", worst == nullptr ? "null" : text::jsonNumber(*worst->measure))
            .add("largestAt",
                 worst == nullptr || (worst->year == 0 && worst->file == 0)
                     ? "null"
                     : "[" + std::to_string(worst->year) + "," + std::to_string(worst->file) + "]")
            .add("accepted", accepted ? "true" : "false");
        items.push_back(item.text());
    }
    // Four spaces, because this array is a member of the summary object, whose own indent is two.
    return jsonArray(items, "    ");
}

// Every key is written for every run, with null where a value was not measured, so a reader need
// not test whether a key exists. An empty script name also becomes null.
std::string runJson(const ForeseenRun& run) {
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
        .add("stabilityStep", std::to_string(run.stabilityStep))
        .add("largestStableDt", jsonOptional(run.largestStableDt))
        .add("stretchLimit", jsonOptional(run.stretchLimit))
        .add("safeDt", jsonOptional(run.safeDt))
        .add("roundingVolume", jsonOptional(run.roundingVolume))
        .add("volumeMoved", jsonOptional(run.volumeMoved))
        .add("oddEvenAtStart", jsonOptional(run.oddEvenAtStart))
        .add("oddEven", jsonOptional(run.oddEven))
        .add("oddEvenScript", jsonOptional(run.oddEvenScript))
        .add("subSteps", run.subSteps ? std::to_string(*run.subSteps) : "null")
        .add("largestSubSteps", run.largestSubSteps ? std::to_string(*run.largestSubSteps) : "null")
        .add("pointsWithoutRows",
             run.pointsWithoutRows ? std::to_string(*run.pointsWithoutRows) : "null");
    // The residual is worked out by the budget when the report is written; the other five figures
    // are copied from its fields.
    if (run.budget) {
        const model::Budget& b = *run.budget;
        Object budget("      ");
        budget.add("lowEnd", text::jsonNumber(b.lowEnd))
            .add("highEnd", text::jsonNumber(b.highEnd))
            .add("added", text::jsonNumber(b.added))
            .add("removed", text::jsonNumber(b.removed))
            .add("stored", text::jsonNumber(b.stored))
            .add("residual", text::jsonNumber(b.residual()));
        item.add("budget", budget.text());
    } else {
        item.add("budget", "null");
    }
    return item.text();
}

// The rate is written for an end of kind Rate alone. For the other kinds the field may still hold
// a number, which would mislead a reader, so null stands there.
std::string endJson(const model::EndCondition& end) {
    Object item("        ");
    item.add("kind", text::jsonString(model::endName(end.kind)))
        .add("rate", end.kind == model::EndKind::Rate ? text::jsonNumber(end.rate) : "null");
    return item.text();
}

// The scheme checked: its name, the description it was read from, and the face-centred
// scheme's options under the names <base>_scheme.json gives them.
std::string schemeJson(const SchemeChoice& scheme) {
    Object item("  ");
    item.add("name", text::jsonString(model::schemeName(scheme.options.kind)))
        .add("from",
             scheme.descriptionName.empty() ? "null" : text::jsonString(scheme.descriptionName));
    // The classic scheme has no options to show, so it returns here and whatever faceCentred holds
    // is left out.
    if (scheme.options.kind == model::SchemeKind::Classic) {
        item.add("options", "null");
        return item.text();
    }
    const model::FaceCentredOptions& o = scheme.options.faceCentred;
    const model::TransportLaw& law = o.law;
    // A bound of 0 means that none was given, and each bound is tested by itself: first 12 with
    // last 0 gives 12 and null.
    Object stretch("      ");
    stretch.add("first", o.first != 0 ? std::to_string(o.first) : "null")
        .add("last", o.last != 0 ? std::to_string(o.last) : "null");
    Object lawItem("      ");
    lawItem.add("name", text::jsonString(model::lawName(law.kind)))
        .add("coefficient", text::jsonNumber(law.coefficient))
        .add("breakerIndex", text::jsonNumber(law.breakerIndex))
        .add("waterDensity", text::jsonNumber(law.waterDensity))
        .add("sandDensity", text::jsonNumber(law.sandDensity))
        .add("porosity", text::jsonNumber(law.porosity))
        .add("gravity", text::jsonNumber(law.gravity));
    // Both lists are rendered before the options object that holds them. An empty list appears as
    // [] and not as null.
    std::vector<std::string> structures, sources;
    for (const model::Structure& s : o.structures) {
        Object structure("        ");
        structure.add("kind", text::jsonString(model::structureName(s.kind)))
            .add("face", std::to_string(s.face))
            .add("bypass", jsonOptional(s.bypass))
            .add("length", jsonOptional(s.length))
            .add("permeability", text::jsonNumber(s.permeability));
        structures.push_back(structure.text());
    }
    for (const model::Source& s : o.sources) {
        Object source("        ");
        source.add("name", text::jsonString(s.name))
            .add("first", std::to_string(s.first))
            .add("last", std::to_string(s.last))
            .add("rate", text::jsonNumber(s.rate))
            .add("start", text::jsonNumber(s.start))
            .add("end", text::jsonNumber(s.end));
        sources.push_back(source.text());
    }
    Object options("    ");
    options.add("stretch", stretch.text())
        .add("lowEnd", endJson(o.low))
        .add("highEnd", endJson(o.high))
        .add("law", lawItem.text())
        .add("profileShape", text::jsonNumber(o.profileShape))
        .add("structures", jsonArray(structures, "      "))
        .add("sources", jsonArray(sources, "      "));
    item.add("options", options.text());
    return item.text();
}

std::string findingJson(const Finding& finding) {
    // Year and file are written together or not at all. If one of them is 0 and the other is not,
    // the finding still belongs to a run and the 0 is written as a number.
    const bool inRun = finding.year != 0 || finding.file != 0;
    Object data("      ");
    // The extra fields keep their order in the finding; without any, data is written as {}.
    for (const Field& field : finding.data) {
        data.add(field.key, jsonDatum(field.value));
    }
    Object item("    ");
    // Line, column and step must be above 0 to be written, while point is dropped just when it is
    // exactly 0. An empty source becomes null, but an empty message or remedy stays an empty
    // string.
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
        .add("measure", jsonOptional(finding.measure))
        .add("accepted", finding.accepted ? "true" : "false")
        .add("data", data.text());
    return item.text();
}

}  // namespace

std::string jsonReport(const Report& report) {
    Object answers("  ");
    // Until the answers are complete, the base name and the two counts carry no meaning, so they
    // are written as null and not as an empty name or 0.
    answers.add("source", text::jsonString(report.answersSource))
        .add("complete", report.answered ? "true" : "false")
        .add("baseName", report.answered ? text::jsonString(report.baseName) : "null")
        .add("years", orNull(report.years, report.answered))
        .add("files", orNull(report.files, report.answered));

    // Without a foreseen outcome the exit status is null, so that a leftover 0 is not read as
    // success. The stage, the runs done and both output texts are written in either case.
    Object lido("  ");
    lido.add("foreseen", report.foreseen ? "true" : "false")
        .add("exitStatus", report.foreseen ? std::to_string(report.lidoStatus) : "null")
        .add("stage", text::jsonString(report.stage))
        .add("runsDone", std::to_string(report.runsDone))
        .add("report", text::jsonString(report.lidoErr))
        .add("stdout", text::jsonString(report.lidoOut));

    std::vector<std::string> runs;
    for (const ForeseenRun& run : report.runs) {
        runs.push_back(runJson(run));
    }

    std::vector<std::string> findings;
    for (const Finding& finding : report.findings) {
        findings.push_back(findingJson(finding));
    }

    // These counts overlap: accepting a finding leaves its severity alone, so an accepted warning
    // counts under warnings and under accepted.
    Object summary("  ");
    summary.add("errors", std::to_string(report.count(Severity::Error)))
        .add("warnings", std::to_string(report.count(Severity::Warning)))
        .add("notes", std::to_string(report.count(Severity::Note)))
        .add("accepted", std::to_string(report.countAccepted()))
        .add("kinds", kindsJson(report));

    // Lists the acceptances as the report holds them, including any that matched no finding.
    std::vector<std::string> accepted;
    for (const Acceptance& acceptance : report.accepted) {
        std::vector<std::string> kinds;
        for (const std::string& kind : acceptance.kinds) {
            // Quoted here because joined puts its pieces together unchanged.
            kinds.push_back(text::jsonString(kind));
        }
        Object item("    ");
        item.add("kinds", "[" + joined(kinds) + "]")
            .add("reason", text::jsonString(acceptance.reason));
        accepted.push_back(item.text());
    }

    // The empty indent sets the outermost braces at the start of the line.
    Object top("");
    top.add("schema", text::jsonString("lido-check/1"))
        .add("folder", text::jsonString(report.folder))
        .add("answers", answers.text())
        .add("scheme", schemeJson(report.scheme))
        .add("accepted", jsonArray(accepted, "  "))
        .add("lido", lido.text())
        .add("runs", jsonArray(runs, "  "))
        .add("findings", jsonArray(findings, "  "))
        .add("summary", summary.text())
        .add("exitStatus", std::to_string(report.exitStatus()));
    return top.text() + "\n";
}

}  // namespace lido::check
