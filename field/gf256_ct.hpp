#pragma once
// GF(256) arithmetic for secret values: no table read indexed by an operand and
// no branch on one, so the time taken and the cache lines touched do not depend
// on the values. Same field as the product table (x^8 + x^4 + x^3 + x + 1).

#include <cstdint>

#include "field/value_barrier.hpp"

namespace mqkit::gf256::ct {

// a * x: shift, and reduce by a mask made from the top bit.
constexpr std::uint8_t times_x(std::uint8_t a) {
    const std::uint32_t top = (static_cast<std::uint32_t>(a) >> 7) & 1U;
    return static_cast<std::uint8_t>(((static_cast<std::uint32_t>(a) << 1) & 0xFFU) ^ (0x1BU & value_barrier(0U - top)));
}

// p (below 2^15) modulo x^8 + x^4 + x^3 + x + 1: the bits from x^8 up come
// back as x^4 + x^3 + x + 1 times them, twice (the first pass leaves at most
// three such bits).
constexpr std::uint8_t reduce(std::uint32_t p) {
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint32_t high = p >> 8;
        p = (p & 0xFFU) ^ high ^ (high << 1) ^ (high << 3) ^ (high << 4);
    }
    return static_cast<std::uint8_t>(p);
}

// Carry-less product, reduced: b's bits select shifted copies of a through
// masks, eight rounds whatever the operands.
constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    std::uint32_t p = 0;
    for (int bit = 0; bit < 8; ++bit)
        p ^= (static_cast<std::uint32_t>(a) << bit) & value_barrier(0U - ((static_cast<std::uint32_t>(b) >> bit) & 1U));
    return reduce(p);
}

// a^2: squaring is linear, a's bits spread to the even positions.
constexpr std::uint8_t square(std::uint8_t a) {
    std::uint32_t t = a;
    t = (t | (t << 4)) & 0x0F0FU;
    t = (t | (t << 2)) & 0x3333U;
    t = (t | (t << 1)) & 0x5555U;
    return reduce(t);
}

// a^254, which is 1/a for a != 0 and 0 for a = 0, along a fixed chain of
// seven squarings and four products: a^3, a^7, a^63, a^127, a^254.
constexpr std::uint8_t inverse(std::uint8_t a) {
    const std::uint8_t a3 = mul(square(a), a);
    const std::uint8_t a7 = mul(square(a3), a);
    const std::uint8_t a63 = mul(square(square(square(a7))), a7);
    return square(mul(square(a63), a));
}

// All ones when a == 0, else 0.
constexpr std::uint64_t zero_mask(std::uint8_t a) {
    return 0ULL - ((static_cast<std::uint64_t>(a) - 1ULL) >> 63);
}

}  // namespace mqkit::gf256::ct
