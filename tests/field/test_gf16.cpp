/*
 * Checks GF(16) products, inverses, the zero mask and nibble packing, mostly against a product
 * worked out bit by bit here, so that a mistake in the field's code cannot hide in the expected
 * value. Elements are the integers 0 to 15, few enough to try every pair. The plain functions and
 * their ct counterparts must agree, and packing is held to exact bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "field/fields.hpp"
#include "field/gf16.hpp"

namespace gf16 = mqkit::gf16;

namespace {

// Schoolbook product and reduction, written apart from the field's own code.
int bitwise_product(int a, int b) {
    // Shifted copies of a are added with XOR and reach at most bit 6; each set bit from 6 down to
    // 4 is then cancelled by 0x13 shifted under it. For 9 * 9 the sum is 0x41, and 0x41 ^ 0x4C =
    // 0xD.
    int p = 0;
    for (int i = 0; i < 4; ++i)
        if ((b >> i) & 1) p ^= a << i;
    for (int bit = 6; bit >= 4; --bit)
        if ((p >> bit) & 1) p ^= 0x13 << (bit - 4);
    return p;
}

}  // namespace

TEST(Gf16, PublishedCheckValues) {
    struct Case {
        int a, b, product;
    };
    for (const Case& c : {Case{2, 8, 3}, Case{3, 7, 9}, Case{9, 9, 0xD}, Case{0xF, 0xF, 0xA}}) {
        EXPECT_EQ(gf16::mul(c.a, c.b), c.product);
        EXPECT_EQ(gf16::ct::mul(static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b)), c.product);
        EXPECT_EQ(mqkit::Gf16::mul(c.a, c.b), c.product);
    }
    EXPECT_EQ(gf16::inverse(2), 9);
    EXPECT_EQ(gf16::inverse(9), 2);
    EXPECT_EQ(gf16::ct::inverse(2), 9);
    EXPECT_EQ(gf16::ct::inverse(9), 2);
}

TEST(Gf16, EveryProductEqualsTheBitwiseProduct) {
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b) {
            const int want = bitwise_product(a, b);
            ASSERT_EQ(gf16::product(a, b), want) << a << " * " << b;
            ASSERT_EQ(gf16::mul(a, b), want) << a << " * " << b;
            ASSERT_EQ(gf16::ct::mul(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)), want)
                << a << " * " << b;
            // The non-zero first argument shows that madd adds the product to it instead of
            // returning the product alone.
            ASSERT_EQ(mqkit::Gf16::madd(5, a, b), 5 ^ want) << a << " * " << b;
        }
}

TEST(Gf16, PackedProductScalesBothNibbles) {
    for (int byte = 0; byte < 256; ++byte)
        for (int c = 0; c < 16; ++c) {
            // For byte 0x21 and c = 8 the low nibble gives 8 and the high one 3, so 0x38: nothing
            // carries from one nibble into the other.
            const int want = bitwise_product(byte & 0xF, c) | (bitwise_product(byte >> 4, c) << 4);
            ASSERT_EQ(gf16::ct::mul_packed(static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(c)), want)
                << byte << " * " << c;
        }
}

TEST(Gf16, InverseOfEveryElement) {
    EXPECT_EQ(gf16::inverse(0), 0);
    EXPECT_EQ(gf16::ct::inverse(0), 0);
    for (int a = 1; a < 16; ++a) {
        EXPECT_EQ(bitwise_product(a, gf16::inverse(a)), 1) << a;
        EXPECT_EQ(gf16::ct::inverse(static_cast<std::uint8_t>(a)), gf16::inverse(a)) << a;
    }
}

TEST(Gf16, ZeroMask) {
    EXPECT_EQ(gf16::ct::zero_mask(0), ~0ULL);
    for (int a = 1; a < 16; ++a) EXPECT_EQ(gf16::ct::zero_mask(static_cast<std::uint8_t>(a)), 0ULL) << a;
}

TEST(Gf16, PackingPutsTheLowerIndexInTheLowNibble) {
    const std::array<int, 4> even{1, 2, 3, 4};
    std::array<std::uint8_t, 2> packed{};
    gf16::pack(even.data(), even.size(), packed.data());
    EXPECT_EQ(packed, (std::array<std::uint8_t, 2>{0x21, 0x43}));

    const std::array<int, 3> odd{0xA, 0xB, 0xC};
    // Filled with ones so that a leftover high nibble would show: the third element must give
    // 0x0C, not 0xFC.
    std::array<std::uint8_t, 2> padded{0xFF, 0xFF};
    ASSERT_EQ(gf16::packed_bytes(odd.size()), 2U);
    gf16::pack(odd.data(), odd.size(), padded.data());
    EXPECT_EQ(padded, (std::array<std::uint8_t, 2>{0xBA, 0x0C}));

    std::array<int, 3> back{};
    gf16::unpack(padded.data(), back.size(), back.data());
    EXPECT_EQ(back, odd);
    for (std::size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(gf16::get(padded.data(), i), odd[i]);

    // Index 1 is the high nibble of byte 0, index 2 the low nibble of byte 1; each write must keep
    // the other nibble.
    gf16::set(padded.data(), 1, 0x5);
    gf16::set(padded.data(), 2, 0x7);
    EXPECT_EQ(padded, (std::array<std::uint8_t, 2>{0x5A, 0x07}));
}
