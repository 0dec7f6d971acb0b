// The schemes' names and the face-centred scheme's options.
#include "model/scheme.h"

#include <cmath>
#include <set>
#include <sstream>

#include "model/model.h"

namespace lido::model {

namespace {

// Ten significant digits keep a refused value recognisable in its message: 1234567.5 is shown
// whole, where the stream's default of six would give 1.23457e+06.
std::string shown(double value) {
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

// "structure 2 (groynes.csv:3)" or "structure 2".
std::string itemName(const char* what, std::size_t index, const std::string& where) {
    // The index counts from 0 and the message from 1, so index 1 gives "structure 2".
    std::string name = std::string(what) + " " + std::to_string(index + 1);
    return where.empty() ? name : name + " (" + where + ")";
}

void fraction(const std::string& option, const std::string& item, const char* what, double value) {
    // The range test is negated rather than written as value < 0 || value > 1, because every
    // comparison with NaN is false and NaN must be refused too. Both 0 and 1 pass.
    if (!(value >= 0 && value <= 1)) {
        throw OptionError(option,
                          item + ": the " + what + " must lie within 0 to 1, not " + shown(value));
    }
}

void positive(const std::string& option, const std::string& what, double value) {
    // NaN fails the first test and infinity only the second, so both are needed.
    if (!(value > 0) || !std::isfinite(value)) {
        throw OptionError(option, "the " + what + " must be above 0, not " + shown(value));
    }
}

// The option's name is also the wording of the message ("the low-end rate ..."). The rate is
// looked at only when the kind uses it.
void endRate(const char* option, const EndCondition& end) {
    if (end.kind == EndKind::Rate && !std::isfinite(end.rate)) {
        throw OptionError(option, std::string("the ") + option + " rate must be a finite number");
    }
}

// A per-point parameter whose every value must pass `ok`: "the cross-shore term's a must be
// below 0 (...), not 0.01 at point 7".
template <typename Ok>
void pointValues(const char* option, const std::string& what, const PointValues& values, Ok ok,
                 const char* bound) {
    // Throws on every call, so the callers below stop at the first bad value. Point 0 stands for
    // the single value shared by the coast and leaves " at point" out of the message.
    auto refuse = [&](double value, std::size_t point) {
        throw OptionError(option, "the " + what + " must be " + bound + ", not " + shown(value) +
                                      (point == 0 ? "" : " at point " + std::to_string(point)));
    };
    // An empty perPoint means that one value holds for every point.
    if (values.perPoint.empty()) {
        if (!(std::isfinite(values.value) && ok(values.value))) {
            refuse(values.value, 0);
        }
        return;
    }
    // Values are stored under their point's number, which starts at 1, so slot 0 is skipped.
    // Finiteness is tested before ok, which therefore never has to consider NaN or infinity.
    for (std::size_t j = 1; j < values.perPoint.size(); ++j) {
        if (!(std::isfinite(values.perPoint[j]) && ok(values.perPoint[j]))) {
            refuse(values.perPoint[j], j);
        }
    }
}

void checkTerms(const ShoreTerms& terms) {
    // Accepts everything, since pointValues has already refused values that are not finite.
    const auto finite = [](double) { return true; };
    const auto negative = [](double v) { return v < 0; };
    const auto notPositive = [](double v) { return v <= 0; };
    // A term that is switched off is not checked, so whatever values it holds cannot cause a
    // refusal.
    if (terms.crossShore.on) {
        const CrossShoreTerm& x = terms.crossShore;
        pointValues("cross-shore", "cross-shore term's a", x.a, negative,
                    "below 0 (a wider beach is in equilibrium with smaller waves)");
        pointValues("cross-shore", "cross-shore term's b", x.b, finite, "a finite number");
        pointValues("cross-shore", "cross-shore term's C+", x.accretion, notPositive,
                    "at most 0 (with a < 0, a C above 0 would drive the shore away from its "
                    "equilibrium)");
        pointValues("cross-shore", "cross-shore term's C-", x.erosion, notPositive,
                    "at most 0 (with a < 0, a C above 0 would drive the shore away from its "
                    "equilibrium)");
    }
    if (terms.seaLevel.on) {
        pointValues(
            "sea-level", "profile slope tan(beta)", terms.seaLevel.slope,
            [](double v) { return v > 0; }, "above 0");
    }
    if (terms.trend.on) {
        pointValues("trend", "trend", terms.trend.rate, finite, "a finite number");
    }
}

// Separate from checkTerms because it needs the coast's point count, which only the two-argument
// checkOptions has.
void termSizes(const ShoreTerms& terms, std::int32_t pointCount) {
    // One more than the points, for the unused slot 0: a coast of 100 points needs 101 entries.
    const std::size_t size = static_cast<std::size_t>(pointCount) + 1;
    auto fits = [&](const char* option, const char* what, const PointValues& values) {
        // An empty list is the single-value case and fits any coast. Testing it first also keeps
        // size() - 1 in the message from wrapping below zero.
        if (!values.perPoint.empty() && values.perPoint.size() != size) {
            throw OptionError(option, std::string("the ") + what + " gives " +
                                          std::to_string(values.perPoint.size() - 1) +
                                          " per-point values for a coast of " +
                                          std::to_string(pointCount) + " points");
        }
    };
    if (terms.crossShore.on) {
        fits("cross-shore", "cross-shore term's a", terms.crossShore.a);
        fits("cross-shore", "cross-shore term's b", terms.crossShore.b);
        fits("cross-shore", "cross-shore term's C+", terms.crossShore.accretion);
        fits("cross-shore", "cross-shore term's C-", terms.crossShore.erosion);
    }
    if (terms.seaLevel.on) {
        fits("sea-level", "profile slope tan(beta)", terms.seaLevel.slope);
    }
    if (terms.trend.on) {
        fits("trend", "trend", terms.trend.rate);
    }
}

}  // namespace

// These words are written to the scheme file and read back through schemeFromName, so the two
// functions must change together.
const char* schemeName(SchemeKind kind) {
    return kind == SchemeKind::FaceCentred ? "face-centred" : "classic";
}

// The match is exact, including case and hyphen. Anything else gives no value, and the caller
// decides how to report it.
std::optional<SchemeKind> schemeFromName(std::string_view name) {
    if (name == "classic") {
        return SchemeKind::Classic;
    }
    if (name == "face-centred") {
        return SchemeKind::FaceCentred;
    }
    return std::nullopt;
}

const char* endName(EndKind kind) {
    switch (kind) {
        case EndKind::Open:
            return "open";
        case EndKind::Rate:
            return "rate";
        // Leaves the switch for the return below, which also serves a value that matches no
        // enumerator.
        case EndKind::Closed:
            break;
    }
    return "closed";
}

// The scheme file's reader accepts exactly these two words, so a new law needs its name in both
// places.
const char* lawName(LawKind kind) {
    return kind == LawKind::Cerc ? "cerc" : "lido";
}

const char* structureName(StructureKind kind) {
    return kind == StructureKind::Jetty ? "jetty" : "groyne";
}

// Sets only the kind and the factor. The other members keep their defaults, which scale() does not
// read for this law.
TransportLaw TransportLaw::lido(double factor) {
    TransportLaw law;
    law.kind = LawKind::Lido;
    law.coefficient = factor;
    return law;
}

TransportLaw TransportLaw::cerc(double k) {
    TransportLaw law;
    law.kind = LawKind::Cerc;
    law.coefficient = k;
    return law;
}

// The Cerc branch divides by the root of the breaker index, the density difference and 1 -
// porosity, so the law must have passed checkOptions for the result to be meaningful. With
// coefficient 0.39, densities 1025 and 2650, gravity 9.81, breaker index 0.78 and porosity 0.4 it
// gives 1252.05 / 13777.5, about 0.0909.
double TransportLaw::scale() const {
    if (kind == LawKind::Lido) {
        return coefficient * kTransportFactor;
    }
    return coefficient * waterDensity * std::sqrt(gravity) /
           (16.0 * std::sqrt(breakerIndex) * (sandDensity - waterDensity) * (1.0 - porosity));
}

// Chosen by the same kind as scale(), so the factor and the exponent belong together and must come
// from one law.
double TransportLaw::exponent() const {
    return kind == LawKind::Lido ? kHeightExponent : 2.5;
}

// The checks that need no coast, made before the point count is known. The first failure throws,
// naming its option, and later checks rely on earlier ones having passed.
void checkOptions(const FaceCentredOptions& options) {
    // 0 passes because it means "not given"; stretchOf puts the default in its place.
    if (options.first < 0 || options.last < 0) {
        throw OptionError("stretch", "the stretch's points must be 1 or more");
    }
    // The ends are compared only when both are given. First 5 with last 0 passes here and is
    // judged later, once the point count settles the last point.
    if (options.first != 0 && options.last != 0 && options.first > options.last) {
        throw OptionError("stretch", "the stretch's first point " + std::to_string(options.first) +
                                         " lies after its last, " + std::to_string(options.last));
    }
    endRate("low-end", options.low);
    endRate("high-end", options.high);
    const TransportLaw& law = options.law;
    positive("coefficient", "coefficient", law.coefficient);
    // The other law does not use these quantities, so they are left unchecked for it.
    if (law.kind == LawKind::Cerc) {
        positive("breaker-index", "breaker index", law.breakerIndex);
        positive("water-density", "water density", law.waterDensity);
        positive("gravity", "gravity", law.gravity);
        // Compared with a water density already known to be positive and finite; equal densities
        // would make scale() divide by zero.
        if (!(law.sandDensity > law.waterDensity) || !std::isfinite(law.sandDensity)) {
            throw OptionError("sand-density", "the sand density must be above the water density (" +
                                                  shown(law.waterDensity) + "), not " +
                                                  shown(law.sandDensity));
        }
        // 1 is excluded because scale() divides by 1 - porosity.
        if (!(law.porosity >= 0 && law.porosity < 1)) {
            throw OptionError("porosity", "the porosity must lie within 0 to 1 (1 excluded), not " +
                                              shown(law.porosity));
        }
    }
    // Each factor can be finite and the product still overflow: a Cerc coefficient of 1e308 times
    // a density of 1025 is infinite. It comes after the range checks, so the divisor's factors are
    // already known to be positive.
    if (!std::isfinite(law.scale())) {
        throw OptionError("coefficient", "the transport law's factor is too large");
    }
    positive("profile-shape", "profile shape A", options.profileShape);
    for (std::size_t k = 0; k < options.structures.size(); ++k) {
        const Structure& s = options.structures[k];
        const std::string item = itemName(structureName(s.kind), k, s.where);
        // Tests whether the two are present, not their values, so a bypass of 0 beside a length is
        // refused as well. Having neither is accepted.
        if (s.bypass && s.length) {
            throw OptionError("structures", item + ": give its bypass or its length, not both");
        }
        if (s.bypass) {
            fraction("structures", item, "bypass", *s.bypass);
        }
        if (s.length && (!(*s.length > 0) || !std::isfinite(*s.length))) {
            throw OptionError("structures",
                              item + ": the length must be above 0, not " + shown(*s.length));
        }
        fraction("structures", item, "permeability", s.permeability);
    }
    for (std::size_t k = 0; k < options.sources.size(); ++k) {
        const Source& s = options.sources[k];
        const std::string item =
            itemName("source", k, s.where) + (s.name.empty() ? "" : " \"" + s.name + "\"");
        // Either sign passes, as does 0.
        if (!std::isfinite(s.rate)) {
            throw OptionError("sources", item + ": the rate must be a finite number");
        }
        // Equal ends are allowed and name a single point.
        if (s.first > s.last) {
            throw OptionError("sources", item + ": its first point " + std::to_string(s.first) +
                                             " lies after its last, " + std::to_string(s.last));
        }
        // A window may be open, from minus infinity or to plus infinity, but may not start at plus
        // infinity or end at minus infinity. NaN has to be caught here, since the comparison below
        // would be false for it and let it through.
        if (std::isnan(s.start) || std::isnan(s.end) || s.start == HUGE_VAL || s.end == -HUGE_VAL) {
            throw OptionError("sources", item + ": its window must be numbers");
        }
        if (s.end < s.start) {
            throw OptionError("sources", item + ": its window ends (" + shown(s.end) +
                                             ") before it starts (" + shown(s.start) + ")");
        }
    }
    checkTerms(options.terms);
}

// Replaces each end left at 0 by its default, leaving out the coast's two outermost points. For
// 100 points, 0 and 0 give 2 to 99, and 10 and 0 give 10 to 99. Nothing is checked here, so the
// result may be empty.
Stretch stretchOf(const FaceCentredOptions& options, std::int32_t pointCount) {
    return {options.first != 0 ? options.first : 2,
            options.last != 0 ? options.last : pointCount - 1};
}

// Runs the checks without a coast first, so that the ones below can count on ends that are not
// negative and on sources whose first point does not lie after their last.
void checkOptions(const FaceCentredOptions& options, std::int32_t pointCount) {
    checkOptions(options);
    termSizes(options.terms, pointCount);
    const Stretch stretch = stretchOf(options, pointCount);
    const std::string coast = "the coast's points 1 to " + std::to_string(pointCount);
    // Tests the ends as given, not as resolved, so a default is never blamed on the user.
    if ((options.first != 0 && options.first > pointCount) ||
        (options.last != 0 && options.last > pointCount)) {
        throw OptionError("stretch", "the stretch " + std::to_string(stretch.first) + " to " +
                                         std::to_string(stretch.last) + " reaches outside " +
                                         coast);
    }
    // One given end can cross the other's default: first 100 on a coast of 100 points meets the
    // default last of 99.
    if ((options.first != 0 || options.last != 0) && stretch.first > stretch.last) {
        throw OptionError("stretch", "the stretch " + std::to_string(stretch.first) + " to " +
                                         std::to_string(stretch.last) + " holds no point of " +
                                         coast);
    }
    // Face n lies between points n - 1 and n, so a stretch of 2 to 99 has inner faces 3 to 99.
    const std::string inner = "the moving stretch's inner faces " +
                              std::to_string(stretch.first + 1) + " to " +
                              std::to_string(stretch.last);
    std::set<std::int32_t> faces;
    for (std::size_t k = 0; k < options.structures.size(); ++k) {
        const Structure& s = options.structures[k];
        const std::string item = itemName(structureName(s.kind), k, s.where);
        // Tested before the stretch so that a face off the coast gets its own message.
        if (s.face < 2 || s.face > pointCount) {
            throw OptionError("structures", item + ": face " + std::to_string(s.face) +
                                                " lies outside the coast, whose faces between "
                                                "points run from 2 to " +
                                                std::to_string(pointCount));
        }
        // The stretch's first face is refused along with those outside: on a stretch of 2 to 99,
        // face 2 is an end.
        if (s.face <= stretch.first || s.face > stretch.last) {
            throw OptionError("structures", item + ": face " + std::to_string(s.face) +
                                                " is not one of " + inner +
                                                " (an end face takes an end condition)");
        }
        // insert reports false when the face is already in the set, so the later of two structures
        // is the one named.
        if (!faces.insert(s.face).second) {
            throw OptionError("structures", item + ": face " + std::to_string(s.face) +
                                                " already holds a structure");
        }
    }
    for (std::size_t k = 0; k < options.sources.size(); ++k) {
        const Source& s = options.sources[k];
        const std::string item =
            itemName("source", k, s.where) + (s.name.empty() ? "" : " \"" + s.name + "\"");
        const std::string reach =
            "its points " + std::to_string(s.first) + " to " + std::to_string(s.last);
        // Two comparisons are enough, because first is known not to exceed last.
        if (s.first < 1 || s.last > pointCount) {
            throw OptionError("sources", item + ": " + reach + " reach outside " + coast);
        }
        if (s.first < stretch.first || s.last > stretch.last) {
            throw OptionError("sources", item + ": " + reach +
                                             " reach outside the moving stretch " +
                                             std::to_string(stretch.first) + " to " +
                                             std::to_string(stretch.last));
        }
    }
}

}  // namespace lido::model
