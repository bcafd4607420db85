#pragma once
// The GF(256) product rule, usable at compile time. The product table is built
// from it once, by the compiler; the running program only reads the finished data.

#include <array>

namespace mqkit::gf256 {

inline constexpr int kReductionPolynomial = 0x11B;  // x^8 + x^4 + x^3 + x + 1

// Carry-less product of a and b reduced modulo x^8 + x^4 + x^3 + x + 1.
constexpr int product(int a, int b) {
    int r = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) r ^= a;
        a <<= 1;
        if (a & 0x100) a ^= kReductionPolynomial;
    }
    return r;
}

using ProductTable = std::array<int, 65536>;

// Entry a*256 + b holds a*b.
constexpr ProductTable make_product_table() {
    ProductTable t{};
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) t[(a << 8) + b] = product(a, b);
    return t;
}

}  // namespace mqkit::gf256
