// Reading "costa.inp" as lido reads it, with lido's own reader and its limit on the number of
// points, so that both programs take the same values from it.
#pragma once

#include <string>
#include <string_view>

#include "plot/evolution.h"

namespace lido::plot {

// Reads the point count N from the first line and then N points, each a read of two reals
// (shore position, limit position). Throws an InputError naming `displayName` and the line.
InitialCoastline parseCoastline(std::string_view bytes, const std::string& displayName);

}  // namespace lido::plot
