/*
 * Turns transects, straight lines in map coordinates with a landward and a seaward end, into a
 * frame along a baseline, where s runs along it and y across it towards the sea. readTransects
 * takes them from CSV text; buildSite checks them, lays or accepts the baseline, settles the grid
 * spacing and stores each transect's start, heading and crossing in that frame. The finished Site
 * converts both ways between shore positions at the grid's points and distances along the
 * transects. Bad input raises a StudyError with its source and line, while the converters throw
 * std::invalid_argument for their caller to put into context.
 */
#include "study/site.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "runtime/text.h"
#include "study/error.h"
#include "study/series.h"
#include "study/waves.h"

namespace lido::study {

namespace {

// Whole quarter turns are read from a table, because std::sin(kPi) is not exactly 0. Negative
// angles work too: -90 gives quarter -1, q = 3, sine -1 and cosine kSin[0] = 0.
void sinCosDegrees(double degrees, double& sine, double& cosine) {
    // Exact at multiples of 90°, so that a baseline along a grid axis keeps exact coordinates.
    const double wrapped = std::fmod(degrees, 360.0);
    const double quarter = wrapped / 90.0;
    if (quarter == std::floor(quarter)) {
        static constexpr double kSin[] = {0, 1, 0, -1};
        // The quarter lies between -4 and 4, both excluded; adding 4 before the second fmod keeps
        // the table index within 0 to 3.
        const auto q = static_cast<int>(std::fmod(quarter + 4, 4));
        sine = kSin[q];
        cosine = kSin[(q + 1) % 4];
        return;
    }
    sine = std::sin(wrapped * kPi / 180);
    cosine = std::cos(wrapped * kPi / 180);
}

// Azimuth in degrees clockwise from the map's y axis, which is why x comes first in atan2. (1, 0)
// gives 90; (-1, 0) gives -90, returned as 270.
double azimuthOf(double x, double y) {
    double a = std::atan2(x, y) * 180 / kPi;
    return a < 0 ? a + 360 : a;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold for bytes above 127, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Strips spaces and tabs from both ends; other white space, such as a carriage return, stays.
std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    // Without this test a blank text would pass npos to substr, which throws.
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

// Unit vector in which s grows. Azimuths count clockwise from the y axis, so the sine is the x
// component: 90 gives (1, 0).
MapXY Baseline::along() const {
    double s = 0, c = 0;
    sinCosDegrees(azimuth, s, c);
    return {s, c};
}

// Unit vector in which y grows, along() turned by a quarter to the left or right. For azimuth 90
// that is (0, 1) with sideLeft and (0, -1) without.
MapXY Baseline::across() const {
    const MapXY a = along();
    return sideLeft ? MapXY{-a.y, a.x} : MapXY{a.y, -a.x};
}

double Baseline::normalAzimuth() const {
    const MapXY n = across();
    return azimuthOf(n.x, n.y);
}

// fromMap undoes this, apart from rounding, because along() and across() are perpendicular unit
// vectors.
MapXY Baseline::toMap(double s, double y) const {
    const MapXY a = along(), n = across();
    return {(origin.x + s * a.x) + y * n.x, (origin.y + s * a.y) + y * n.y};
}

// Projects the offset from the origin on the two unit vectors. With origin (100, 50), azimuth 90
// and sideLeft, the map point (130, 70) becomes s = 30 and y = 20.
void Baseline::fromMap(MapXY p, double& s, double& y) const {
    const MapXY a = along(), n = across();
    const double dx = p.x - origin.x, dy = p.y - origin.y;
    s = dx * a.x + dy * a.y;
    y = dx * n.x + dy * n.y;
}

namespace {

// What is wrong with a transect's ID, or "".
std::string idProblem(const std::string& id) {
    // The first problem found wins. readTransects and checkTransects both ask here, so the two
    // routes accept the same IDs.
    if (id.empty()) {
        return "a transect without an ID";
    }
    // size() counts bytes, so an ID with accented letters in UTF-8 reaches the limit with fewer
    // characters.
    if (id.size() > kMaxIdBytes) {
        return "an ID of " + std::to_string(id.size()) + " bytes: " + std::to_string(kMaxIdBytes) +
               " at most (the figures are named by it)";
    }
    if (id.find('/') != std::string::npos) {
        return "the ID " + quoted(id) + " holds a \"/\" (the figures are named by it)";
    }
    return "";
}

// False for NaN and infinities as well as for values too far from 0; the limit itself is accepted.
bool mapCoordinate(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate;
}

}  // namespace

// Finds the columns by their header names, so their order is free and further columns are ignored.
// The first bad row ends the reading with an exception, so the caller gets either the complete
// list or none.
std::vector<Transect> readTransects(std::string_view text, const std::string& file) {
    std::vector<Transect> transects;
    std::unordered_map<std::string, std::size_t> lines;  // the line of each ID
    std::vector<std::string> header;
    std::size_t headerLine = 0;
    std::size_t column[5];
    forEachCsvRow(text, file, [&](const CsvRow& row) {
        // headerLine doubles as the flag for a header already seen, which relies on rows being
        // numbered from 1.
        if (headerLine == 0) {
            headerLine = row.line;
            header = row.fields;
            const char* names[] = {"id", "land_x", "land_y", "sea_x", "sea_y"};
            for (std::size_t k = 0; k < 5; ++k) {
                // Names are compared trimmed and in lower case; of two matching columns the first
                // is taken.
                const auto found = std::find_if(
                    header.begin(), header.end(),
                    [&](const std::string& h) { return lowered(trimmed(h)) == names[k]; });
                if (found == header.end()) {
                    throw StudyError(file, row.line, "",
                                     std::string("no column ") + names[k] +
                                         " (the header needs ID, Land_x, Land_y, Sea_x, Sea_y)");
                }
                column[k] = static_cast<std::size_t>(found - header.begin());
            }
            return;
        }
        // The indices in column come from the header, so a row must be as long as the header
        // before they are used on its fields.
        if (row.fields.size() != header.size()) {
            throw StudyError(file, row.line, "",
                             std::to_string(row.fields.size()) + " fields where the header has " +
                                 std::to_string(header.size()));
        }
        // Tested before the row is added, so kMaxTransects rows pass and the next one is refused.
        if (transects.size() >= kMaxTransects) {
            throw StudyError(file, row.line, "",
                             "more than " + std::to_string(kMaxTransects) +
                                 " transects: a grid has " + std::to_string(kMaxTransects) +
                                 " points at most");
        }
        Transect t;
        t.id = trimmed(row.fields[column[0]]);
        t.line = row.line;
        if (const std::string problem = idProblem(t.id); !problem.empty()) {
            throw StudyError(file, row.line, "ID", problem);
        }
        // emplace leaves an existing entry alone, so for a repeated ID the map still holds the
        // line where it was first seen, which the message quotes.
        if (const auto [at, added] = lines.emplace(t.id, t.line); !added) {
            throw StudyError(file, row.line, "ID",
                             "transect " + quoted(t.id) + " again (first on line " +
                                 std::to_string(at->second) + ")");
        }
        // The order matches names[1] to names[4], which is why the loop reads column[k + 1].
        double* targets[] = {&t.land.x, &t.land.y, &t.sea.x, &t.sea.y};
        for (std::size_t k = 0; k < 4; ++k) {
            const std::string& field = row.fields[column[k + 1]];
            // parseNumber has to come first in the condition: it fills the value that
            // mapCoordinate then tests.
            if (!parseNumber(field, *targets[k]) || !mapCoordinate(*targets[k])) {
                throw StudyError(file, row.line, trimmed(header[column[k + 1]]),
                                 quoted(trimmed(field)) +
                                     " is not a finite map coordinate (at most 1e9 m from 0)");
            }
        }
        // Such a transect has no direction, and buildSite would divide by its length.
        if (t.land.x == t.sea.x && t.land.y == t.sea.y) {
            throw StudyError(file, row.line, "", "transect " + quoted(t.id) + " has no length");
        }
        transects.push_back(std::move(t));
    });
    // No row reached the callback. With a header alone headerLine is set, and the next check
    // reports that line instead.
    if (headerLine == 0) {
        throw StudyError(file, 0, "", "no header and no transects");
    }
    if (transects.empty()) {
        throw StudyError(file, headerLine, "", "a header and no transects");
    }
    return transects;
}

namespace {

// Transects from any source (a GIS layer as well as a CSV) are checked alike: their count, IDs,
// coordinates and lengths.
void checkTransects(const std::vector<Transect>& transects, const std::string& source) {
    // The rest of buildSite counts on these checks and does not repeat them, so they must run
    // before anything is computed from the transects.
    if (transects.size() > kMaxTransects) {
        throw StudyError(source, 0, "site.transects",
                         std::to_string(transects.size()) + " transects: a grid has " +
                             std::to_string(kMaxTransects) + " points at most");
    }
    std::unordered_map<std::string, std::size_t> lines;
    for (const Transect& t : transects) {
        if (const std::string problem = idProblem(t.id); !problem.empty()) {
            throw StudyError(source, t.line, "site.transects", problem);
        }
        if (const auto [at, added] = lines.emplace(t.id, t.line); !added) {
            throw StudyError(source, t.line, t.id,
                             "transect " + quoted(t.id) + " again (first at " +
                                 std::to_string(at->second) + ")");
        }
        // A NaN has to stop here: later comparisons such as f.dy < 0.1 are false for it and would
        // let it through.
        if (!mapCoordinate(t.land.x) || !mapCoordinate(t.land.y) || !mapCoordinate(t.sea.x) ||
            !mapCoordinate(t.sea.y)) {
            throw StudyError(source, t.line, t.id,
                             "an end that is not a finite map coordinate (at most 1e9 m from 0)");
        }
        if (t.land.x == t.sea.x && t.land.y == t.sea.y) {
            throw StudyError(source, t.line, t.id, "the transect has no length");
        }
    }
}

// A baseline along the transects: the principal axis of their landward ends, pointing from the
// first transect to the last, with the sea on the side they run to, through the most landward
// end so that shore positions are positive.
Baseline baselineAlongTransects(const std::vector<Transect>& transects,
                                const std::vector<MapXY>& direction, const std::string& source) {
    Baseline baseline;
    if (transects.size() < 2) {
        throw StudyError(source, 0, "site.transects",
                         "at least two transects are needed to lay a baseline along them");
    }
    // The principal axis of the landward ends, pointing from the first transect to the last.
    MapXY centre{0, 0};
    for (const Transect& t : transects) {
        centre.x += t.land.x;
        centre.y += t.land.y;
    }
    centre.x /= static_cast<double>(transects.size());
    centre.y /= static_cast<double>(transects.size());
    // Second moments about the mean, not about the map's origin, describe the spread of the points
    // themselves.
    double sxx = 0, sxy = 0, syy = 0;
    for (const Transect& t : transects) {
        const double dx = t.land.x - centre.x, dy = t.land.y - centre.y;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    // Angle of the axis from the x axis, counter-clockwise. Landward ends (0, 0), (100, 0) and
    // (200, 0) give sxx = 20000 and sxy = syy = 0, so theta = 0 and a = (1, 0), which is azimuth
    // 90.
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    MapXY a{std::cos(theta), std::sin(theta)};
    const MapXY span{transects.back().land.x - transects.front().land.x,
                     transects.back().land.y - transects.front().land.y};
    // The formula gives an axis without a sense, so it is turned round where it opposes the way
    // from the first transect to the last. The order of the transects thus decides which way s
    // grows.
    if (a.x * span.x + a.y * span.y < 0) {
        a = {-a.x, -a.y};
    }
    MapXY seaward{0, 0};
    for (const MapXY& d : direction) {
        seaward.x += d.x;
        seaward.y += d.y;
    }
    baseline.azimuth = azimuthOf(a.x, a.y);
    // The bracket is the projection of the summed transect directions on the right-hand normal
    // (a.y, -a.x); negative means the sea lies on the left. With a = (1, 0) and seaward (0, 3) it
    // is -3.
    baseline.sideLeft = (a.y * seaward.x - a.x * seaward.y) < 0;
    // Provisional: fromMap needs an origin to measure how far the landward ends lie from the axis.
    baseline.origin = centre;
    // Through the most landward of the landward ends, so that shore positions are positive.
    double yMin = std::numeric_limits<double>::infinity();
    for (const Transect& t : transects) {
        double s = 0, y = 0;
        baseline.fromMap(t.land, s, y);
        yMin = std::min(yMin, y);
    }
    // Moves the origin across the baseline without turning it. Landward ends at y = -5, 2 and 3 m
    // come to lie at 0, 7 and 8 m.
    baseline.origin = baseline.toMap(0, yMin);
    return baseline;
}

// Each transect crosses the baseline within the grid, and no two at one place (which would give
// two shore positions there).
void checkCrossings(const Site& site, const std::string& source) {
    // Indices are sorted instead of the frames, because frames and transects must keep their
    // common order. Once sorted, comparing neighbours is enough to find two crossings that are too
    // close.
    std::vector<std::size_t> order(site.transects.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        return site.frames[p].sCross < site.frames[q].sCross;
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const std::size_t p = order[k - 1], q = order[k];
        if (site.frames[q].sCross - site.frames[p].sCross < 1e-3) {
            // The error is placed at the transect from the later line and names the other one,
            // whichever comes first along the baseline.
            const std::size_t later = site.transects[p].line > site.transects[q].line ? p : q;
            const std::size_t earlier = later == p ? q : p;
            throw StudyError(source, site.transects[later].line, site.transects[later].id,
                             "the transect crosses the baseline where " +
                                 quoted(site.transects[earlier].id) +
                                 " does (within 1 mm): two shore positions at one place");
        }
    }
    const double end = site.grid.distance(site.grid.points);
    for (std::size_t k = 0; k < site.transects.size(); ++k) {
        const TransectFrame& f = site.frames[k];
        if (f.sCross < 0 || f.sCross > end) {
            throw StudyError(source, site.transects[k].line, site.transects[k].id,
                             "the transect does not cross the baseline within the grid: it "
                             "meets the baseline's line at s = " +
                                 std::to_string(f.sCross) + " m, the grid spans 0 to " +
                                 std::to_string(end) + " m");
        }
    }
}

// The seaward normal's azimuth at each point from the transects' directions, relative to the
// baseline's normal so that interpolation never crosses north.
std::vector<double> pointNormals(const Site& site, const std::vector<MapXY>& direction) {
    // Offsets from this normal are interpolated, not azimuths. With a base of 350, azimuths 355
    // and 5 become offsets 5 and 15, so halfway gives 350 + 10 = 360, where averaging 355 and 5
    // would give 180.
    const double baseNormal = site.grid.baseline.normalAzimuth();
    std::vector<std::pair<double, double>> normals;
    for (std::size_t k = 0; k < site.transects.size(); ++k) {
        normals.emplace_back(site.frames[k].sCross,
                             wrapDegrees(azimuthOf(direction[k].x, direction[k].y) - baseNormal));
    }
    std::sort(normals.begin(), normals.end());
    std::vector<double> normalsAt(site.grid.points);
    for (std::size_t j = 1; j <= site.grid.points; ++j) {
        const double s = site.grid.distance(j);
        double offset = 0;
        // Without transects, which a given baseline permits, the points take the baseline's own
        // normal.
        if (normals.empty()) {
            offset = 0;
        } else if (s <= normals.front().first) {
            // Beyond the outermost crossings the nearest transect's offset is held, not
            // extrapolated.
            offset = normals.front().second;
        } else if (s >= normals.back().first) {
            offset = normals.back().second;
        } else {
            // Here s lies strictly between the first and last crossing, so hi is neither begin nor
            // end and lo exists. checkCrossings has run before and keeps the divisor from being 0.
            const auto hi = std::upper_bound(
                normals.begin(), normals.end(), s,
                [](double v, const std::pair<double, double>& p) { return v < p.first; });
            const auto lo = hi - 1;
            const double w = (s - lo->first) / (hi->first - lo->first);
            offset = lo->second + w * (hi->second - lo->second);
        }
        // Not wrapped again, so a value may fall outside 0 to 360.
        normalsAt[j - 1] = baseNormal + offset;
    }
    return normalsAt;
}

}  // namespace

Site buildSite(const std::vector<Transect>& transects, const GridRequest& request,
               const std::string& source) {
    checkTransects(transects, source);
    Site site;
    site.transects = transects;
    Grid& grid = site.grid;
    grid.points = request.points;
    grid.first = request.first;
    grid.last = request.last;
    // Point numbers start at 1. The limits leave a neighbour on both sides of the moving points,
    // on which slopes taken across neighbouring points rely.
    if (grid.first < 2 || grid.last <= grid.first || grid.last >= grid.points) {
        throw StudyError(source, 0, "site.stretch",
                         "the moving stretch must lie inside the grid with a fixed point at "
                         "each side (2 <= first < last < points)");
    }
    std::vector<MapXY> direction(transects.size());
    for (std::size_t k = 0; k < transects.size(); ++k) {
        const double dx = transects[k].sea.x - transects[k].land.x;
        const double dy = transects[k].sea.y - transects[k].land.y;
        const double length = std::hypot(dx, dy);
        direction[k] = {dx / length, dy / length};
    }
    double sMin = std::numeric_limits<double>::infinity();
    double sMax = -sMin;
    // A given baseline keeps its origin. Otherwise the direction comes from the transects now,
    // while spacing and origin have to wait until the crossings are known.
    if (request.baseline) {
        grid.baseline = *request.baseline;
        if (!request.dx) {
            throw StudyError(source, 0, "site.dx", "a baseline given by its origin needs dx");
        }
        grid.dx = *request.dx;
    } else {
        grid.baseline = baselineAlongTransects(transects, direction, source);
    }
    const MapXY a = grid.baseline.along(), n = grid.baseline.across();
    for (std::size_t k = 0; k < transects.size(); ++k) {
        TransectFrame f;
        grid.baseline.fromMap(transects[k].land, f.s0, f.y0);
        f.ds = direction[k].x * a.x + direction[k].y * a.y;
        f.dy = direction[k].x * n.x + direction[k].y * n.y;
        // Between unit vectors dy is the sine of the angle from the baseline. The limit also keeps
        // the division by f.dy below well away from 0.
        if (f.dy < 0.1) {  // within about 6° of the baseline, or pointing landward
            throw StudyError(
                source, transects[k].line, transects[k].id,
                "the transect does not cross the baseline: it runs " +
                    std::string(f.dy <= 0 ? "landward or along it" : "almost along it") +
                    " instead of seaward across it");
        }
        // Follows the transect's line to y = 0. With s0 = 100, y0 = 30, ds = 0.6 and dy = 0.8 it
        // crosses at 100 - 30 * 0.6 / 0.8 = 77.5.
        f.sCross = f.s0 - f.y0 * f.ds / f.dy;
        sMin = std::min(sMin, f.sCross);
        sMax = std::max(sMax, f.sCross);
        site.frames.push_back(f);
    }
    if (!request.baseline) {
        // Spreads the crossings from point first + 1 to point last - 1. With first = 2, last = 12
        // and crossings from 0 to 800 m, dx = 800 / 8 = 100 m.
        grid.dx = request.dx ? *request.dx
                             : (sMax - sMin) / static_cast<double>(grid.last - grid.first - 2);
        // Written as a negation so that NaN is caught too, which 0 / 0 gives for a single crossing
        // place with last = first + 2.
        if (!(grid.dx > 0)) {
            throw StudyError(source, 0, "site.transects",
                             "the transects all cross the baseline at one place: no grid spacing");
        }
        // Point first + 1 at the first transect's crossing.
        const double shift = sMin - static_cast<double>(grid.first) * grid.dx;
        grid.baseline.origin = grid.baseline.toMap(shift, 0);
        // The frames were measured from the old origin and must move with it. For first = 2, dx =
        // 100 and sMin = 0, shift is -200, so the origin goes back 200 m and the first crossing
        // gets s = 200.
        for (TransectFrame& f : site.frames) {
            f.s0 -= shift;
            f.sCross -= shift;
        }
    }
    // With last = first + 2 and differing crossings the division above gives an infinite dx, which
    // is refused here.
    if (!(grid.dx > 0) || !std::isfinite(grid.dx)) {
        throw StudyError(source, 0, "site.dx", "dx must be a positive number");
    }
    // The model holds positions along the coast in single precision.
    if (grid.dx < 1e-3 || grid.dx > 1e6) {
        throw StudyError(source, 0, "site.dx",
                         "a grid spacing of " + text::jsonNumber(grid.dx) +
                             " m: the model takes 0.001 m to 1000 km");
    }
    checkCrossings(site, source);
    site.pointNormals = pointNormals(site, direction);
    return site;
}

// Exact match, case included. SIZE_MAX stands for an unknown ID, so callers must test for it
// before indexing.
std::size_t Site::transectIndex(const std::string& id) const {
    for (std::size_t k = 0; k < transects.size(); ++k) {
        if (transects[k].id == id) {
            return k;
        }
    }
    return SIZE_MAX;
}

// Cuts each transect's line with the segments between neighbouring grid points. A transect that
// meets no segment keeps NaN; the shoreline is not extended beyond the grid.
std::vector<double> Site::toTransects(const std::vector<double>& shore) const {
    std::vector<double> distances(frames.size(), std::nan(""));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const TransectFrame& f = frames[k];
        // Where the shoreline crosses a transect more than once, the most seaward crossing is
        // kept. Distances may be negative, hence the start at minus infinity.
        double best = -std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j + 1 < shore.size(); ++j) {
            const double s1 = grid.distance(j + 1), s2 = grid.distance(j + 2);
            const double ds = s2 - s1, dy = shore[j + 1] - shore[j];
            // s0 + d·f.ds = s1 + τ·ds and y0 + d·f.dy = y1 + τ·dy, solved by Cramer's rule.
            const double det = -f.ds * dy + f.dy * ds;
            // The segment runs parallel to the transect, so there is no single crossing to
            // compute.
            if (det == 0) {
                continue;
            }
            const double rs = s1 - f.s0, ry = shore[j] - f.y0;
            const double d = (-rs * dy + ry * ds) / det;
            const double tau = (f.ds * ry - f.dy * rs) / det;
            if (tau >= 0 && tau <= 1 && d > best) {
                best = d;
            }
        }
        if (std::isfinite(best)) {
            distances[k] = best;
        }
    }
    return distances;
}

namespace {

// Shore positions at the grid's points from points (s, y): linear between them, and beyond the
// outermost ones along the line through the last two.
std::vector<double> interpolateAlong(const Grid& grid,
                                     std::vector<std::pair<double, double>> points) {
    std::sort(points.begin(), points.end());
    std::vector<double> shore(grid.points);
    for (std::size_t j = 1; j <= grid.points; ++j) {
        const double s = grid.distance(j);
        // One position gives no slope, so the shore runs parallel to the baseline through it.
        if (points.size() == 1) {
            shore[j - 1] = points.front().second;
            continue;
        }
        auto hi = std::upper_bound(
            points.begin(), points.end(), s,
            [](double v, const std::pair<double, double>& p) { return v < p.first; });
        // Clamping keeps a pair to work with beyond the ends, where w leaves 0 to 1 and
        // extrapolates. Points (100, 5) and (200, 15) give at s = 250 the weight 1.5 and y = 5 +
        // 1.5 * 10 = 20.
        hi = std::clamp(hi, points.begin() + 1, points.end() - 1);
        const auto lo = hi - 1;
        const double w = (s - lo->first) / (hi->first - lo->first);
        shore[j - 1] = lo->second + w * (hi->second - lo->second);
    }
    return shore;
}

}  // namespace

// Missing distances (NaN) are skipped and bridged by their neighbours; where the two lists differ
// in length, the surplus is ignored.
std::vector<double> Site::fromTransects(const std::vector<double>& distances) const {
    std::vector<std::pair<double, double>> points;
    for (std::size_t k = 0; k < frames.size() && k < distances.size(); ++k) {
        if (std::isfinite(distances[k])) {
            const TransectFrame& f = frames[k];
            // On an oblique transect s changes with the distance as well as y, so the point
            // generally does not lie at sCross.
            points.emplace_back(f.s0 + distances[k] * f.ds, f.y0 + distances[k] * f.dy);
        }
    }
    if (points.empty()) {
        throw std::invalid_argument("no transect has a position");
    }
    return interpolateAlong(grid, std::move(points));
}

// The vertices are sorted by s before interpolation, so their order along the line has no effect
// on the result.
std::vector<double> Site::fromMapLine(const std::vector<MapXY>& line) const {
    std::vector<std::pair<double, double>> points;
    for (const MapXY& p : line) {
        double s = 0, y = 0;
        grid.baseline.fromMap(p, s, y);
        points.emplace_back(s, y);
    }
    // Stricter than fromTransects, which accepts a single position.
    if (points.size() < 2) {
        throw std::invalid_argument("a line needs two vertices or more");
    }
    return interpolateAlong(grid, std::move(points));
}

}  // namespace lido::study
