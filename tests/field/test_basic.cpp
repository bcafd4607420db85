/*
 * Checks the GF(256) lookup tables and the random fillers built on rand(). Products are compared
 * with a separate bitwise multiplication and with field laws. The later inverse and division tests
 * then use mulTable as their reference, so a wrong product entry would show up there too. The
 * random tests replay a seed to predict the exact draws, which ties the expected values to the
 * order in which entries are filled.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "field/basic.hpp"

namespace {

// Shift-and-add product written independently of the table's generator.
int bitwise_product(int a, int b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1 << bit)) {
            int t = a;
            // The top bit is tested before the shift, and 0x11B clears bit 8 again, so t stays
            // below 256. For 0x57 * 0x13 the bits 0, 1 and 4 give 0x57 ^ 0xAE ^ 0x07 = 0xFE.
            for (int s = 0; s < bit; ++s) t = (t << 1) ^ ((t & 0x80) ? 0x11B : 0);
            r ^= t;
        }
    }
    return r & 0xFF;
}

TEST(ProductTable, WorkedProducts) {
    EXPECT_EQ(mulTable(0x57, 0x83), 0xC1);
    EXPECT_EQ(mulTable(0x57, 0x13), 0xFE);
    // The smallest kind of reduction: 2 * 128 = 0x100, and 0x100 ^ 0x11B = 0x1B.
    EXPECT_EQ(mulTable(2, 128), 0x1B);
    EXPECT_EQ(mulTable(0x53, 0xCA), 1);
}

TEST(ProductTable, AllEntriesMatchBitwiseProductAndFieldLaws) {
    for (int a = 0; a < 256; ++a) {
        std::vector<int> seen(256, 0);
        for (int b = 0; b < 256; ++b) {
            const int p = mulTable(a, b);
            ASSERT_EQ(p, bitwise_product(a, b)) << a << "*" << b;
            ASSERT_EQ(p, mulTable(b, a)) << a << "*" << b;
            ASSERT_EQ(p, multiarray[a * 256 + b]);
            // p can index seen because the first assertion has already matched it to a value
            // masked to 0..255.
            ++seen[p];
        }
        if (a == 0) {
            EXPECT_EQ(seen[0], 256);
        } else {
            // Multiplying by a nonzero a is invertible, so its row holds each value exactly once.
            for (int v = 0; v < 256; ++v) ASSERT_EQ(seen[v], 1) << "row " << a << " value " << v;
        }
    }
    for (int b = 0; b < 256; ++b) EXPECT_EQ(mulTable(1, b), b);
}

TEST(ProductTable, Addition) {
    for (int a = 0; a < 256; ++a) {
        EXPECT_EQ(addTable(a, a), 0);
        EXPECT_EQ(addTable(a, 0), a);
    }
}

TEST(InverseTable, KnownEntriesAndInverseProperty) {
    int* inv = divisionlookuparray();
    EXPECT_EQ(inv[0], 0);
    EXPECT_EQ(inv[1], 1);
    // 2 * 141 = 0x11A, which reduces to 0x11A ^ 0x11B = 1.
    EXPECT_EQ(inv[2], 141);
    EXPECT_EQ(inv[0x53], 0xCA);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(mulTable(i, inv[i]), 1) << i;
    EXPECT_EQ(divisionlookuparray(), inv);  // one process-wide table
}

TEST(InverseTable, Division) {
    int* inv = divisionlookuparray();
    for (int a = 0; a < 256; ++a) {
        // Division by 0 yields 0 instead of failing, in line with inv[0] = 0.
        EXPECT_EQ(divideTable(a, 0, inv), 0);
        EXPECT_EQ(divideTable(a, 1, inv), a);
        for (int b = 1; b < 256; ++b) ASSERT_EQ(divideTable(mulTable(a, b), b, inv), a) << a << "/" << b;
    }
}

TEST(RandomValues, RangeAndDrawOrder) {
    std::srand(7);
    for (int i = 0; i < 10000; ++i) {
        const int v = singlerandomvaluegenerator();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
    }
    int untouched[2] = {-1, -1};
    // Length 0 must write nothing; -1 cannot be drawn, so a stray write would show.
    randvectorgenerator(0, untouched);
    EXPECT_EQ(untouched[0], -1);

    // The matrix is filled row by row, one rand() per entry.
    std::srand(11);
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(std::rand() % 256);
    // Seeding again replays the six draws just recorded.
    std::srand(11);
    int row0[3], row1[3];
    int* rows[2] = {row0, row1};
    randvalformatrix(2, 3, rows);
    EXPECT_EQ((std::vector<int>{row0[0], row0[1], row0[2], row1[0], row1[1], row1[2]}), expected);
}

}  // namespace
