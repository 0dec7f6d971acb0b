// The run-time error an action raises, for tests of the program's failures.
#pragma once

#include <string>

#include "runtime/errors.h"

namespace lido::testing {

struct Failure {
    int number = 0;  // 0: the action raised no run-time error
    std::string message;
    std::string report;
};

template <typename Action>
Failure failureOf(Action&& action) {
    try {
        action();
    } catch (const RunTimeError& error) {
        return {error.number(), std::string(error.message()), error.report()};
    }
    return {};
}

}  // namespace lido::testing
