/*
 * Compares the constant-time GF(256) product, inverse and zero mask with the lookup tables over
 * their whole input range, so a failure names the exact operands.
 */
#include <gtest/gtest.h>

#include "field/basic.hpp"
#include "field/gf256_ct.hpp"

namespace ct = mqkit::gf256::ct;

TEST(Gf256ConstantTime, ProductEqualsTableOnAllPairs) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(ct::mul(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)), mulTable(a, b))
                << "a = " << a << ", b = " << b;
}

TEST(Gf256ConstantTime, InverseEqualsTableDivision) {
    int* table = divisionlookuparray();
    // Zero has no inverse; its result is fixed at 0 and tested apart from the property a * inv =
    // 1.
    EXPECT_EQ(ct::inverse(0), 0);
    for (int a = 1; a < 256; ++a) {
        const std::uint8_t inv = ct::inverse(static_cast<std::uint8_t>(a));
        EXPECT_EQ(inv, divideTable(1, a, table)) << "a = " << a;
        EXPECT_EQ(mulTable(a, inv), 1) << "a = " << a;
    }
}

TEST(Gf256ConstantTime, ZeroMask) {
    // The mask is 64 ones for zero and 64 zeros otherwise, so it can select by AND without a
    // branch.
    EXPECT_EQ(ct::zero_mask(0), ~0ULL);
    for (int a = 1; a < 256; ++a) EXPECT_EQ(ct::zero_mask(static_cast<std::uint8_t>(a)), 0ULL) << "a = " << a;
}
