// lido-plot's figures, as SVG documents: the evolution (plan view and change), the transects
// through time and the sand budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/diagnostics.h"
#include "plot/analysis.h"
#include "plot/budget.h"
#include "plot/calendar.h"
#include "plot/evolution.h"

namespace lido::plot {

struct PictureOptions {
    double exaggeration = 0;     // vertical over horizontal scale of the plan view; 0 fits the data
    std::size_t maxRuns = 25;    // runs drawn at most; the first and the last are always drawn
    std::string unit = "m";      // of positions and distances
    std::string timeUnit = "h";  // of the wave-climate files' dt
    double nearLimit = 5;        // a limit this close behind the shore is marked (a seawall)
    double oddEvenThreshold = model::kOddEvenThreshold;  // runs whose mode exceeds it are marked
    // The date the session's model time 0 stands for (seconds since 1970-01-01T00:00Z): the time
    // axes then show dates and the runs' names their dates, when the time unit is a known one.
    std::optional<std::int64_t> startDate;
};

// The calendar of the options' start date and time unit; nothing without a start date, or with
// a time unit that is not a known one.
std::optional<Calendar> calendarOf(const PictureOptions& options);

// An option that the data make impossible, such as an exaggeration too large for a picture.
class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where a panel of the picture lies, in pixels, and the data range it shows: a value v on the
// y axis is at top + (yHigh - v) / (yHigh - yLow) * height.
struct PanelGeometry {
    double left = 0, top = 0, width = 0, height = 0;
    double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
};

struct PictureSummary {
    std::size_t drawnRuns = 0;
    double exaggeration = 0;
    std::size_t oddEvenRuns = 0;     // runs whose odd-even amplitude exceeds the threshold
    std::vector<std::size_t> drawn;  // the runs drawn, as indices into the evolution's runs
    PanelGeometry plan, change;
};

// The runs that the picture draws: all of them when there are at most `maxRuns`, otherwise
// `maxRuns` evenly spaced ones, the first and the last included (maxRuns is at least 2).
std::vector<std::size_t> runsToDraw(std::size_t runCount, std::size_t maxRuns);

// The colour of run `index` of `count`: from dark violet (first run) through blue and green to
// yellow-green (last run).
std::string runColour(std::size_t index, std::size_t count);

// "year 2, file 3 — 1.75 years", or "year 2, file 3" when the run's time is not known; with a
// calendar, its date after the time: "year 2, file 3 — 1.75 years, 2022-09-30 18:00".
std::string runName(const DrawnRun& run, const TimeScale& scale,
                    const std::optional<Calendar>& calendar = std::nullopt);

// The plan view with the limit line, the initial shoreline and the drawn runs, the reaches the
// model never moves, the limit close to the shore, the points held on it after the last run and
// the odd-even mode, and below it the change from the initial shoreline. The paths of run k
// (from 1, in year and file order) have the ids "plan-run-k" and "change-run-k". Throws
// OptionError when the options do not fit the data.
std::string makeSvg(const Evolution& evolution, const PictureOptions& options,
                    PictureSummary* summary = nullptr);

// Shore positions observed at a transect: each at a model time (in the files' unit) with the
// date it was made, as markers in the transect's colour.
struct TransectObservations {
    std::size_t transect = 0;  // index into the transects drawn
    struct Value {
        double time = 0;
        std::int64_t date = 0;  // seconds since 1970-01-01T00:00Z
        double shore = 0;
    };
    std::vector<Value> values;
};

// Shore position against elapsed time (or the run's place in the session, when the times are
// not known) at each transect, one line per transect, with the observations given as markers
// of class "observation" (the time axis widens to hold them).
std::string makeTransectSvg(const Evolution& evolution, const std::vector<Transect>& transects,
                            const PictureOptions& options,
                            const std::vector<TransectObservations>& observations = {});

// The sand budget per run: the volume change of the moving stretch against the point terms'
// total, and below it their difference with the bound of the scripts' rounding, the runs with
// held points marked.
std::string makeBudgetSvg(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                          const PictureOptions& options);

// The sand budget of a face-centred session, from its description (Evolution::scheme, each run's
// schemeFacts): per run the change of the volume the stretch holds, what its ends brought in,
// what its sources added and its sinks removed; and below it each step's stability number and
// the sub-steps it was cut into.
std::string makeSchemeBudgetSvg(const Evolution& evolution, const PictureOptions& options);

}  // namespace lido::plot
