#pragma once
// GF(256) arithmetic for secret values: no table read indexed by an operand and
// no branch on one, so the time taken and the cache lines touched do not depend
// on the values. Same field as the product table (x^8 + x^4 + x^3 + x + 1).

#include <cstdint>

namespace mqkit::gf256::ct {

// a * x: shift, and reduce by a mask made from the top bit.
constexpr std::uint8_t times_x(std::uint8_t a) {
    const std::uint32_t top = (static_cast<std::uint32_t>(a) >> 7) & 1U;
    return static_cast<std::uint8_t>(((static_cast<std::uint32_t>(a) << 1) & 0xFFU) ^ (0x1BU & (0U - top)));
}

// Carry-less product, reduced: eight rounds whatever the operands.
constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    std::uint32_t r = 0;
    std::uint8_t x = a;
    for (int bit = 0; bit < 8; ++bit) {
        r ^= x & (0U - ((static_cast<std::uint32_t>(b) >> bit) & 1U));
        x = times_x(x);
    }
    return static_cast<std::uint8_t>(r);
}

// a^254, which is 1/a for a != 0 and 0 for a = 0; the exponent is fixed, so
// the sequence of products is too.
constexpr std::uint8_t inverse(std::uint8_t a) {
    std::uint8_t power = mul(a, a);  // a^2
    std::uint8_t result = power;
    for (int k = 2; k < 8; ++k) {    // times a^4, a^8, ..., a^128
        power = mul(power, power);
        result = mul(result, power);
    }
    return result;
}

// All ones when a == 0, else 0.
constexpr std::uint64_t zero_mask(std::uint8_t a) {
    return 0ULL - ((static_cast<std::uint64_t>(a) - 1ULL) >> 63);
}

}  // namespace mqkit::gf256::ct
