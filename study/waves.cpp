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

// At x = kh for the wave's ω: the depth, the celerity, n, and the derivative terms.
struct AtKh {
    double depth, celerity, group, s;  // s = 2x / sinh 2x
    double dsdLnx;                     // x ds/dx
};

AtKh atKh(double x, double omega) {
    AtKh at{};
    const double t = std::tanh(x);
    at.depth = kGravity * x * t / (omega * omega);
    at.celerity = omega * at.depth / x;
    const double twoX = 2 * x;
    if (twoX > 700) {
        at.s = 0;
        at.dsdLnx = 0;
    } else {
        const double sh = std::sinh(twoX);
        const double ch = std::cosh(twoX);
        at.s = twoX / sh;
        at.dsdLnx = x * (2 * sh - 2 * twoX * ch) / (sh * sh);
    }
    at.group = 0.5 * (1 + at.s) * at.celerity;
    return at;
}

}  // namespace

Breaking breakWave(double height, double period, double angle, double depth, double gamma) {
    Breaking result;
    if (std::fabs(angle) >= kPi / 2) {
        result.leavesShore = true;
        return result;
    }
    if (height <= 0) {
        result.angle = angle;
        return result;
    }
    if (height >= gamma * depth) {
        result.height = height;
        result.depth = depth;
        result.angle = angle;
        result.brokenOffshore = true;
        return result;
    }
    const double omega = 2 * kPi / period;
    const double x0 = dispersionKh(period, depth);
    const AtKh off = atKh(x0, omega);
    const double snell = std::sin(angle) / off.celerity;  // sin θ / c, the same on every contour
    const double flux = height * height * off.group * std::cos(angle);
    const double target = std::log(flux / (gamma * gamma));
    // ln(h² cg cos θ) − ln(F / γ²) as a function of u = ln x, and its derivative:
    // d ln h = 1 + s, d ln c = s, d ln n = x ds/dx / (1 + s), d ln cos θ = −tan² θ · s.
    auto residual = [&](double x, double& derivative, double& cosine) {
        const AtKh at = atKh(x, omega);
        const double sine = snell * at.celerity;
        cosine = std::sqrt(1 - sine * sine);
        const double tan2 = sine * sine / (cosine * cosine);
        derivative = 2 * (1 + at.s) + at.s + at.dsdLnx / (1 + at.s) - tan2 * at.s;
        return std::log(at.depth * at.depth * at.group * cosine) - target;
    };
    // First guess from shallow water (cg = √(g h), cos θ = 1): γ² h^2.5 √g = F.
    const double hShallow = std::pow(flux / (gamma * gamma * std::sqrt(kGravity)), 0.4);
    double u = std::log(std::min(omega * std::sqrt(hShallow / kGravity), 0.999 * x0));
    double low = std::log(x0) - 60, high = std::log(x0);  // residual < 0 at low, > 0 at high
    double cosine = 1;
    for (int k = 0; k < 100; ++k) {
        double derivative = 0;
        const double r = residual(std::exp(u), derivative, cosine);
        if (r == 0) {
            break;
        }
        (r < 0 ? low : high) = u;
        double next = u - r / derivative;
        if (!(derivative > 0) || !(next > low && next < high)) {
            next = 0.5 * (low + high);  // Newton left the bracket: bisect
        }
        if (std::fabs(next - u) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(u) ||
            high - low <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(high)) {
            u = next;
            break;
        }
        u = next;
    }
    const double x = std::exp(u);
    const AtKh at = atKh(x, omega);
    const double sine = snell * at.celerity;
    result.depth = at.depth;
    result.height = gamma * at.depth;
    result.angle = std::asin(sine);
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
    PointForcing forcing;
    // The direction of travel against the local normal: waves from the normal's direction
    // travel straight in; the sign of θ0 is kept through refraction.
    const double relative = wrapDegrees(from - localNormal);
    if (std::fabs(relative) >= 90 || hs <= 0) {
        return forcing;  // from the land side, or calm: no transport
    }
    const Breaking b = breakWave(hs, tp, relative * kPi / 180.0, h0, gamma);
    forcing.height = b.height;
    // The breaking direction is localNormal + θb (as a "from" direction).
    forcing.angle =
        modelAngle(localNormal + b.angle * 180.0 / kPi, baselineNormal, pointsGrowLeft);
    return forcing;
}

}  // namespace lido::study
