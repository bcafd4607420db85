#pragma once
// GF(16) = GF(2)[x] / (x^4 + x + 1): an element is a value 0..15, bit i the
// coefficient of x^i. Public values may use the 16 x 16 product table; secret
// values use gf16::ct, which reads no table and takes no branch on an operand.
//
// Packing, as the standard UOV files store vectors: two elements per byte,
// element 2j in the low nibble of byte j and element 2j+1 in its high nibble;
// an odd count leaves the last high nibble zero.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "field/value_barrier.hpp"

namespace mqkit::gf16 {

inline constexpr int kReductionPolynomial = 0x13;  // x^4 + x + 1

// Carry-less product of a and b (both 0..15) reduced modulo x^4 + x + 1.
constexpr int product(int a, int b) {
    int r = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) r ^= a;
        a <<= 1;
        if (a & 0x10) a ^= kReductionPolynomial;
    }
    return r;
}

// Entry a*16 + b holds a*b.
using ProductTable = std::array<std::uint8_t, 256>;

constexpr ProductTable make_product_table() {
    ProductTable t{};
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b) t[(a << 4) + b] = static_cast<std::uint8_t>(product(a, b));
    return t;
}

inline constexpr ProductTable kProducts = make_product_table();

constexpr int mul(int a, int b) { return kProducts[(a << 4) + b]; }

// 1/a for public a; 0 for a = 0.
constexpr int inverse(int a) {
    for (int b = 1; b < 16; ++b)
        if (product(a, b) == 1) return b;
    return 0;
}

// Bytes of a packed vector of `count` elements.
constexpr std::size_t packed_bytes(std::size_t count) { return (count + 1) / 2; }

constexpr int get(const std::uint8_t* packed, std::size_t i) {
    return (packed[i / 2] >> (4 * (i % 2))) & 0xF;
}

// Writes element i (a value 0..15), keeping the other nibble of its byte.
constexpr void set(std::uint8_t* packed, std::size_t i, int value) {
    const unsigned shift = 4 * (i % 2);
    packed[i / 2] = static_cast<std::uint8_t>((packed[i / 2] & ~(0xFU << shift)) | ((value & 0xFU) << shift));
}

// elements[0..count) (values 0..15) into packed_bytes(count) bytes.
template <class T>
constexpr void pack(const T* elements, std::size_t count, std::uint8_t* packed) {
    for (std::size_t j = 0; j < count / 2; ++j)
        packed[j] = static_cast<std::uint8_t>((elements[2 * j] & 0xF) | ((elements[2 * j + 1] & 0xF) << 4));
    if (count % 2) packed[count / 2] = static_cast<std::uint8_t>(elements[count - 1] & 0xF);
}

template <class T>
constexpr void unpack(const std::uint8_t* packed, std::size_t count, T* elements) {
    for (std::size_t i = 0; i < count; ++i) elements[i] = static_cast<T>(get(packed, i));
}

namespace ct {


// p (below 2^7) modulo x^4 + x + 1: the bits x^4..x^6 come back as x + 1
// times them, which stays below x^4.
constexpr std::uint8_t reduce(std::uint32_t p) {
    const std::uint32_t high = (p >> 4) & 0x7U;
    return static_cast<std::uint8_t>((p & 0xFU) ^ high ^ (high << 1));
}

// Carry-less product, reduced: b's bits select shifted copies of a through
// masks, four rounds whatever the operands. Operands are taken modulo 16.
constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    const std::uint32_t x = a & 0xFU;
    std::uint32_t p = 0;
    for (int bit = 0; bit < 4; ++bit)
        p ^= (x << bit) & value_barrier(0U - ((static_cast<std::uint32_t>(b) >> bit) & 1U));
    return reduce(p);
}

constexpr std::uint8_t square(std::uint8_t a) { return mul(a, a); }

// a^14, which is 1/a for a != 0 and 0 for a = 0: a^2, a^3, a^6, a^7, a^14.
constexpr std::uint8_t inverse(std::uint8_t a) {
    const std::uint8_t a3 = mul(square(a), a);
    const std::uint8_t a7 = mul(square(a3), a);
    return square(a7);
}

// Both nibbles of a packed byte times c, with the same masks for each.
constexpr std::uint8_t mul_packed(std::uint8_t packed, std::uint8_t c) {
    const std::uint32_t lo = packed & 0x0FU, hi = (packed >> 4) & 0x0FU;
    std::uint32_t plo = 0, phi = 0;
    for (int bit = 0; bit < 4; ++bit) {
        const std::uint32_t m = value_barrier(0U - ((static_cast<std::uint32_t>(c) >> bit) & 1U));
        plo ^= (lo << bit) & m;
        phi ^= (hi << bit) & m;
    }
    return static_cast<std::uint8_t>(reduce(plo) | (reduce(phi) << 4));
}

// All ones when a == 0, else 0.
constexpr std::uint64_t zero_mask(std::uint8_t a) {
    return 0ULL - ((static_cast<std::uint64_t>(a & 0xFU) - 1ULL) >> 63);
}

}  // namespace ct

}  // namespace mqkit::gf16
