// The `scheme=` argument of the module's functions, on the C++ side. lido._scheme.scheme_values()
// checks what the user gives (a name, a lido.Scheme, a mapping) and reduces it to plain values
// (None for the classic scheme); schemeOptions() makes model::SchemeOptions of those and checks
// their values. Any binding that takes `scheme=` (the sessions', the checks') does the same:
// scheme_values in Python, schemeOptions here, and raiseOptionError for a model::OptionError
// that a session throws once it has read the coast. Compile this file's .cpp into the extension.
#pragma once

#include <pybind11/pybind11.h>

#include "model/scheme.h"

namespace lido::scenario {

// The options of lido._scheme.scheme_values()'s result, checked with model::checkOptions (a
// structures or sources file read with lido-run's readers). Raises lido.SchemeOptionError
// (through pybind11::error_already_set) for a wrong value.
model::SchemeOptions schemeOptions(const pybind11::handle& values);

// Raises lido.SchemeOptionError (a ValueError) naming the option as Python names it
// ("low_end" for "low-end").
[[noreturn]] void raiseOptionError(const model::OptionError& error);

}  // namespace lido::scenario
