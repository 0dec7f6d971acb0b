// Analytical solutions of the linearised one-line equation dy/dt = eps d2y/dx2, and the leading
// error term of the model's grid, against which the model is validated.
//
// References: Pelnard-Considere (1956); Larson, Hanson & Kraus (1987); Dean (2002).
#pragma once

namespace lido::validation {

// The model's transport factor: the rate across a face is sin(2 (alpha - atan(slope))) * C * h^3.5.
inline constexpr double kTransportFactor = 4.266666889190674;

// eps = 2 K cos(2 alpha0) / D with K = C h^3.5: the diffusivity of the linearised equation.
double diffusivity(double height, double depth, double angle);

// Rectangular fill of width y and length length centred at x = 0, after time t.
double fillChange(double x, double width, double length, double eps, double t);
// Third derivative in x of fillChange.
double fillThirdDerivative(double x, double width, double length, double eps, double t);
// Fraction of the fill's volume still inside |x| < length / 2.
double fillRetainedFraction(double length, double eps, double t);

// Fillet against a total barrier at u = 0, u the distance updrift of the barrier, under waves
// towards it at an angle whose tangent is tanAngle.
double barrierChange(double u, double tanAngle, double eps, double t);

// A point source of `rate` (volume per unit time) at x = 0 over an active depth `depth`: the
// shoreline change at distance x after time t.
double pointSourceChange(double x, double rate, double depth, double eps, double t);

// The leading error term of the model's grid, from its modified equation. The rate of face i + 1
// takes the slope centred on point i, so a point moves with the curvature half a cell early:
//   dy/dt = eps (y_xx - (dx / 2) y_xxx) + O(dx^2),
// and a closed face gets the zero rate half a cell early as well. The model minus the solution
// is then dx * e1 + O(dx^2) with, in the open (the fill),
//   e1 = -(eps t / 2) y_xxx,
// and at a closed face with waves towards it (the fillet), with eta = u / (2 sqrt(eps t)),
//   e1 = tanAngle * (erfc(eta) / 4 - eta exp(-eta^2) / (2 sqrt(pi))),
// which is tanAngle / 4 at the barrier at every time.
double fillLeadingError(double x, double dx, double width, double length, double eps, double t);
double barrierLeadingError(double u, double dx, double tanAngle, double eps, double t);

}  // namespace lido::validation
