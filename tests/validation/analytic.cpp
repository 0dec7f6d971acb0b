/*
 * Evaluates closed-form shoreline changes with erf, erfc and exp, in double precision and without
 * state. diffusivity supplies the eps that the other functions take, and the two error functions
 * give the offset expected of the grid at the same place and time. Since they divide by eps t or
 * its root, eps and t must both be above 0.
 */
#include "analytic.h"

#include <cmath>

namespace lido::validation {

namespace {

constexpr double kSqrtPi = 1.7724538509055160273;

}  // namespace

// Stays positive only while |angle| < pi / 4. Height 1, depth 5 and angle 0 give 2 * 4.2667 / 5 =
// 1.7067.
double diffusivity(double height, double depth, double angle) {
    const double k = kTransportFactor * std::pow(height, 3.5);
    return 2.0 * k * std::cos(2.0 * angle) / depth;
}

double fillChange(double x, double width, double length, double eps, double t) {
    const double r = 2.0 * std::sqrt(eps * t);
    return width / 2.0 * (std::erf((length / 2.0 - x) / r) + std::erf((length / 2.0 + x) / r));
}

double fillThirdDerivative(double x, double width, double length, double eps, double t) {
    // d3/dx3 erf((a + x) / r) = 2 / (sqrt(pi) r^3) (4 p^2 - 2) exp(-p^2), p = (a + x) / r, and
    // the mirror term with q = (a - x) / r changes sign.
    const double r = 2.0 * std::sqrt(eps * t);
    const double p = (length / 2.0 + x) / r;
    const double q = (length / 2.0 - x) / r;
    return width / (kSqrtPi * r * r * r) *
           ((4.0 * p * p - 2.0) * std::exp(-p * p) - (4.0 * q * q - 2.0) * std::exp(-q * q));
}

// With length 80 and sqrt(eps t) = 40, z is 1 and the result 0.843 - 0.357 = 0.486.
double fillRetainedFraction(double length, double eps, double t) {
    const double z = length / (2.0 * std::sqrt(eps * t));
    return std::erf(z) - (1.0 - std::exp(-z * z)) / (kSqrtPi * z);
}

double barrierChange(double u, double tanAngle, double eps, double t) {
    const double s = std::sqrt(eps * t);
    return tanAngle *
           (2.0 * s / kSqrtPi * std::exp(-u * u / (4.0 * eps * t)) - u * std::erfc(u / (2.0 * s)));
}

// Symmetric in x through fabs; a positive rate moves the shoreline forward.
double pointSourceChange(double x, double rate, double depth, double eps, double t) {
    const double s = std::sqrt(eps * t);
    const double a = std::fabs(x);
    return rate / (depth * eps) *
           (s / kSqrtPi * std::exp(-x * x / (4.0 * eps * t)) - a / 2.0 * std::erfc(a / (2.0 * s)));
}

double fillLeadingError(double x, double dx, double width, double length, double eps, double t) {
    return -dx / 2.0 * eps * t * fillThirdDerivative(x, width, length, eps, t);
}

double barrierLeadingError(double u, double dx, double tanAngle, double eps, double t) {
    const double eta = u / (2.0 * std::sqrt(eps * t));
    return dx * tanAngle * (std::erfc(eta) / 4.0 - eta * std::exp(-eta * eta) / (2.0 * kSqrtPi));
}

}  // namespace lido::validation
