#pragma once
// Field policies for the verifier core. The loops are written once against
// these; every function is inline, so a hot loop makes no call per term.
//
// madd(acc, x, y) adds the product x*y to the running value acc. In GF(256) x
// picks the row of the product table: a loop whose x stays fixed reads one
// 1 KiB row. The table is symmetric, so the order of the factors never changes
// a value, only where the reads fall.

#include <cstdlib>

#include "field/basic.hpp"
#include "field/gf16.hpp"

namespace mqkit {

// The benchmark's name for the product table: the same data as `multiarray`.
inline constexpr const gf256::ProductTable& lookup = multiarray;

struct Gf256 {
    static constexpr int order = 256;
    static int random() { return std::rand() % 256; }
    static int mul(int x, int y) { return lookup[(x << 8) + y]; }
    static int madd(int acc, int x, int y) { return acc ^ lookup[(x << 8) + y]; }
    static int add(int x, int y) { return x ^ y; }
};

// Elements 0..15; a product reads one byte of the 256-byte table.
struct Gf16 {
    static constexpr int order = 16;
    static int random() { return std::rand() % 16; }
    static int mul(int x, int y) { return gf16::kProducts[(x << 4) + y]; }
    static int madd(int acc, int x, int y) { return acc ^ gf16::kProducts[(x << 4) + y]; }
    static int add(int x, int y) { return x ^ y; }
};

struct Gf31 {
    static constexpr int order = 31;
    static int random() { return std::rand() % 31; }
    // Operands are 0..30, so x*y <= 900 and acc + x*y <= 930: no overflow,
    // and one reduction per term keeps every partial sum a field element.
    static int mul(int x, int y) { return (x * y) % 31; }
    static int madd(int acc, int x, int y) { return (acc + x * y) % 31; }
    static int add(int x, int y) { return (x + y) % 31; }
};

}  // namespace mqkit
