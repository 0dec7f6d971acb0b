// The address space a tool runs in for the hostile cases: 2000000 kB, as `ulimit -v 2000000`
// sets it, except in a build with the address sanitizer, which reserves terabytes of address
// space for its shadow memory and could not start under any such limit.
#pragma once

namespace lido::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kToolAddressSpace = -1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr long kToolAddressSpace = -1;
#else
inline constexpr long kToolAddressSpace = 2000000L * 1024;
#endif
#else
inline constexpr long kToolAddressSpace = 2000000L * 1024;
#endif

}  // namespace lido::testing
