// The schemes a session can run its steps with, and the options of the face-centred one.
//
// `classic` is lido's own numerics (model.h), the default everywhere, exact to the bit.
// `face-centred` (face_centred.h) is the standard one-line discretisation: the rate of the face
// between points i - 1 and i takes the slope (y[i] - y[i-1]) / dx and the face's own waves, so
// every mode of the shoreline is damped; its state is in double precision, its stretch, ends,
// structures, sources and transport law are chosen here, and its steps are cut into as many
// sub-steps as stability needs.
//
// Numbering follows the rest of the program: point j is the coastline's point j (1 to its point
// count); face j lies between points j - 1 and j, so the stretch first..last has the end faces
// `first` and `last + 1` and the inner faces first + 1 to last. Rates are positive towards
// higher point numbers. Volumes are in the unit of positions cubed (m3), times in the unit of
// dt: any unit for the `lido` law, seconds for the `cerc` law.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lido::model {

enum class SchemeKind { Classic, FaceCentred };
// "classic", "face-centred".
const char* schemeName(SchemeKind kind);
std::optional<SchemeKind> schemeFromName(std::string_view name);

// An end face of the moving stretch.
enum class EndKind {
    Closed,  // no sand crosses it
    Open,    // it carries its inner neighbour's rate (zero gradient): the drift passes freely
    Rate,    // it carries a given rate
};
// "closed", "open", "rate".
const char* endName(EndKind kind);

struct EndCondition {
    EndKind kind = EndKind::Closed;
    // Rate: the volume per unit time the face brings INTO the stretch at this end (sand bypassing
    // into it); negative takes it out. Sand taken out is limited to what lies above the limit line.
    double rate = 0;
};

enum class LawKind {
    Lido,  // coefficient * 4.266666889190674 * h^3.5 * sin 2 alpha, per unit time of dt
    Cerc,  // coefficient * rho sqrt(g) / (16 sqrt(gamma) (rhoSand - rho) (1 - p)) h^2.5 sin 2
           // alpha, m3/s
};
// "lido", "cerc".
const char* lawName(LawKind kind);

// The transport law: Q = amplitude(h) * sin 2 alpha across a face, h the face's breaking wave
// height (the mean of its two points') and alpha the angle between the face's waves and the
// face's shoreline, alpha = theta - atan(slope).
struct TransportLaw {
    LawKind kind = LawKind::Lido;
    double coefficient = 1;      // the lido law's factor (default 1); K of the CERC law (0.39)
    double breakerIndex = 0.78;  // gamma_b, breaking height over depth (cerc)
    double waterDensity = 1025;  // rho, kg/m3 (cerc)
    double sandDensity = 2650;   // rho_s, kg/m3 (cerc)
    double porosity = 0.4;       // p of the deposit (cerc)
    double gravity = 9.81;       // g, m/s2 (cerc)

    static TransportLaw lido(double factor = 1);
    static TransportLaw cerc(double k = 0.39);
    // The factor in front of the height's power: amplitude(h) = scale() * h^exponent().
    double scale() const;
    double exponent() const;  // 3.5 or 2.5
};

enum class StructureKind { Groyne, Jetty };
// "groyne", "jetty".
const char* structureName(StructureKind kind);

// A groyne or a jetty at an inner face of the stretch. It passes the fraction
//   F = bypass + permeability * (1 - bypass)
// of the drift that reaches it: the rate its face's waves drive along the coast on either side of
// it, whose orientation is the chord of the shoreline from the structure before it (or the
// stretch's first point) to the one after it (or the stretch's last point). The drift follows
// the coast as the compartments between structures turn, not the fillet against the structure
// itself, so a fraction means the same on every grid. F = 0 is a total barrier; a bypass that
// follows from the length rises to 1 as the fillet reaches the tip.
struct Structure {
    StructureKind kind = StructureKind::Groyne;
    std::int32_t face = 0;         // between points face - 1 and face
    std::optional<double> bypass;  // the bypassed fraction, 0 to 1; or
    std::optional<double> length;  // the tip's distance seaward of the initial shoreline at the
                                   // face, from which the bypass follows as GENESIS computes it:
                                   // 1 - D_G / D_LT with D_G = A d^(2/3) the depth at the tip
                                   // (d its distance from the updrift shoreline, A the profile's
                                   // shape) and D_LT the face's active depth; 0 when D_G >= D_LT
    double permeability = 0;       // 0 to 1. Neither bypass nor length: bypass 0.
    std::string where;             // where it was given ("groynes.csv:3"), for messages
};

