// The study's figures, drawn by the plot library's writers: a Taylor diagram, each transect's
// time series with its observations on a calendar axis, and the calibration's loss surface.
#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/dated.h"
#include "plot/numbers.h"
#include "study/outputs.h"

namespace lido::study {

namespace {

// An unnamed study becomes plain "Study"; a named one has its name put in quotes. The scheme and
// both parameters follow, so the text tells apart figures drawn from different runs of one study.
std::string describe(const Study& study, const RunResult& result) {
    const StudyConfig& c = study.config();
    return (c.name.empty() ? std::string("Study") : "Study \"" + c.name + "\"") + ", " + c.scheme +
           " scheme, coefficient " + plot::formatSignificant(result.parameters.coefficient) +
           ", angle offset " + plot::formatSignificant(result.parameters.angleOffset) + "\u00b0";
}

// The pair count is an integer and goes through to_string, while each of the statistics goes
// through the same significant-digit formatting.
std::string skillNote(const Skill& s) {
    auto v = [](double value) { return plot::formatSignificant(value); };
    return "At the observations' dates (" + std::to_string(s.count) + " pairs): RMSE " + v(s.rmse) +
           " m, bias " + v(s.bias) + " m, r " + v(s.r) + ", \u03c3 ratio " + v(s.stdRatio) +
           ", loss L " + v(s.loss) + ", skill " + v(s.skill) + ".";
}

// The index of a value in a sorted list of distinct values.
std::size_t indexOf(const std::vector<double>& values, double value) {
    // A binary search, so the list must be sorted ascending, and the value must be in it exactly:
    // an absent value gives the place where it would be inserted, which may be one past the end.
    // In {0.2, 0.4, 0.8}, 0.4 gives 1.
    return static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), value) -
                                    values.begin());
}

}  // namespace

std::string taylorSvg(const Score& score) {
    plot::TaylorDiagram diagram;
    diagram.title = "Taylor diagram of the transects";
    diagram.subtitle =
        "Each transect's model against its observations: correlation as the angle, the ratio of "
        "standard deviations as the radius";
    // Names and skills are paired by position, so the loop stops at the end of the shorter list.
    for (std::size_t k = 0; k < score.perTransect.size() && k < score.transects.size(); ++k) {
        diagram.points.push_back(
            {score.transects[k], score.perTransect[k].r, score.perTransect[k].stdRatio});
    }
    return plot::makeTaylorSvg(diagram);
}

// The transect number indexes both the site's transects and the result's columns, so it must be
// valid for both. A null score leaves out the skill note.
std::string timeSeriesSvg(const Study& study, const RunResult& result, const Score* score,
                          std::size_t transect) {
    const std::string& id = study.site().transects[transect].id;
    plot::TimeSeriesFigure figure;
    figure.title = "Transect " + id + ": shoreline position through time";
    figure.description = describe(study, result);
    figure.subtitle = "Distance of the shoreline along the transect from its landward end";
    figure.yTitle = "Shoreline position (m)";
    plot::DatedSeries model{"Model, transect " + id, {}};
    for (std::size_t k = 0; k < result.times.size(); ++k) {
        model.values.push_back({result.times[k], result.transect(k, transect)});
    }
    figure.lines.push_back(std::move(model));
    const StudyConfig& c = study.config();
    if (c.observations) {
        const auto& names = c.observations->transects;
        // Observations are matched by id because their columns need not follow the site's order.
        // An id that is not found gives names.size(), which the test below turns into a figure
        // without observations.
        const auto column =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), id) - names.begin());
        if (column < names.size()) {
            plot::DatedSeries observed{"Observed, transect " + id, {}};
            for (std::size_t t = 0; t < c.observations->times.size(); ++t) {
                observed.values.push_back(
                    {c.observations->times[t], c.observations->at(t, column)});
            }
            figure.observations.push_back(std::move(observed));
        }
    }
    if (score != nullptr) {
        // The score's transects are matched by id as well. The bound is then taken on perTransect,
        // the list that is indexed.
        const auto at = static_cast<std::size_t>(
            std::find(score->transects.begin(), score->transects.end(), id) -
            score->transects.begin());
        if (at < score->perTransect.size()) {
            figure.notes.push_back(skillNote(score->perTransect[at]));
        }
    }
    return plot::makeTimeSeriesSvg(figure);
}

// Works in two passes over the evaluated points: the first gathers the axes from the grid, the
// second places each loss. The axes must be complete before a cell's index can be worked out.
std::string lossSvg(const Calibration& calibration) {
    plot::LossSurface surface;
    surface.title = "Calibration: the loss over the free parameters";
    surface.subtitle = "The normalised loss L of each scenario on the calibration window";
    surface.xName = "Transport coefficient";
    surface.yName = "Angle offset (degrees)";
    for (const CalibrationPoint& p : calibration.evaluated) {
        // Points off the grid are kept out of the axes, where each new value would add a row or
        // column with hardly a loss in it.
        if (p.fromGrid) {
            surface.x.push_back(p.parameters.coefficient);
            surface.y.push_back(p.parameters.angleOffset);
        }
    }
    // Each grid point added its coordinates, so values repeat: 3 coefficients by 2 offsets give 6
    // entries on each axis, cut to 3 and 2. Sorting comes first because unique drops only adjacent
    // equals, and indexOf needs the order.
    for (std::vector<double>* axis : {&surface.x, &surface.y}) {
        std::sort(axis->begin(), axis->end());
        axis->erase(std::unique(axis->begin(), axis->end()), axis->end());
    }
    // NaN marks a pair of axis values that no grid point evaluated, so it can't be taken for a
    // loss of zero.
    surface.loss.assign(surface.x.size() * surface.y.size(),
                        std::numeric_limits<double>::quiet_NaN());
    for (const CalibrationPoint& p : calibration.evaluated) {
        if (p.fromGrid) {
            // Rows follow the offset and columns the coefficient: with 3 coefficients, offset 1
            // and coefficient 2 land in cell 1 * 3 + 2 = 5. The lookups are exact because the axes
            // hold these same doubles.
            surface.loss[indexOf(surface.y, p.parameters.angleOffset) * surface.x.size() +
                         indexOf(surface.x, p.parameters.coefficient)] = p.loss;
        } else {
            surface.searched.push_back(
                {p.parameters.coefficient, p.parameters.angleOffset, p.loss});
        }
    }
    // The optimum is the calibration's own result, not the lowest cell of the grid, so it may lie
    // between grid values.
    surface.optimum = {calibration.best.coefficient, calibration.best.angleOffset,
                       calibration.bestLoss};
    return plot::makeLossSvg(surface);
}

}  // namespace lido::study
