// Fuzz target: the study layer's CSV readers on arbitrary bytes. Byte 0 chooses the reader
// (wide waves, long waves, observations, transects); for the wide waves the rest is split at
// the first two zero bytes into the Hs, Tp and Dir files. A reader either returns data that
// keeps its promises (times strictly increasing and evenly spaced, every wave value finite and
// in range) or throws StudyError; anything else is a fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "study/error.h"
#include "study/series.h"
#include "study/site.h"
#include "study_series_check.h"

using namespace lido::study;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 4) {
            case 0: {
                const auto a = text.find('\0');
                const auto b = a == std::string_view::npos ? a : text.find('\0', a + 1);
                if (b == std::string_view::npos) {
                    return 0;
                }
                lido::fuzz::checkSeries(readWideWaves(text.substr(0, a), "hs",
                                                      text.substr(a + 1, b - a - 1), "tp",
                                                      text.substr(b + 1), "dir"));
                break;
            }
            case 1:
                lido::fuzz::checkSeries(readLongWaves(text, "long"));
                break;
            case 2: {
                const Observations o = readObservations(text, "obs");
                for (std::size_t k = 1; k < o.times.size(); ++k) {
                    if (o.times[k] <= o.times[k - 1]) {
                        std::abort();
                    }
                }
                for (double v : o.values) {
                    if (std::isinf(v)) {
                        std::abort();
                    }
                }
                break;
            }
            default: {
                const auto transects = readTransects(text, "transects");
                for (const Transect& t : transects) {
                    if (t.id.empty() || !std::isfinite(t.land.x + t.land.y + t.sea.x + t.sea.y)) {
                        std::abort();
                    }
                }
                break;
            }
        }
    } catch (const StudyError&) {
        // a clear refusal is a normal outcome
    }
    return 0;
}
