// The findings of a wave-climate file: its rows' values, the stretch that moves and the points
// that never do, and where its point term acts.
#include <algorithm>
#include <cmath>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;
using words::ranges;

// Serves twice: as the limit that angles are checked against, and as the radians of 90 degrees
// when a suspect angle is converted.
constexpr double kHalfPi = 1.5707963267948966;

// A check of one column of the rows: angles that look like degrees, zero or negative depths and
// heights.
struct RowCheck {
    const char* kind;
    // The checks use 1 for the height, 3 for the depth and 4 for the angle. The number both picks
    // the array in rowFindings and points at the value within the file's line.
    std::size_t column;  // of the five, from 0
    // True for a value to report. It gets the float as the climate holds it.
    bool (*wrong)(float);
    // Follows "gives" or "give" in the message, so it must be a noun phrase that fits one row or
    // several.
    const char* what;
    // What follows "row r gives v": why it matters.
    std::string (*consequence)(double);
    const char* remedy;
};

// Each entry can yield one finding, in this order. rowFindings knows only columns 4 and 3 by
// number and reads the height for any other, so a check of a further column needs its own branch
// in valueAt. The depth and height tests are written as !(x > 0), which also catches a value that
// is not a number; the angle test lets such a value pass.
const RowCheck kRowChecks[] = {
    {"angle-beyond-90", 4, [](float a) { return std::fabs(static_cast<double>(a)) > kHalfPi; },
     "a wave angle beyond plus or minus pi/2 (90 degrees)",
     [](double a) {
         // An angle of 45 is far beyond 1.5708, so the message offers 45 * 1.5708 / 90 = 0.7854
         // radians as the likely meaning.
         return ", and lido takes it in radians: if it is " + number(a) + " degrees, that is " +
                number(a * kHalfPi / 90.0, 4) + " radians";
     },
     "Give wave angles in radians (degrees times pi/180), against the normal of the baseline."},
    {"depth-not-positive", 3, [](float d) { return !(d > 0.0F); },
     "an active depth of zero or below",
     [](double) {
         // This text and the next one follow the value directly and get a full stop from
         // rowFindings, so they begin with a semicolon and end without a stop.
         return std::string(
             "; lido divides by the depth of every moving point (a depth of 0 ends it with "
             "M6103), and a negative depth turns the transport against the slope");
     },
     "Give every row its active depth, from the berm to the depth of closure (for example 8)."},
    {"height-not-positive", 1, [](float h) { return !(h > 0.0F); },
     "a wave height of zero or below",
     [](double) {
         return std::string(
             "; no sand crosses a face whose mean height is 0, and a negative mean height ends "
             "lido with M6201");
     },
     "Give every row its wave height; only a sheltered point without waves has a height of 0."},
};

