// Reading a check's report in tests: the first finding of a kind, and a value of its data.
#pragma once

#include <string>

#include "check/check.h"

namespace lido::testing {

inline const check::Finding* findingOf(const check::Report& report, const std::string& kind) {
    for (const check::Finding& finding : report.findings) {
        if (finding.kind == kind) {
            return &finding;
        }
    }
    return nullptr;
}

inline const check::Datum* datum(const check::Finding& finding, const std::string& key) {
    for (const check::Field& field : finding.data) {
        if (field.key == key) {
            return &field.value;
        }
    }
    return nullptr;
}

}  // namespace lido::testing