// Sand added to (rate > 0: a nourishment, a river) or removed from (rate < 0: mining) a reach of
// points, spread evenly over them, while the session's time lies within [start, end).
struct Source {
    std::string name;
    std::int32_t first = 0;
    std::int32_t last = 0;
    double rate = 0;  // volume per unit time over the whole reach
    double start = 0;
    double end = std::numeric_limits<double>::infinity();
    std::string where;  // where it was given, for messages
};

// A parameter of a per-point term: one value for every point, or one per point.
struct PointValues {
    double value = 0;
    std::vector<double> perPoint;  // when given: by point number, element 0 unused
    double at(std::int32_t point) const {
        return perPoint.empty() ? value : perPoint[static_cast<std::size_t>(point)];
    }
};

// Per-point rates of shore change added to the longshore change of every sub-step, in shore
// position per unit time of dt. Each acts only when it is on.
//
// The equilibrium cross-shore term (Yates, Guza and O'Reilly 2009):
//     dy_c/dt = C * E^(1/2) * (E - E_eq(y_c)),   E_eq(y_c) = a y_c + b,
// E the wave energy H^2 (m^2) each interval gives at each point (ShoreForcing::energy), y_c the
// cross-shore term's own part of the shore's change since the start (0 at the start, so b is the
// energy the starting shoreline is in equilibrium with). The shore moves by dy_c; the longshore
// change, the sea level and the trend move the shore but not y_c, so the equilibrium does not
// undo them: the terms add. Sign convention: y grows seaward, a < 0 (a wider beach is in
// equilibrium with smaller waves) and C <= 0, so waves above the equilibrium energy
// (E > E_eq) erode with C = C- (`erosion`) and waves below it accrete with C = C+
// (`accretion`). Under constant E, y_c relaxes exponentially to (E - b) / a at the rate
// |C E^(1/2) a|.
struct CrossShoreTerm {
    bool on = false;
    PointValues a;          // m^2 per unit of shore position, below 0
    PointValues b;          // m^2
    PointValues accretion;  // C+, at most 0: (shore per unit time) per m^3, where E < E_eq
    PointValues erosion;    // C-, at most 0: where E > E_eq
};

// Sea-level rise by the Bruun rule: dy/dt = -(dS/dt) / tan(beta), dS/dt the rate each interval
// gives (ShoreForcing::seaLevelRate), tan(beta) the active profile's slope.
struct SeaLevelTerm {
    bool on = false;
    PointValues slope;  // tan(beta), above 0
};

// A residual linear trend: dy/dt = v.
struct TrendTerm {
    bool on = false;
    PointValues rate;  // v, shore position per unit time
};

struct ShoreTerms {
    CrossShoreTerm crossShore;
    SeaLevelTerm seaLevel;
    TrendTerm trend;
    bool any() const { return crossShore.on || seaLevel.on || trend.on; }
};

struct FaceCentredOptions {
    std::int32_t first = 0;  // the stretch's first moving point; 0: point 2
    std::int32_t last = 0;   // its last; 0: the coast's last point but one
    EndCondition low;        // at face `first`
    EndCondition high;       // at face `last + 1`
    TransportLaw law;
    double profileShape = 0.1;  // A in the equilibrium profile depth = A x^(2/3), m^(1/3)
    std::vector<Structure> structures;
    std::vector<Source> sources;
    ShoreTerms terms;
};

// What a session runs with.
struct SchemeOptions {
    SchemeKind kind = SchemeKind::Classic;
    FaceCentredOptions faceCentred;  // used by the face-centred scheme only
};

// Options that cannot be used. `option()` is the option's name as the command line and the
// scheme description call it ("coefficient", "stretch", "low-end", "high-end", "structures",
// "sources", ...); what() is one sentence that names it.
class OptionError : public std::invalid_argument {
  public:
    OptionError(std::string option, const std::string& message)
        : std::invalid_argument(message), option_(std::move(option)) {}
    const std::string& option() const { return option_; }

  private:
    std::string option_;
};

// The options' own values (a coefficient above 0, fractions within 0 to 1, windows that do not
// end before they start, the terms' parameters within their bounds: a < 0, C+ and C- at most 0,
// tan(beta) above 0, ...). Throws OptionError ("cross-shore", "sea-level", "trend" for the
// terms).
void checkOptions(const FaceCentredOptions& options);

// The stretch a coast of `pointCount` points gets: the options' first and last, or their
// defaults.
struct Stretch {
    std::int32_t first = 0;
    std::int32_t last = 0;
};
Stretch stretchOf(const FaceCentredOptions& options, std::int32_t pointCount);

// The options against the coast: the stretch within its points, every structure at an inner face
// of the stretch, every source's reach within it, per-point values for every point. Includes
// checkOptions. Throws OptionError.
void checkOptions(const FaceCentredOptions& options, std::int32_t pointCount);

}  // namespace lido::model
