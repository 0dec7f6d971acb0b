// The layout the figures share, in pixels: the panels on the left, the legend on the right.
#pragma once

#include <cstddef>

namespace lido::plot::layout {

inline constexpr double kWidth = 1100;
inline constexpr double kLeft = 90;        // room for the y tick labels and the axis title
inline constexpr double kPlotWidth = 760;  // every panel
inline constexpr double kLegendLeft = kLeft + kPlotWidth + 30;
inline constexpr double kTop = 70;  // below the title and the subtitle
// The room a session's description line takes below the title, when there is one.
inline constexpr double kDescriptionHeight = 18;
inline constexpr double kPanelGap = 80;             // x tick labels and axis title of a panel
inline constexpr double kBottom = 60;               // below the last panel
inline constexpr std::size_t kNoteCharacters = 34;  // a legend note's line, in characters

// The plan view's height when it fits the data, and its bounds for a given exaggeration.
inline constexpr double kFittedPlanHeight = 400;
inline constexpr double kMinPlanHeight = 120;
inline constexpr double kMaxPlanHeight = 4000;
inline constexpr double kChangeHeight = 200;

// Points closer than this (in pixels) to the simplified line are left out of it.
inline constexpr double kTolerance = 0.2;

}  // namespace lido::plot::layout
