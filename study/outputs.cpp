/*
 * Turns a finished run, with its optional score and calibration, into output files, first in
 * memory and then on disk. makeOutputs asks the CSV, NetCDF, GIS, figure and summary builders for
 * text or bytes and collects them in a map keyed by file name, with the study's configuration
 * choosing most of the entries. The budget table takes a further step: budgets sums the records
 * into periods and budgetCsv prints them. writeOutputs then puts the whole map into one folder,
 * writing each file under a temporary name and renaming only once all of them are complete.
 */
#include "study/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "plot/render.h"
#include "study/error.h"

namespace lido::study {

namespace {

// Writes the shortest text that reads back as the same double, independent of the locale, so the
// decimal mark is a point and cannot clash with the comma separator. The longest such text has 24
// characters, so the buffer cannot overflow and the error code of to_chars is not looked at. An
// infinity comes out as inf.
void appendDouble(std::string& out, double value) {
    if (std::isnan(value)) {
        return;  // an empty cell
    }
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// Kept apart from appendDouble because the shortest text depends on the type: 0.1f gives 0.1 here,
// but widened to double first it would give 0.10000000149011612.
void appendFloat(std::string& out, float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// CSV quoting: a field without comma, quote or line feed passes unchanged. Otherwise it is wrapped
// in quotes and each inner quote is doubled, so a"b becomes "a""b".
std::string quoted(const std::string& field) {
    if (field.find_first_of(",\"\n") == std::string::npos) {
        return field;
    }
    std::string out = "\"";
    for (char c : field) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

// Gives records of the same period the same number; budgets opens a new period whenever the number
// differs from the previous record's. The value only needs to be distinct between neighbouring
// periods, not meaningful by itself.
std::int64_t periodKey(Period::Kind kind, Time time, std::size_t record) {
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(calendar::floorDiv(time, kSecondsPerDay), year, month, day);
    switch (kind) {
        case Period::Kind::Record:
            return static_cast<std::int64_t>(record);
        case Period::Kind::Month:
            // Consecutive months give consecutive keys, also across a year's end: December 2020 is
            // 2020 * 12 + 12 = 24252 and January 2021 is 2021 * 12 + 1 = 24253.
            return year * 12 + month;
        case Period::Kind::Year:
            return year;
        case Period::Kind::Whole:
            return 0;
    }
    return 0;
}

}  // namespace

// One row per date and one column per grid point. The column names count points from 1 while the
// trajectory row is indexed from 0, so point_1 is row[0] and lies at distance 0 along the
// baseline.
std::string shorelineCsv(const Study& study, const RunResult& result) {
    const Grid& grid = study.site().grid;
    std::string out = "# shore position of every point (m from the baseline) at each date; ";
    out += "point j lies at distance (j - 1) * dx = (j - 1) * ";
    appendDouble(out, grid.dx);
    out += " m along it\ntime";
    for (std::size_t j = 1; j <= grid.points; ++j) {
        out += ",point_" + std::to_string(j);
    }
    out += '\n';
    for (std::size_t k = 0; k < result.times.size(); ++k) {
        out += formatTime(result.times[k]);
        const float* row = result.trajectory.row(k);
        for (std::size_t j = 0; j < grid.points; ++j) {
            out += ',';
            appendFloat(out, row[j]);
        }
        out += '\n';
    }
    return out;
}

// Row k, column t is the position at date k on transect t, in the order of site.transects for both
// the header and the cells. A NaN position leaves its cell empty, but the comma is still written,
// so the columns stay aligned.
std::string transectCsv(const Study& study, const RunResult& result) {
    const Site& site = study.site();
    std::string out = "# shoreline position along each transect (m from its landward end)\ntime";
    for (const Transect& t : site.transects) {
        out += ',' + quoted(t.id);
    }
    out += '\n';
    for (std::size_t k = 0; k < result.times.size(); ++k) {
        out += formatTime(result.times[k]);
        for (std::size_t t = 0; t < site.transects.size(); ++t) {
            out += ',';
            appendDouble(out, result.transect(k, t));
        }
        out += '\n';
    }
    return out;
}

// One row per transect and a closing row named mean. The order of the values in the row lambda has
// to follow the header line, and score.perTransect is read in step with score.transects.
std::string metricsCsv(const Score& score) {
    std::string out = "transect,count,rmse_m,bias_m,r,std_ratio,rmse_norm,loss,skill\n";
    auto row = [&](const std::string& name, const Skill& s) {
        out += quoted(name) + ',' + std::to_string(s.count);
        for (double v : {s.rmse, s.bias, s.r, s.stdRatio, s.rmseNorm, s.loss, s.skill}) {
            out += ',';
            appendDouble(out, v);
        }
        out += '\n';
    };
    for (std::size_t k = 0; k < score.transects.size(); ++k) {
        row(score.transects[k], score.perTransect[k]);
    }
    row("mean", score.mean);
    return out;
}

// Sums the records into periods. Record r is the step from times[r] to times[r + 1], so n dates
// give n - 1 records, and fewer than two dates give no periods. A record belongs as a whole to the
// period in which it starts, even if it ends in the next one, and a period in which no record
// starts gets no entry.
std::vector<PeriodBudget> budgets(const Study& study, const RunResult& result) {
    const StudyConfig& c = study.config();
    const Grid& grid = study.site().grid;
    const std::size_t points = grid.points;
    std::vector<PeriodBudget> periods;
    std::int64_t key = 0;
    std::vector<double> change(points);
    for (std::size_t r = 0; r + 1 < result.times.size(); ++r) {
        const std::int64_t k = periodKey(c.period.kind, result.times[r], r);
        // key means nothing until the first period exists, hence the test for an empty list first;
        // without it a first record with key 0, as Whole gives, would find no period to add to.
        if (periods.empty() || k != key) {
            key = k;
            PeriodBudget p;
            p.start = result.times[r];
            p.net.assign(c.driftFaces.size(), 0);
            p.positive.assign(c.driftFaces.size(), 0);
            p.negative.assign(c.driftFaces.size(), 0);
            p.volume.assign(c.volumeReaches.size(), 0);
            periods.push_back(p);
        }
        PeriodBudget& p = periods.back();
        // The end moves forward with each record, so it finishes as the end of the period's last
        // record, which may lie past the month or year itself.
        p.end = result.times[r + 1];
        const float* before = result.trajectory.row(r);
        const float* after = result.trajectory.row(r + 1);
        for (std::size_t j = 0; j < points; ++j) {
            // Sand volume gained by the strip around point j, in m3: with an active depth of 8 m
            // and dx of 50 m, an advance of 0.5 m is 200 m3. Widening before the subtraction keeps
            // the small difference of two large positions from being rounded to float again.
            change[j] = c.activeDepth * grid.dx *
                        (static_cast<double>(after[j]) - static_cast<double>(before[j]));
        }
        const Trajectory& t = result.trajectory;
        const bool accounts = !t.budgets.empty();
        for (std::size_t f = 0; f < c.driftFaces.size(); ++f) {
            double q = 0;
            if (accounts) {
                q = t.drift[r * c.driftFaces.size() + f];  // the scheme's own
            } else {
                // The classic stretch's end faces are closed and nothing else moves sand, so the
                // sand across face f (between points f and f + 1) in a record is what the points
                // up to f lost.
                for (std::size_t j = 0; j < c.driftFaces[f]; ++j) {
                    // Example: changes of -30, -20 and +10 m3 at points 1 to 3 give q = 50 across
                    // face 2, sand moving towards higher points. Face f sums the first f entries,
                    // so f may not exceed the number of points.
                    q -= change[j];
                }
            }
            // The split is by the sign of each record's net: records of +50 and -20 give net 30,
            // positive 50 and negative -20. The negative part keeps its sign, so net = positive +
            // negative, and movement both ways within one record is not seen.
            p.net[f] += q;
            (q > 0 ? p.positive[f] : p.negative[f]) += q;
        }
        for (std::size_t v = 0; v < c.volumeReaches.size(); ++v) {
            // A reach is a pair of point numbers counted from 1, both included, hence change[j -
            // 1]. Its first point must be at least 1 and its last at most the number of points.
            for (std::size_t j = c.volumeReaches[v].first; j <= c.volumeReaches[v].second; ++j) {
                p.volume[v] += change[j - 1];
            }
        }
        if (accounts) {
            // Takes effect only on a period's first record; later calls find the size already
            // right and leave the sums alone. Without accounts the vector stays empty, and
            // budgetCsv prints no exchange columns.
            p.exchange.resize(c.volumeReaches.size(), 0);
            for (std::size_t v = 0; v < c.volumeReaches.size(); ++v) {
                // exchange holds one block of reaches per record, laid end to end: with 3 reaches,
                // record 2 and reach 1 is entry 2 * 3 + 1 = 7. drift is laid out the same way by
                // face.
                p.exchange[v] += t.exchange[r * c.volumeReaches.size() + v];
            }
            p.stretch += t.budgets[r];
        }
    }
    return periods;
}

namespace {

// Prints the periods made by budgets. accounts must agree with what budgets saw in the trajectory,
// since it decides whether the exchange and stretch columns appear. The header and the rows are
// built by separate loops, so a column added or moved in one has to be added or moved in the
// other.
std::string budgetCsv(const Study& study, const std::vector<PeriodBudget>& periods, bool accounts) {
    const StudyConfig& c = study.config();
    std::string out =
        "# drift across faces (face f between points f and f+1; positive towards higher points; "
        "gross from the records' nets) and volume change of reaches, m3 per period";
    if (accounts) {
        out +=
            "; what the cross-shore, sea-level and trend terms brought to each reach (exchange "
            "with the profile, not alongshore transport); the moving stretch's budget: stored = "
            "low_end + high_end + added - removed + cross_shore + sea_level + trend";
    }
    out += "\nstart,end";
    for (std::size_t f : c.driftFaces) {
        const std::string n = std::to_string(f);
        out += ",net_" + n + ",positive_" + n + ",negative_" + n;
    }
    for (const auto& reach : c.volumeReaches) {
        out += ",volume_" + std::to_string(reach.first) + "_" + std::to_string(reach.second);
    }
    if (accounts) {
        for (const auto& reach : c.volumeReaches) {
            out += ",exchange_" + std::to_string(reach.first) + "_" + std::to_string(reach.second);
        }
        out += ",stored,low_end,high_end,added,removed,cross_shore,sea_level,trend";
    }
    out += '\n';
    for (const PeriodBudget& p : periods) {
        out += formatTime(p.start) + ',' + formatTime(p.end);
        for (std::size_t f = 0; f < c.driftFaces.size(); ++f) {
            for (double v : {p.net[f], p.positive[f], p.negative[f]}) {
                out += ',';
                appendDouble(out, v);
            }
        }
        for (double v : p.volume) {
            out += ',';
            appendDouble(out, v);
        }
        if (accounts) {
            for (double v : p.exchange) {
                out += ',';
                appendDouble(out, v);
            }
            const model::Budget& b = p.stretch;
            for (double v : {b.stored, b.lowEnd, b.highEnd, b.added, b.removed, b.crossShore,
                             b.seaLevel, b.trend}) {
                out += ',';
                appendDouble(out, v);
            }
        }
        out += '\n';
    }
    return out;
}

// For values that may be infinite or undefined: NaN leaves an empty cell and an infinity becomes
// the word inf.
void appendLoss(std::string& out, double loss) {
    if (std::isfinite(loss)) {
        appendDouble(out, loss);
    } else if (std::isnan(loss)) {
        out += "";
    } else {
        out += "inf";
    }
}

// The parameters the calibration.csv columns show: the coefficient and the offset always (as
// before the shore terms), then the other free ones.
std::vector<std::size_t> shownParameters(const Calibration& calibration) {
    std::vector<std::size_t> shown{kCoefficient, kAngleOffset};
    for (const std::size_t id : calibration.free) {
        // The two fixed columns are skipped here so that a free coefficient or offset does not
        // appear twice. With the offset and the trend free, the columns are coefficient, offset,
        // trend.
        if (id != kCoefficient && id != kAngleOffset) {
            shown.push_back(id);
        }
    }
    return shown;
}

// Only the angle offset carries its unit in the header, spelled as in the summary; other
// parameters use their plain name.
std::string columnName(std::size_t id) {
    return id == kAngleOffset ? std::string("angle_offset_deg") : std::string(parameterName(id));
}

}  // namespace

// One row per evaluated parameter set, in the order of calibration.evaluated. The header and the
// rows walk the same shown list, which keeps each value under its name.
std::string calibrationCsv(const Calibration& calibration) {
    const std::vector<std::size_t> shown = shownParameters(calibration);
    std::string out;
    for (const std::size_t id : shown) {
        out += columnName(id) + ',';
    }
    out += "loss,stage\n";
    for (const CalibrationPoint& p : calibration.evaluated) {
        for (const std::size_t id : shown) {
            appendDouble(out, p.parameters.get(id));
            out += ',';
        }
        appendLoss(out, p.loss);
        out += p.fromGrid ? ",grid\n" : ",nelder-mead\n";
    }
    return out;
}

std::string sensitivityCsv(const Calibration& calibration) {
    std::string out =
        "# the loss around the optimum: each free parameter moved by step (2 % of its range) "
        "below and above it; slope dL/dp, curvature d2L/dp2, and the change of the parameter "
        "that raises the loss by 1 %\n"
        "parameter,unit,value,min,max,step,loss,loss_below,loss_above,slope,curvature,"
        "change_for_1pct\n";
    for (const Sensitivity& s : calibration.sensitivity) {
        out += std::string(parameterName(s.parameter)) + ',' + parameterUnit(s.parameter) + ',';
        for (double v : {s.value, s.min, s.max, s.step}) {
            appendDouble(out, v);
            out += ',';
        }
        // The loss column is the best loss, the same on each row, so that every row can be
        // compared with its own losses below and above.
        for (double v : {calibration.bestLoss, s.lossBelow, s.lossAbove, s.slope, s.curvature}) {
            appendLoss(out, v);
            out += ',';
        }
        appendLoss(out, s.tolerance);
        out += '\n';
    }
    return out;
}

namespace {

// Plain "key: value" lines. result.times must hold at least one date, because the first and last
// are read and the record count is the size less one: 3 dates are 2 records.
std::string summaryText(const Study& study, const RunResult& result,
                        const std::optional<Score>& score,
                        const std::optional<Calibration>& calibration) {
    const StudyConfig& c = study.config();
    const Grid& grid = study.site().grid;
    std::string out = "study: " + (c.name.empty() ? c.file : c.name) + "\n";
    out += "scheme: " + study.engine().name() + "\n";
    if (c.scheme != "classic") {
        out += std::string("law: ") + model::lawName(study.law()) +
               " (model time unit: " + (study.law() == model::LawKind::Cerc ? "s" : "h") + ")\n";
    }
    out += "grid: " + std::to_string(grid.points) + " points, dx ";
    appendDouble(out, grid.dx);
    out += " m, moving points " + std::to_string(grid.first) + " to " + std::to_string(grid.last) +
           "\nbaseline: origin ";
    appendDouble(out, grid.baseline.origin.x);
    out += ",";
    appendDouble(out, grid.baseline.origin.y);
    out += " azimuth ";
    appendDouble(out, grid.baseline.azimuth);
    out += std::string(" side ") + (grid.baseline.sideLeft ? "left" : "right") + "\n";
    out += "calendar: " + formatTime(result.times.front()) + " to " +
           formatTime(result.times.back()) + ", " + std::to_string(result.times.size() - 1) +
           " records\ncoefficient: ";
    appendDouble(out, result.parameters.coefficient);
    out += "\nangle_offset_deg: ";
    appendDouble(out, result.parameters.angleOffset);
    // The shore terms' global values (those given per transect are in their files).
    const StudyTerms& t = c.terms;
    // Each entry pairs a parameter with whether to print it: its term must be switched on and its
    // value must be a single one for the whole shore, as one number cannot stand for values that
    // vary by point.
    const std::pair<std::size_t, bool> terms[] = {
        {kCrossShoreA, t.crossShore && !t.a.perPoint()},
        {kCrossShoreB, t.crossShore && !t.b.perPoint()},
        {kCrossShorePlus, t.crossShore && !t.cPlus.perPoint()},
        {kCrossShoreMinus, t.crossShore && !t.cMinus.perPoint()},
        {kTrend, t.trend && !t.trendRate.perPoint()},
        {kProfileSlope, t.seaLevel && !t.slope.perPoint()}};
    for (const auto& [id, shown] : terms) {
        if (shown) {
            out += std::string("\n") + parameterName(id) + " (" + parameterUnit(id) + "): ";
            appendDouble(out, result.parameters.get(id));
        }
    }
    out += "\nrun_seconds: ";
    appendDouble(out, result.seconds);
    out += '\n';
    if (score) {
        out += "loss: ";
        appendDouble(out, score->mean.loss);
        out += "\nrmse_m: ";
        appendDouble(out, score->mean.rmse);
        out += '\n';
    }
    if (calibration) {
        out += "calibration_best_coefficient: ";
        appendDouble(out, calibration->best.coefficient);
        out += "\ncalibration_best_angle_offset_deg: ";
        appendDouble(out, calibration->best.angleOffset);
        for (const std::size_t id : calibration->free) {
            if (id != kCoefficient && id != kAngleOffset) {
                out += std::string("\ncalibration_best_") + parameterName(id) + ": ";
                appendDouble(out, calibration->best.get(id));
            }
        }
        for (const Sensitivity& s : calibration->sensitivity) {
            out += std::string("\nsensitivity_") + parameterName(s.parameter) +
                   ": change for a 1 % higher loss ";
            appendLoss(out, s.tolerance);
            out += std::string(" ") + parameterUnit(s.parameter);
        }
        out += "\ncalibration_best_loss: ";
        appendDouble(out, calibration->bestLoss);
        out += "\ncalibration_scenarios: " + std::to_string(calibration->evaluated.size()) +
               "\ncalibration_seconds: ";
        appendDouble(out, calibration->seconds);
        out += "\ncalibration_threads: " + std::to_string(calibration->threads) + "\n";
    }
    return out;
}

}  // namespace

// Builds all files in memory and touches no disk, so an exception from a builder leaves the output
// folder as it was. The keys have to be plain file names, which writeOutputs checks. score and
// calibration add their files only when present, while summary.txt is made on every call.
std::map<std::string, std::string> makeOutputs(const Study& study, const RunResult& result,
                                               const std::optional<Score>& score,
                                               const std::optional<Calibration>& calibration) {
    const StudyConfig& c = study.config();
    std::map<std::string, std::string> files;
    if (c.shorelineCsv) {
        files["shoreline.csv"] = shorelineCsv(study, result);
    }
    if (c.transectsCsv) {
        files["transects.csv"] = transectCsv(study, result);
    }
    // One NetCDF file serves both requests, so either switch is enough to make it.
    if (c.shorelineNetcdf || c.transectsNetcdf) {
        files["shoreline.nc"] = shorelineNetcdf(study, result);
    }
    // The same test as in budgets. A scheme that keeps accounts gets a budget file even with no
    // faces or reaches asked for, since the stretch columns still have something to show.
    const bool accounts = !result.trajectory.budgets.empty();
    if (!c.driftFaces.empty() || !c.volumeReaches.empty() || accounts) {
        files["budget.csv"] = budgetCsv(study, budgets(study, result), accounts);
    }
    if (c.gis) {
        files["shorelines.gpkg"] = gisLayers(study, result);
    }
    if (score) {
        files["metrics.csv"] = metricsCsv(*score);
    }
    if (calibration) {
        files["calibration.csv"] = calibrationCsv(*calibration);
        files["sensitivity.csv"] = sensitivityCsv(*calibration);
    }
    if (c.figures) {
        // Each figure as SVG and, drawn from it, as PNG.
        auto figure = [&](const std::string& name, std::string svg) {
            try {
                // The PNG is drawn before the SVG is stored, because the move below empties svg. A
                // drawing failure is turned into a StudyError naming the picture, and no outputs
                // are returned.
                files[name + ".png"] = plot::renderPng(svg);
            } catch (const plot::RenderError& error) {
                throw StudyError(name + ".png", 0, "outputs.figures", error.what());
            }
            files[name + ".svg"] = std::move(svg);
        };
        if (score) {
            figure("taylor", taylorSvg(*score));
        }
        for (std::size_t k = 0; k < study.site().transects.size(); ++k) {
            // The transect id becomes part of a file name: an id containing a slash makes
            // writeOutputs refuse the set, and two transects sharing an id would share one entry,
            // the later replacing the earlier.
            figure("timeseries_" + study.site().transects[k].id,
                   timeSeriesSvg(study, result, score ? &*score : nullptr, k));
        }
        if (calibration) {
            figure("loss", lossSvg(*calibration));
        }
    }
    files["summary.txt"] = summaryText(study, result, score, calibration);
    return files;
}

// Works in three passes: write every file under a temporary name, check the final names, then
// rename. A failure in the first two passes removes the temporaries and leaves existing outputs
// untouched. Errors are thrown as StudyError.
void writeOutputs(const std::string& folder, const std::map<std::string, std::string>& files) {
    // Makes only the last folder of the path; its parents must exist. EEXIST is accepted here
    // because the open below finds out whether the existing thing is a folder.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        throw StudyError(folder, 0, "outputs.folder",
                         std::string("cannot make the output folder: ") + std::strerror(errno));
    }
    // The later calls work relative to this descriptor, so they all reach the same folder even if
    // its path is renamed or replaced meanwhile. O_NOFOLLOW concerns only the last part of the
    // path; links among the parents are followed.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat folderStatus {};
    if (dir < 0 && ::lstat(folder.c_str(), &folderStatus) == 0) {
        const bool link = S_ISLNK(folderStatus.st_mode);
        if (link || !S_ISDIR(folderStatus.st_mode)) {
            throw StudyError(folder, 0, "outputs.folder",
                             link ? "is a symbolic link: the outputs are never written through one"
                                  : "is not a folder");
        }
    }
    if (dir < 0) {
        throw StudyError(folder, 0, "outputs.folder",
                         std::string("cannot open the output folder: ") + std::strerror(errno));
    }
    std::vector<std::pair<std::string, std::string>> written;  // temporary name, final name
    // Has to run before each throw once the folder is open: it removes the temporaries listed in
    // written and closes the folder. It closes dir, so it may run only once.
    auto cleanUp = [&] {
        for (const auto& w : written) {
            ::unlinkat(dir, w.first.c_str(), 0);
        }
        ::close(dir);
    };
    for (const auto& [name, bytes] : files) {
        // A slash would lead out of the folder, and a leading dot covers "." and ".." as well as
        // names that could meet the temporaries, which start with a dot.
        if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
            cleanUp();
            throw StudyError(folder, 0, name, "not a plain file name");
        }
        // For example .budget.csv.tmp-4242 for process 4242. Being in the same folder as the final
        // name, it can be renamed into place without copying. O_EXCL makes an existing file of
        // that name an error instead of overwriting it.
        const std::string temporary = "." + name + ".tmp-" + std::to_string(::getpid());
        const int fd = ::openat(dir, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // errno is saved first, since the unlinkat and close calls in cleanUp may change it.
            const int error = errno;
            cleanUp();
            throw StudyError(
                folder + "/" + name, 0, "",
                std::string("cannot create its temporary file: ") + std::strerror(error));
        }
        // Listed only once created, so cleanUp does not delete a file that this call did not make.
        written.emplace_back(temporary, name);
        std::size_t done = 0;
        int error = 0;
        // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
        // 6 from offset 4. A call interrupted by a signal is repeated, and an empty file skips the
        // loop.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = errno;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // Flushes the data before the rename, so that delayed write errors show up while the old
        // file is still in place. EINVAL means that the file does not support syncing and is not
        // counted as a failure.
        if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) {
            error = errno;
        }
        // The descriptor is closed whether or not writing failed; an error from close counts only
        // if there was none before, so the first cause is the one reported.
        if (::close(fd) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            cleanUp();
            throw StudyError(folder + "/" + name, 0, "",
                             std::string("cannot write: ") + std::strerror(error));
        }
    }
    // A final name held by something other than a file (a folder, a device) would stop the renames
    // halfway: refuse it before the first.
    for (const auto& w : written) {
        struct stat status {};
        // A failing fstatat, as for a name not yet in use, lets the name pass. A symbolic link
        // passes too: the rename replaces the link itself and leaves its target alone.
        if (::fstatat(dir, w.second.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            const std::string name = w.second;
            cleanUp();
            throw StudyError(folder + "/" + name, 0, "",
                             "is not a file: the outputs cannot replace it (nothing was written)");
        }
    }
    // Each rename swaps one file in whole, but the set is not swapped as one: a failure partway
    // leaves the earlier files new and the later ones old.
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (::renameat(dir, written[k].first.c_str(), dir, written[k].second.c_str()) != 0) {
            const int error = errno;
            // Drops the entries already renamed, whose temporary names are gone, and brings the
            // failed one to the front for the message. If the third of 5 fails, k is 2: two new
            // files stay and three temporaries are removed.
            written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(k));
            cleanUp();
            throw StudyError(folder + "/" + written.front().second, 0, "",
                             std::string("cannot rename into place: ") + std::strerror(error));
        }
    }
    ::close(dir);
}

}  // namespace lido::study
