#include "runtime/checked.h"

#include <cfloat>

#include "runtime/fatal.h"

namespace lido::fp {

void failInvalid() {
    failMath(6101, "floating-point error: invalid");
}
void failDivideByZero() {
    failMath(6103, "floating-point error: divide by zero");
}
void failOverflow() {
    failMath(6104, "floating-point error: overflow");
}

wide power(wide base, wide exponent) {
    if (std::isnan(base) || std::isnan(exponent)) {
        failInvalid();
    }
    if (base < 0.0 && std::trunc(exponent) != exponent) {
        failMath(6201, "**: DOMAIN error");
    }
    if (base == 0.0 && exponent < 0.0) {
        failMath(6202, "**: SING error");
    }
    wide result = std::pow(base, exponent);
    if (!std::isfinite(result)) {
        failMath(6203, "**: OVERFLOW error");
    }
    return result;
}

wide sine(wide x) {
    if (std::isnan(x)) {
        failInvalid();
    }
    if (std::fabs(x) >= kTwoTo63) {
        failMath(6205, "sin: TLOSS error");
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
