// The promises of a wave series that a study's reader returns, checked by the fuzz targets:
// every record at every location has its three values, finite and in range, and the times are
// strictly increasing and evenly spaced. A broken promise aborts.
#pragma once

#include <cstdlib>

#include "study/series.h"

namespace lido::fuzz {

inline void checkSeries(const study::WaveSeries& s) {
    if (s.times.empty() || s.hs.size() != s.times.size() * s.locations.size() ||
        s.tp.size() != s.hs.size() || s.dir.size() != s.hs.size()) {
        std::abort();
    }
    for (std::size_t k = 1; k < s.times.size(); ++k) {
        if (s.times[k] - s.times[k - 1] != s.interval || s.interval <= 0) {
            std::abort();
        }
    }
    for (std::size_t k = 0; k < s.hs.size(); ++k) {
        if (!(s.hs[k] >= 0 && s.hs[k] <= 20 && s.tp[k] >= 0 && s.tp[k] <= 40 && s.dir[k] >= 0 &&
              s.dir[k] <= 360)) {
            std::abort();
        }
    }
}

}  // namespace lido::fuzz
