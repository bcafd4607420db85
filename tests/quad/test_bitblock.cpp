// The bit block of the result files, and the checks of parameters.hpp.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "quad/bitblock.hpp"
#include "quad/parameters.hpp"
#include "tests/quad/quad_reference.hpp"

namespace {

using quadtest::Bits;

// Deterministic bits, so a failure can be reproduced. The i / 3 term stretches the period to 15,
// which is out of step with the groups of four; the sequence starts 1000 0101 01.
Bits pattern(std::size_t count) {
    Bits bits(count);
    for (std::size_t i = 0; i < count; ++i) bits[i] = static_cast<int>((i * 7 + i / 3) % 5 < 2);
    return bits;
}

// Formats the bits through both entry points, the stream one and the string one, and returns the
// stream's text. A mismatch is recorded with EXPECT_EQ, which doesn't return early, so the vector
// is still freed.
std::string written(const Bits& bits) {
    mzd_t* vector = quadtest::vector_of(bits);
    std::ostringstream out;
    mqkit::quad::print_bit_block(out, vector);
    EXPECT_EQ(out.str(), mqkit::quad::bit_block(vector));
    mzd_free(vector);
    return out.str();
}

// Expected texts are spelled out by hand here, so the layout is pinned without relying on
// plain_bit_block. Five bits give "1011 0": an incomplete last group still gets its blank before
// it and no padding after it.
TEST(QuadBitBlock, SmallBlocksLiterally) {
    EXPECT_EQ(written({1}), "1");
    EXPECT_EQ(written({0}), "0");
    EXPECT_EQ(written({1, 0}), "10");
    EXPECT_EQ(written({1, 0, 1, 1}), "1011");
    EXPECT_EQ(written({1, 0, 1, 1, 0}), "1011 0");
    EXPECT_EQ(written({0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0}), "0000 1110 1111 1000 1110");
}

// Lengths on, just below and just above multiples of 120, where the line separator has to appear
// or stay away.
TEST(QuadBitBlock, LineBoundaries) {
    for (std::size_t count : {1u, 4u, 119u, 120u, 121u, 240u, 241u, 479u, 480u, 481u}) {
        const Bits bits = pattern(count);
        EXPECT_EQ(written(bits), quadtest::plain_bit_block(bits)) << count;
    }
}

TEST(QuadBitBlock, ExactLayoutAt120And121And240) {
    const Bits ones120(120, 1);
    std::string line;
    // Thirty groups of four and 29 blanks, 149 characters for 120 bits.
    for (int g = 0; g < 30; ++g) line += (g ? " 1111" : "1111");
    EXPECT_EQ(written(ones120), line);  // the last group ends the block: no blank

    Bits bits121(121, 1);
    // The lone zero marks the first bit of the second line, so it can't be confused with the ones
    // before it.
    bits121[120] = 0;
    EXPECT_EQ(written(bits121), line + " \n 0");

    EXPECT_EQ(written(Bits(240, 1)), line + " \n " + line);
    // With 119 bits the last group has three digits, so the text is the full line less its final
    // character.
    EXPECT_EQ(written(Bits(119, 1)), line.substr(0, line.size() - 1));
}

TEST(QuadBitBlock, LongVectorAcrossWriteChunks) {
    // 196685 bits make 1639 full lines and a last line of five bits.
    Bits bits = pattern(3 * 65536 + 77);
    // The bits on either side of index 65536 are set to differ, whatever pattern() yields there.
    bits[65535] = 1;
    bits[65536] = 0;
    EXPECT_EQ(written(bits), quadtest::plain_bit_block(bits));
}

TEST(QuadBitBlock, EmptyVectorWritesNothing) {
    mzd_t* vector = mzd_init(1, 0);
    std::ostringstream out;
    mqkit::quad::print_bit_block(out, vector);
    EXPECT_EQ(out.str(), "");
    mzd_free(vector);
}

// The count is n(n+1)/2 + 1, the last one being the constant: n = 10 gives 55 + 1. At 65535 it
// still fits an int, M4RI's row index type; at 65536 it is 2147516417 and does not.
TEST(QuadParameters, MonomialCount) {
    EXPECT_EQ(mqkit::quad::monomial_count(1), 2);
    EXPECT_EQ(mqkit::quad::monomial_count(2), 4);
    EXPECT_EQ(mqkit::quad::monomial_count(10), 56);
    EXPECT_EQ(mqkit::quad::monomial_count(160), 12881);
    EXPECT_EQ(mqkit::quad::monomial_count(65535), 2147450881);
    EXPECT_GT(mqkit::quad::monomial_count(65536), INT_MAX);
}

// An empty string means the value is accepted; otherwise the text names the reason. 5000000000
// doesn't fit 32 bits, so it must be rejected as given, not after narrowing.
TEST(QuadParameters, CheckN) {
    const mqkit::MemoryBudget plenty = mqkit::MemoryBudget::limit(UINT64_MAX);
    EXPECT_EQ(mqkit::quad::check_n(1, plenty), "");
    EXPECT_EQ(mqkit::quad::check_n(160, plenty), "");
    EXPECT_EQ(mqkit::quad::check_n(65535, plenty), "");
    EXPECT_NE(mqkit::quad::check_n(0, plenty).find("at least 1"), std::string::npos);
    EXPECT_NE(mqkit::quad::check_n(-3, plenty).find("at least 1"), std::string::npos);
    EXPECT_NE(mqkit::quad::check_n(65536, plenty).find("n(n+1)/2 + 1"), std::string::npos);
    EXPECT_NE(mqkit::quad::check_n(5000000000LL, plenty).find("too large"), std::string::npos);
    // The memory rule: the systems of n = 160 take about 2 MB.
    const std::uint64_t need = mqkit::quad::systems_bytes(160);
    // Lower bound from four systems of 12881 rows, four 8-byte words a row: 1648768 bytes.
    EXPECT_GT(need, 4u * 12881u * 4u * 8u);
    // The budget is inclusive: exactly the needed bytes pass, one byte less fails.
    EXPECT_EQ(mqkit::quad::check_n(160, mqkit::MemoryBudget::limit(need)), "");
    EXPECT_EQ(mqkit::quad::check_n(160, mqkit::MemoryBudget::limit(need - 1)),
              "n = 160 is too large for this machine: " +
                  mqkit::MemoryBudget::limit(need - 1).problem("a set of four systems", need));
    EXPECT_NE(mqkit::quad::check_n(160, mqkit::MemoryBudget::limit(need - 1)).find("memory"), std::string::npos);
}

// For n = 2 the largest L makes n * L equal 2147483646, just within an int; one more gives
// 2147483648.
TEST(QuadParameters, CheckL) {
    const mqkit::MemoryBudget plenty = mqkit::MemoryBudget::limit(UINT64_MAX);
    EXPECT_EQ(mqkit::quad::check_L(2, 10, plenty), "");
    EXPECT_EQ(mqkit::quad::check_L(2, 1073741823, plenty), "");
    EXPECT_NE(mqkit::quad::check_L(2, 1073741824, plenty).find("at most 1073741823"), std::string::npos);
    EXPECT_NE(mqkit::quad::check_L(2, 0, plenty).find("at least 1"), std::string::npos);
    EXPECT_NE(mqkit::quad::check_L(1, 3000000000LL, plenty).find("too large"), std::string::npos);
    const std::uint64_t need = mqkit::quad::run_bytes(100, 1000);
    EXPECT_EQ(mqkit::quad::check_L(100, 1000, mqkit::MemoryBudget::limit(need)), "");
    EXPECT_EQ(mqkit::quad::check_L(100, 1000, mqkit::MemoryBudget::limit(need - 1)),
              "L = 1000 is too large for this machine: with n = 100 " +
                  mqkit::MemoryBudget::limit(need - 1).problem("a run", need));
    EXPECT_NE(mqkit::quad::check_L(100, 1000, mqkit::MemoryBudget::limit(need - 1)).find("memory"), std::string::npos);
}

TEST(QuadParameters, MachineBudgetIsHalfOfAPositiveMemory) {
    const mqkit::MemoryBudget budget = mqkit::MemoryBudget::of_this_machine();
    EXPECT_GT(budget.bytes(), 0u);
    // Half of any 64-bit byte count is at most UINT64_MAX / 2, hence the strict comparison with
    // one more.
    EXPECT_LT(budget.bytes(), UINT64_MAX / 2 + 1);
    // n = 160, L = 160 (the literature's sizes) fits any machine that runs the tests.
    EXPECT_EQ(mqkit::quad::check_L(160, 160, budget), "");
}

TEST(QuadParameters, PathsFollowTheRoot) {
    ::setenv("MQKIT_ROOT", "/tmp/some-root", 1);
    EXPECT_EQ(mqkit::quad::encryption_file_path(), "/tmp/some-root/quad/quad_output/quad_GF2/encryption.txt");
    EXPECT_EQ(mqkit::quad::decryption_file_path(), "/tmp/some-root/quad/quad_output/quad_GF2/decryption.txt");
    EXPECT_EQ(mqkit::quad::result_directory(), "/tmp/some-root/quad/quad_output/quad_GF2");
    ::unsetenv("MQKIT_ROOT");
    // With the variable gone the paths must change to the default root, so a root remembered from
    // the calls above would fail here.
    EXPECT_EQ(mqkit::quad::quad_directory(), "/home/velmora/quad");
    EXPECT_EQ(mqkit::quad::output_directory(), "/home/velmora/quad/quad_output");
    EXPECT_EQ(mqkit::quad::encryption_file_path(), "/home/velmora/quad/quad_output/quad_GF2/encryption.txt");
}

}  // namespace
