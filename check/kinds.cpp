// The kinds of finding, and what the report does with kinds the user accepted.
#include <algorithm>

#include "check/check.h"

namespace lido::check {

// Holds the table of finding kinds and the rules that turn a report's findings into counts and an
// exit status. accept marks findings, and countAccepted and exitStatus read those marks, so accept
// has to run before either is asked. Marking leaves the severity as it was, so count gives the
// same numbers before and after.
const std::vector<KindInfo>& findingKinds() {
    // Built at the first call and kept until the program ends, so the pointers kindInfo returns
    // stay valid.
    static const std::vector<KindInfo> kinds = {
        {"failure", true, ""},
        {"stretch", false, ""},
        {"frozen-points", false, ""},
        {"rows-beyond-coastline", false, ""},
        {"empty-stretch", false, ""},
        {"stability", false, "stability number"},
        {"growth", false, "growth factor a step"},
        {"high-angle", false, "angle (degrees)"},
        {"precision", false, "sand lost or added (m3)"},
        {"no-steps", false, ""},
        {"end-time", false, ""},
        {"odd-even", false, "amplitude"},
        {"point-term", false, ""},
        {"extra-values", false, ""},
        {"decimal-comma", false, ""},
        {"angle-beyond-90", false, ""},
        {"non-ascii", false, ""},
        {"shore-below-limit", false, ""},
        {"depth-not-positive", false, ""},
        {"height-not-positive", false, ""},
        {"asterisks", false, ""},
        {"missing-input", true, ""},
        {"input-not-a-file", true, ""},
        {"dry-run-stopped", true, ""},
        {"folder-not-listed", false, ""},
        {"overwritten-scripts", false, ""},
        {"stale-scripts", false, ""},
        {"unused-wave-files", false, ""},
        {"names-cut", false, ""},
        {"names-from-command-line", false, ""},
        {"no-runs", false, ""},
        {"numbers-as-asterisks", false, ""},
        {"scheme-options", true, ""},
        {"scheme-description", false, ""},
        {"points-without-rows", false, ""},
        {"structure-bypassed", false, "share of the drift passed (%)"},
        {"source-outside-time", false, "time it acts"},
        {"mass-balance", false, "residual (m3)"},
    };
    return kinds;
}

// Names must match exactly. An unknown name gives nullptr, which a caller has to test for.
const KindInfo* kindInfo(std::string_view name) {
    for (const KindInfo& kind : findingKinds()) {
        if (kind.name == name) {
            return &kind;
        }
    }
    return nullptr;
}

void accept(Report& report, std::vector<Acceptance> accepted) {
    for (Finding& finding : report.findings) {
        for (const Acceptance& acceptance : accepted) {
            // An error stays unaccepted even when its kind is listed, so accepting a kind cannot
            // hide a failure.
            if (finding.severity != Severity::Error &&
                std::find(acceptance.kinds.begin(), acceptance.kinds.end(), finding.kind) !=
                    acceptance.kinds.end()) {
                finding.accepted = true;
            }
        }
    }
    // Moved after the loop, which still reads the list.
    report.accepted = std::move(accepted);
}

int Report::count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

int Report::countAccepted() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [&](const Finding& f) { return f.accepted; }));
}

// The gravest outcome wins. An error, a nonzero lido status or an outcome not foreseen gives
// kExitLidoFails; failing that, a single warning not accepted gives kExitProblem. Notes and
// accepted warnings leave kExitSuccess.
int Report::exitStatus() const {
    if (count(Severity::Error) > 0 || lidoStatus != 0 || !foreseen) {
        return kExitLidoFails;
    }
    return std::any_of(
               findings.begin(), findings.end(),
               [](const Finding& f) { return f.severity == Severity::Warning && !f.accepted; })
               ? kExitProblem
               : kExitSuccess;
}

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Note:
            return "note";
        case Severity::Warning:
            return "warning";
        case Severity::Error:
            break;
    }
    // Error leaves the switch to end here, so every path returns a text.
    return "error";
}

}  // namespace lido::check
