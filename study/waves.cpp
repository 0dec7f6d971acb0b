#include "study/waves.h"

#include <cmath>
#include <limits>

namespace lido::study {

double dispersionKh(double period, double depth) {
    const double omega = 2 * kPi / period;
    const double y = omega * omega * depth / kGravity;  // kh tanh(kh) = y
    // First guess within 1.5 % everywhere (Fenton and McKee's explicit form), then Newton on
    // F(x) = x tanh x − y, F'(x) = tanh x + x (1 − tanh² x); each step squares the error.
    double x = y / std::pow(std::tanh(std::pow(y, 0.75)), 2.0 / 3.0);
    for (int k = 0; k < 20; ++k) {
        const double t = std::tanh(x);
        const double step = (x * t - y) / (t + x * (1 - t * t));
        x -= step;
        if (std::fabs(step) <= 4 * std::numeric_limits<double>::epsilon() * x) {
            break;
        }
    }
    return x;
}

LinearWave linearWave(double period, double depth) {
    LinearWave wave;
    wave.kh = dispersionKh(period, depth);
    const double k = wave.kh / depth;
    const double omega = 2 * kPi / period;
    wave.length = 2 * kPi / k;
    wave.celerity = omega / k;
    const double twoKh = 2 * wave.kh;
    const double n = twoKh > 700 ? 0.5 : 0.5 * (1 + twoKh / std::sinh(twoKh));
    wave.group = n * wave.celerity;
    return wave;
}

namespace {

// At x = kh for the wave's ω: the depth, the celerity, n, and the derivative terms, from one
// expm1 (e^2x − 1) for the hyperbolic functions.
struct AtKh {
    double depth, celerity, group, s;  // s = 2x / sinh 2x
    double dsdLnx;                     // x ds/dx
};

AtKh atKh(double x, double omega) {
    AtKh at{};
    const double twoX = 2 * x;
    if (twoX > 700) {
        at.depth = kGravity * x / (omega * omega);
        at.s = 0;
        at.dsdLnx = 0;
    } else {
        const double em = std::expm1(twoX);  // e^2x − 1
        const double e2 = em + 1;
        const double t = em / (em + 2);  // tanh x
        const double sh = em * (em + 2) / (2 * e2);
        const double ch = (e2 + 1 / e2) / 2;
        at.depth = kGravity * x * t / (omega * omega);
        at.s = twoX / sh;
        at.dsdLnx = x * (2 * sh - 2 * twoX * ch) / (sh * sh);
    }
    at.celerity = omega * at.depth / x;
    at.group = 0.5 * (1 + at.s) * at.celerity;
    return at;
}

}  // namespace

Offshore offshoreWave(double period, double depth) {
    Offshore o;
    o.period = period;
    o.depth = depth;
    o.omega = 2 * kPi / period;
    o.kh = dispersionKh(period, depth);
    const AtKh at = atKh(o.kh, o.omega);
    o.celerity = at.celerity;
    o.group = at.group;
    return o;
}

Breaking breakWave(double height, double period, double angle, double depth, double gamma) {
    return breakWave(offshoreWave(period, depth), height, angle, gamma);
}

Breaking breakWave(const Offshore& off, double height, double angle, double gamma, double guess) {
    Breaking result;
    if (std::fabs(angle) >= kPi / 2) {
        result.leavesShore = true;
        return result;
    }
    if (height <= 0) {
        result.angle = angle;
        return result;
    }
    if (height >= gamma * off.depth) {
        result.height = height;
        result.depth = off.depth;
        result.angle = angle;
        result.brokenOffshore = true;
        return result;
    }
    const double omega = off.omega;
    const double x0 = off.kh;
    const double snell = std::sin(angle) / off.celerity;  // sin θ / c, the same on every contour
    const double flux = height * height * off.group * std::cos(angle);
    const double target = std::log(flux / (gamma * gamma));
    // r(x) = ln(h² cg cos θ) − ln(F / γ²), and its derivative in ln x:
    // d ln h = 1 + s, d ln c = s, d ln n = x ds/dx / (1 + s), d ln cos θ = −tan² θ · s.
    // Newton's steps in ln x, kept inside the bracket [low, high] where r changes sign.
    // First guess from shallow water (cg = √(g h), cos θ = 1): γ² h^2.5 √g = F.
    const double hShallow = std::pow(flux / (gamma * gamma * std::sqrt(kGravity)), 0.4);
    double x = guess > 0 && guess < x0
                   ? guess
                   : std::min(omega * std::sqrt(hShallow / kGravity), 0.999 * x0);
    double low = x0 * 1e-26, high = x0;
    for (int k = 0; k < 100; ++k) {
        const AtKh at = atKh(x, omega);
        const double sine = snell * at.celerity;
        const double cosine2 = 1 - sine * sine;
        const double r = std::log(at.depth * at.depth * at.group * std::sqrt(cosine2)) - target;
        if (r == 0) {
            break;
        }
        (r < 0 ? low : high) = x;
        const double derivative =
            2 * (1 + at.s) + at.s + at.dsdLnx / (1 + at.s) - sine * sine / cosine2 * at.s;
        // x·e^δ for the step δ in ln x; its second-order series once δ is small (the next
        // step removes the δ³/6 it leaves).
        const double step = -r / derivative;
        double next =
            std::fabs(step) < 0.05 ? x * (1 + step * (1 + 0.5 * step)) : x * std::exp(step);
        if (derivative > 0 &&
            std::fabs(next - x) <= 2 * std::numeric_limits<double>::epsilon() * x) {
            break;  // converged: the step is below the last bit
        }
        if (!(derivative > 0) || !(next > low && next < high)) {
            next = std::sqrt(low * high);  // Newton left the bracket: bisect in ln x
            if (next == low || next == high) {
                break;
            }
        }
        x = next;
    }
    const AtKh at = atKh(x, omega);
    result.depth = at.depth;
    result.height = gamma * at.depth;
    result.angle = std::asin(snell * at.celerity);
    result.kh = x;
    return result;
}

double wrapDegrees(double degrees) {
    double d = std::fmod(degrees + 180.0, 360.0);
    if (d < 0) {
        d += 360.0;
    }
    return d - 180.0;
}

double modelAngle(double from, double normal, bool pointsGrowLeft) {
    const double d = wrapDegrees(from - normal);
    return (pointsGrowLeft ? d : -d) * kPi / 180.0;
}

PointForcing transformRecord(double hs, double tp, double from, double h0, double gamma,
                             double localNormal, double baselineNormal, bool pointsGrowLeft) {
    return transformRecord(offshoreWave(tp, h0), hs, from, gamma, localNormal, baselineNormal,
                           pointsGrowLeft);
}

PointForcing transformRecord(const Offshore& offshore, double hs, double from, double gamma,
                             double localNormal, double baselineNormal, bool pointsGrowLeft,
                             double guess) {
    PointForcing forcing;
    // The direction of travel against the local normal: waves from the normal's direction
    // travel straight in; the sign of θ0 is kept through refraction.
    const double relative = wrapDegrees(from - localNormal);
    if (std::fabs(relative) >= 90 || hs <= 0) {
        return forcing;  // from the land side, or calm: no transport
    }
    const Breaking b = breakWave(offshore, hs, relative * kPi / 180.0, gamma, guess);
    forcing.height = b.height;
    forcing.kh = b.kh;
    // The breaking direction is localNormal + θb (as a "from" direction).
    forcing.angle = modelAngle(localNormal + b.angle * 180.0 / kPi, baselineNormal, pointsGrowLeft);
    return forcing;
}

}  // namespace lido::study
