// Fuzz target: lido-plot's reader of observed shorelines (--observations) on arbitrary bytes.
// What must hold: a refusal is an InputError, never another exception or a crash; an accepted
// table has finite alongshore distances, one value per row and distance, each finite or a gap
// (NaN), and at most the reader's limits of rows and columns.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "observations.h"
#include "plot/evolution.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "plot observations fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const lido::plot::ObservationTable table =
            lido::plot::readObservationTable(bytes, "observations.csv");
        check(!table.distances.empty() && table.distances.size() <= 10, "the columns' count");
        check(table.dates.size() <= 100000, "the rows' count");
        check(table.values.size() == table.dates.size() * table.distances.size(),
              "one value per row and distance");
        for (double d : table.distances) {
            check(std::isfinite(d), "a distance that is not finite");
        }
        for (double v : table.values) {
            check(!std::isinf(v), "an infinite shore position");
        }
    } catch (const lido::plot::InputError&) {
    }
    return 0;
}
