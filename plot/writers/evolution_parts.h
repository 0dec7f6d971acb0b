// The evolution figure's marks, line styles and legend. Internal to the writers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "legend.h"
#include "model/diagnostics.h"
#include "plot/analysis.h"
#include "plot/figures.h"

namespace lido::plot::svg {

// With more drawn runs than this, the years are set apart by line style and the legend lists
// only the first run and the end of each year, at most kThinnedEntries of them.
inline constexpr std::size_t kLegendRunEntries = 6;
inline constexpr std::size_t kThinnedEntries = 8;

inline constexpr const char* kLimitColour = "#8c8c8c";
inline constexpr const char* kInitialColour = "#000000";
inline constexpr const char* kNearLimitColour = "#e08214";
inline constexpr const char* kHeldColour = "#d62728";
inline constexpr const char* kOddEvenColour = "#d62728";
inline constexpr const char* kWarningSign = "\u26a0";
inline const Attributes kLimitStyle{{"stroke-width", "1.5"}, {"stroke-dasharray", "6 4"}};
inline const Attributes kInitialStyle{{"stroke-width", "1.8"}};
inline const Attributes kNearLimitStyle{{"stroke-width", "7"}, {"stroke-opacity", "0.4"}};
inline constexpr const char* kStructureColour = "#6b3d12";
inline constexpr const char* kSourceColour = "#1a9850";
inline constexpr const char* kSinkColour = "#b2182b";
inline const Attributes kStructureStyle{{"stroke-width", "3"}, {"stroke-linecap", "butt"}};
inline const Attributes kFrozenFill{{"fill", "#000000"}, {"fill-opacity", "0.07"}};

// The runs the figure draws, and how.
struct DrawnRuns {
    std::vector<std::size_t> drawn;  // indices into the evolution's runs
    bool yearsApart = false;         // years set apart by line style
    TimeScale scale;
    std::optional<Calendar> calendar;  // of the options' start date
};

// The line style of a run: when the years are set apart, years 1, 4, 7... are solid, 2, 5...
// dashed and 3, 6... dotted.
Attributes runStyle(const DrawnRun& run, bool yearsApart);
// The id of a run's path in a panel: "plan-run-3" for the third run.
Attributes runId(const char* panel, std::size_t index);

// What the plan view marks beside the shorelines.
struct Marks {
    std::vector<Stretch> frozen;          // reaches no run moves
    std::vector<Stretch> nearLimit;       // reaches where the limit comes close to the shore
    std::vector<std::size_t> held;        // points on their limit after the last run
    std::vector<model::OddEven> oddEven;  // of every run
    std::vector<bool> flagged;            // runs whose mode exceeds the threshold
    std::size_t flaggedCount = 0;
    std::optional<std::size_t> largest;  // the flagged run with the largest mode
};
Marks findMarks(const Evolution& evolution, const PictureOptions& options);

// The shading of the reaches no run moves, labelled "not moved" where there is room.
void appendFrozen(Writer& svg, const Panel& panel, const std::vector<Hundredths>& distance,
                  const Marks& marks, bool labelled);

// A face-centred session's groynes and jetties (a line from the most landward shoreline at its face
// to its tip) and its sources' and sinks' reaches (a band along the plan view's foot).
void appendSchemeMarks(Writer& svg, const Panel& plan, const Evolution& evolution,
                       const PictureOptions& options);

void appendEvolutionLegend(Writer& svg, const Evolution& evolution, const DrawnRuns& runs,
                           const Marks& marks, const PictureOptions& options, double top);

}  // namespace lido::plot::svg
