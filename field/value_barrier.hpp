#pragma once
// The one value barrier of the constant-time code (field arithmetic on secrets,
// the signer's kernels and eliminations): a value the optimiser cannot see
// through at run time, so that it cannot prove which of its values a mask
// holds and turn the masked operations back into branches. In constant
// evaluation it is the value itself.

#include <type_traits>

namespace mqkit {

template <class Unsigned>
constexpr Unsigned value_barrier(Unsigned value) {
    static_assert(std::is_unsigned_v<Unsigned>, "a mask: an unsigned integer");
#if defined(__GNUC__)
    if (!std::is_constant_evaluated()) __asm__("" : "+r"(value));
#endif
    return value;
}

}  // namespace mqkit