// Goes over all rows once for each check and gathers the wrong ones in a single finding, so a file
// written in degrees throughout yields one warning and not one for each row. The finding's place,
// point and value are those of the first wrong row.
std::vector<Finding> rowFindings(const model::WaveClimate& climate, const FileSeen* reads,
                                 const RunWatch& watch) {
    std::vector<Finding> found;
    const std::int64_t firstRow = climate.firstRow;
    // The last row, inclusive. The sum is made in 64 bits, and a row count of 0 gives firstRow -
    // 1, so that the loop below does not run.
    const std::int64_t lastRow = firstRow + climate.rowCount - 1;
    const double dx = static_cast<double>(climate.dx);
    for (const RowCheck& check : kRowChecks) {
        auto valueAt = [&](std::int64_t r) {
            // The climate's arrays are indexed by the row's own point number, not by its distance
            // from firstRow.
            const auto k = static_cast<std::size_t>(r);
            return check.column == 4   ? climate.waveAngle[k]
                   : check.column == 3 ? climate.activeDepth[k]
                                       : climate.waveHeight[k];
        };
        // Filled in ascending order without duplicates, which ranges needs to join neighbours.
        std::vector<std::int64_t> rows;
        for (std::int64_t r = firstRow; r <= lastRow; ++r) {
            if (check.wrong(valueAt(r))) {
                rows.push_back(r);
            }
        }
        // Must come before rows.front(), which needs at least one row.
        if (rows.empty()) {
            continue;
        }
        const double value = static_cast<double>(valueAt(rows.front()));
        // The rows follow eight entries numbered 0 to 7, so the first row is entry 8. With
        // firstRow 4, row 6 is entry 8 + 6 - 4 = 10. The 5 is the number of columns in a row.
        const auto [line, column] =
            placeOf(reads, static_cast<std::size_t>(8 + rows.front() - firstRow), check.column, 5);
        // For rows 4, 5 and 6 with an angle of 45 the message begins "3 rows (4 to 6) give a wave
        // angle beyond" and then quotes row 4 alone.
        found.push_back({
            .severity = Severity::Warning,
            .kind = check.kind,
            .year = watch.place.year,
            .file = watch.place.file,
            .source = watch.waveFile,
            .line = line,
            .column = column,
            .point = static_cast<std::int32_t>(rows.front()),
            .distance = distanceOf(rows.front(), dx),
            .message = std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") + " (" +
                       ranges(rows) + ") " + (rows.size() == 1 ? "gives " : "give ") + check.what +
                       ": row " + std::to_string(rows.front()) + " gives " + number(value) +
                       check.consequence(value) + ".",
            .remedy = check.remedy,
            .data = {{"rows", capped(rows)}},
        });
    }
    return found;
}

// The stretch that moves and the points that never do.
std::vector<Finding> stretchFindings(const model::SessionRecords& model, const FileSeen* reads,
                                     const RunWatch& watch) {
    // Holds one finding on the stretch itself, then possibly one on frozen points and one on rows
    // past the coastline. The last two are tested independently, so a file can give all three.
    std::vector<Finding> found;
    const model::WaveClimate& climate = model.climate;
    const std::int32_t first = model.window.activeFirst;
    const std::int32_t last = model.window.activeLast;
    const std::int32_t n = model.coastline.pointCount;
    const double dx = static_cast<double>(climate.dx);
    const std::int64_t firstRow = climate.firstRow;
    const std::int64_t lastRow = firstRow + climate.rowCount - 1;
    const auto [headLine, headColumn] = placeOf(reads, 0);
    // The place shared by the two findings on the stretch, at the file's first entry. Each branch
    // copies it and fills in the rest.
    const Finding base{.year = watch.place.year,
                       .file = watch.place.file,
                       .source = watch.waveFile,
                       .line = headLine,
                       .column = headColumn};
    // An empty stretch is told by first > last. The bounds are then no real points, so this branch
    // names the file's rows instead and sets no point or distance.
    if (first > last) {
        Finding finding = base;
        finding.severity = Severity::Warning;
        finding.kind = "empty-stretch";
        finding.message = "No point moves in this run: the file's rows " +
                          std::to_string(firstRow) + " to " + std::to_string(lastRow) +
                          " do not reach into points 4 to 48, the only points lido moves, so the "
                          "run only copies the shoreline into its script.";
        finding.remedy = "Give rows for the points that should move, within points 4 to 48.";
        found.push_back(std::move(finding));
    } else {
        Finding finding = base;
        // The severity is not set here and stays at the default of Finding, unlike the warning
        // above.
        finding.kind = "stretch";
        finding.point = first;
        finding.distance = distanceOf(first, dx);
        finding.message = "Points " + std::to_string(first) + " to " + std::to_string(last) +
                          " move (x = " + number(distanceOf(first, dx)) + " to " +
                          number(distanceOf(last, dx)) + "); the faces before point " +
                          std::to_string(first) + " and after point " + std::to_string(last) +
                          " are closed: no sand crosses them.";
        finding.remedy =
            "None needed if the stretch ends where the coast is closed, at headlands or "
            "structures; otherwise see the odd-even findings.";
        finding.data = {{"activeFirst", std::int64_t{first}}, {"activeLast", std::int64_t{last}}};
        found.push_back(std::move(finding));
    }
    // The second list is the part of the first for which the file has a row. It decides between a
    // note and a warning below.
    std::vector<std::int64_t> frozen, frozenWithRows;
    for (std::int32_t j = 1; j <= n; ++j) {
        // With an empty stretch every point of the coastline counts as frozen.
        if (j < first || j > last || first > last) {
            frozen.push_back(j);
            if (j >= firstRow && j <= lastRow) {
                frozenWithRows.push_back(j);
            }
        }
    }
    if (!frozen.empty()) {
        // Frozen points are only worth a warning if the file gives waves for them, since those
        // values then move nothing. Otherwise the finding is a note.
        const bool given = !frozenWithRows.empty();
        // With 60 points, a stretch of 4 to 48 and rows 1 to 60, the frozen points are "1 to 3 and
        // 49 to 60", 15 in all. Each has a row, so this is a warning. With rows 4 to 48 the same
        // points give a note.
        found.push_back({
            .severity = given ? Severity::Warning : Severity::Note,
            .kind = "frozen-points",
            .year = watch.place.year,
            .file = watch.place.file,
            .source = watch.waveFile,
            .point = static_cast<std::int32_t>(frozen.front()),
            .distance = distanceOf(frozen.front(), dx),
            .message = std::to_string(frozen.size()) + " of the coastline's " + std::to_string(n) +
                       " points never move in this run: " + pointsWord(frozen.size()) + " " +
                       ranges(frozen) + " (x = " + distanceRanges(frozen, dx) + ")" +
                       (given ? ", although the file gives waves for " + ranges(frozenWithRows) +
                                    "; lido moves only points 4 to 48, whatever the files say"
                              : "") +
                       ".",
            .remedy = given ? "Put the coast that should evolve within points 4 to 48 (choose dx "
                              "and the points of costa.inp so that it spans them), or take the "
                              "results beyond them as fixed."
                            : "None needed if these points are meant to stay where they are.",
            .data = {{"points", capped(frozen)}, {"withRows", capped(frozenWithRows)}},
        });
    }
    // The first test keeps an empty stretch out: its last bound could lie past the coastline
    // although nothing moves there.
    if (first <= last && last > n) {
        // The first moving point without a coastline point. With n = 40 and a stretch of 4 to 48
        // it is 41; if the whole stretch lies past the coastline it is the stretch's own first
        // point. n + 1 is made in 64 bits so that it cannot overflow.
        const std::int64_t from = std::max<std::int64_t>(first, std::int64_t{n} + 1);
        const auto [line, column] = placeOf(reads, static_cast<std::size_t>(8 + from - firstRow));
        found.push_back({
            .severity = Severity::Warning,
            .kind = "rows-beyond-coastline",
            .year = watch.place.year,
            .file = watch.place.file,
            .source = watch.waveFile,
            .line = line,
            .column = column,
            .point = static_cast<std::int32_t>(from),
            .distance = distanceOf(from, dx),
            .message = "Points " + std::to_string(from) + " to " + std::to_string(last) +
                       " lie beyond the coastline's " + std::to_string(n) +
                       " points but within the moving stretch: they take part in the model from "
                       "a shore position of 0, their positions enter the rates of the points "
                       "before them, and no script draws them.",
            .remedy = "Give costa.inp a point for every row of the moving stretch, or end the rows "
                      "at point " +
                      std::to_string(n) + ".",
            .data = {{"firstPoint", from}, {"lastPoint", std::int64_t{last}}},
        });
    }
    return found;
}

// The point term. Its point is nint(pointTermPos / dx) + 1 - firstRow, and point j lies at
// (j - 1) dx, so it acts firstRow grid spacings before pointTermPos.
std::optional<Finding> pointTermFinding(const model::SessionRecords& model, const FileSeen* reads,
                                        const RunWatch& watch, model::Stretch stretch) {
    const model::WaveClimate& climate = model.climate;
    // A term of exactly 0 adds nothing wherever it falls, so its position is not looked at.
    if (climate.pointTerm == 0.0F) {
        return std::nullopt;
    }
    // The index is the one the model holds, not worked out again here; the formula appears only in
    // the message.
    const std::int32_t s = model.window.sourceIndex;
    const std::int32_t first = stretch.first;
    const std::int32_t last = stretch.last;
    const double dx = static_cast<double>(climate.dx);
    const auto [line, column] = placeOf(reads, 4);
    const double at = distanceOf(s, dx);
    // The stretch comes from the caller, because in a face-centred session it is the scheme's own
    // and not the window's. Both ends count as inside.
    const bool applies = s >= first && s <= last;
    const std::string term = "The point term " + number(static_cast<double>(climate.pointTerm)) +
                             " (pointTermPos " + number(static_cast<double>(climate.pointTermPos)) +
                             ")";
    // With dx = 10, firstRow = 4 and pointTermPos = 200 the point is nint(20) + 1 - 4 = 17, at x =
    // 160 and not 200. The message spells the formula out because of this shift.
    const std::string where =
        "point " + std::to_string(s) + " (x = " + number(at) +
        "), as the point is nint(pointTermPos / dx) + 1 - firstRow with firstRow " +
        std::to_string(climate.firstRow);
    // The formula above solved for the position. For point 17 in that example it gives (17 + 4 -
    // 1) * 10 = 200. It starts in lower case to fit inside a sentence; the remedy for a term that
    // applies capitalises it.
    const std::string rule = "to act on point P, give pointTermPos = (P + firstRow - 1) * dx";
    return Finding{
        .severity = applies ? Severity::Note : Severity::Warning,
        .kind = "point-term",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .line = line,
        .column = column,
        .point = s,
        .distance = at,
        .message = applies ? term + " acts on " + where + "."
                           : term + " never applies: it falls on " + where +
                                 ", outside the moving stretch of points " + std::to_string(first) +
                                 " to " + std::to_string(last) + ".",
        .remedy =
            applies ? words::sentence(rule) + " (here " +
                          number(static_cast<double>(std::int64_t{s} + climate.firstRow - 1) * dx) +
                          " for point " + std::to_string(s) + ")."
                    : "Give a pointTermPos within the moving stretch: " + rule + ".",
        .data = {{"sourceIndex", std::int64_t{s}}, {"applies", applies}},
    };
}

// An endTime that is a whole number of steps: the clock steps at endTime too, one step more than
// endTime / dt.
std::optional<Finding> endTimeFinding(const model::WaveClimate& climate, const FileSeen* reads,
                                      const RunWatch& watch) {
    const double dt = static_cast<double>(climate.dt);
    const double end = static_cast<double>(climate.endTime);
    // May be infinite or not a number when dt is 0. That is harmless here, as the value is only
    // used after the tests below.
    const double whole = end / dt;
    const std::optional<std::int64_t> steps = model::stepCount(climate.dt, climate.endTime);
    // A finding needs a positive dt, at least one whole step and a step count that confirms the
    // extra step. The negated comparisons also turn away values that are not numbers, and the
    // limit of 1e15 keeps the conversion to a 64-bit integer in range. The division must come out
    // exactly whole on the stored floats.
    if (!(dt > 0) || !(whole >= 1) || whole != std::floor(whole) || whole > 1e15 || !steps ||
        *steps != static_cast<std::int64_t>(whole) + 1) {
        return std::nullopt;
    }
    const auto [line, column] = placeOf(reads, 7);
    const std::string count = std::to_string(static_cast<std::int64_t>(whole));
    // Half a step before the end lies midway between two clock times, so rounding cannot tip it
    // either way. With dt = 0.5 and endTime = 10 the run takes 21 steps and covers 10.5; an
    // endTime of 9.75 gives the 20 steps that cover 10. Eight digits keep the half step visible in
    // long runs: 99999.75 would print as 99999.8 with six.
    const std::string intended = number(end - dt / 2.0, 8);
    return Finding{
        .severity = Severity::Note,
        .kind = "end-time",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .line = line,
        .column = column,
        .message = "endTime " + number(end, 8) + " is " + count + " times dt " + number(dt) +
                   ": the clock runs 0, dt, ... up to endTime and steps at endTime too, so the "
                   "run takes " +
                   std::to_string(*steps) + " steps, one more than endTime / dt, and covers " +
                   number(static_cast<double>(*steps) * dt, 8) + " of model time.",
        .remedy = "None needed if " + std::to_string(*steps) + " steps are meant; for " + count +
                  " steps, covering " + number(end, 8) + ", give endTime " + intended +
                  " (endTime - dt / 2, which the clock's rounding cannot reach).",
        .data = {{"steps", *steps}, {"intendedEndTime", end - dt / 2.0}},
    };
}

}  // namespace

