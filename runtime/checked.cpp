/*
 * Guards floating-point work by testing arguments and results and throwing through fail() instead
 * of letting a NaN or an infinity travel on.
 */
#include "runtime/checked.h"

#include <cfloat>

#include "runtime/errors.h"

namespace lido::fp {

void failInvalid() {
    fail(Error::Invalid);
}
void failDivideByZero() {
    fail(Error::DivideByZero);
}
void failOverflow() {
    fail(Error::Overflow);
}

wide power(wide base, wide exponent) {
    if (std::isnan(base) || std::isnan(exponent)) {
        failInvalid();
    }
    if (base < 0.0 && std::trunc(exponent) != exponent) {
        fail(Error::PowerDomain);
    }
    if (base == 0.0 && exponent < 0.0) {
        fail(Error::PowerSingularity);
    }
    // The domain and singularity tests must come first: pow(-8, 0.5) is NaN and pow(0, -1)
    // infinite, and both would otherwise be reported as PowerOverflow.
    wide result = std::pow(base, exponent);
    if (!std::isfinite(result)) {
        fail(Error::PowerOverflow);
    }
    return result;
}

wide sine(wide x) {
    if (std::isnan(x)) {
        failInvalid();
    }
    if (std::fabs(x) >= kTwoTo63) {
        fail(Error::SineTotalLoss);
    }
    return std::sin(x);
}

wide arcTangent(wide x) {
    if (std::isnan(x)) {
        failInvalid();
    }
    return std::atan(x);
}

}  // namespace lido::fp
