// The bounds of the section that holds the coverage instrumentation's inline 8-bit counters, which
// libFuzzer reads. This file is built without instrumentation: in an instrumented file the
// instrumentation declares these two names itself, and the clash leaves libFuzzer with no counters
// at all.
#include <cstdint>
#include <span>

extern "C" std::uint8_t __start___sancov_cntrs[];
extern "C" std::uint8_t __stop___sancov_cntrs[];

__attribute__((no_sanitize("coverage"))) std::span<std::uint8_t> coverageCounters() {
    return {__start___sancov_cntrs, __stop___sancov_cntrs};
}