// Puts the findings together in a fixed order: rows, stretch, point term, end time. A null
// faceCentred selects the window's stretch and its findings. One that is given must already have
// its state, which is read at once.
std::vector<Finding> waveFileFindings(const model::SessionRecords& model, const FileSeen* reads,
                                      const RunWatch& watch,
                                      const model::FaceCentredRuns* faceCentred) {
    std::vector<Finding> found = rowFindings(model.climate, reads, watch);
    // Only the point term needs this; the stretch findings take their bounds from the model or the
    // runs themselves.
    const model::Stretch stretch =
        faceCentred != nullptr ? faceCentred->state()->stretch()
                               : model::Stretch{model.window.activeFirst, model.window.activeLast};
    // Both calls return a vector by value, which lives until the loop ends, so its findings can be
    // moved out.
    for (Finding& finding : faceCentred != nullptr
                                ? faceCentredStretchFindings(model, *faceCentred, reads, watch)
                                : stretchFindings(model, reads, watch)) {
        found.push_back(std::move(finding));
    }
    if (auto finding = pointTermFinding(model, reads, watch, stretch)) {
        found.push_back(std::move(*finding));
    }
    if (auto finding = endTimeFinding(model.climate, reads, watch)) {
        found.push_back(std::move(*finding));
    }
    return found;
}

}  // namespace lido::check
