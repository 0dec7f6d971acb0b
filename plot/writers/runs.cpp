// How the figures and the page pick and name the runs they draw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "plot/figures.h"

namespace lido::plot {

std::vector<std::size_t> runsToDraw(std::size_t runCount, std::size_t maxRuns) {
    std::vector<std::size_t> drawn;
    if (runCount <= maxRuns) {
        for (std::size_t i = 0; i < runCount; ++i) {
            drawn.push_back(i);
        }
        return drawn;
    }
    // Evenly spaced: i * (runCount - 1) / (maxRuns - 1), rounded to nearest, in exact integers.
    // Since runCount > maxRuns the steps are more than one apart and no run repeats.
    for (std::size_t i = 0; i < maxRuns; ++i) {
        drawn.push_back((2 * i * (runCount - 1) + (maxRuns - 1)) / (2 * (maxRuns - 1)));
    }
    return drawn;
}

std::string runColour(std::size_t index, std::size_t count) {
    // Stops of a perceptually even ramp (the viridis colours, without their palest yellows,
    // which vanish on white).
    static constexpr std::array<std::array<int, 3>, 9> kStops{{{68, 1, 84},
                                                               {72, 36, 117},
                                                               {64, 67, 135},
                                                               {52, 94, 141},
                                                               {41, 120, 142},
                                                               {32, 144, 140},
                                                               {34, 167, 132},
                                                               {68, 190, 112},
                                                               {121, 209, 81}}};
    double share = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0;
    double position = share * (kStops.size() - 1);
    auto lower = std::min(static_cast<std::size_t>(position), kStops.size() - 2);
    double within = position - static_cast<double>(lower);
    std::array<char, 8> text{};
    std::array<int, 3> channels{};
    for (std::size_t c = 0; c < 3; ++c) {
        channels[c] = static_cast<int>(
            std::lround(kStops[lower][c] * (1 - within) + kStops[lower + 1][c] * within));
    }
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", channels[0], channels[1], channels[2]);
    return text.data();
}

std::string runName(const DrawnRun& run, const TimeScale& scale,
                    const std::optional<Calendar>& calendar) {
    std::string name = runDescription(run);
    if (run.elapsed) {
        name += " \u2014 " + formatTime(*run.elapsed, scale);
        if (calendar) {
            name += ", " + formatDateTime(calendar->at(*run.elapsed));
        }
    }
    return name;
}

std::optional<Calendar> calendarOf(const PictureOptions& options) {
    const std::optional<double> seconds = secondsPerTimeUnit(options.timeUnit);
    if (!options.startDate || !seconds) {
        return std::nullopt;
    }
    return Calendar{*options.startDate, *seconds};
}

}  // namespace lido::plot
