// polynomial_evaluation and the monomial vector.

#include <gtest/gtest.h>

#include <cstdlib>

#include "quad/parameters.hpp"
#include "quad/polyeval.hpp"
#include "tests/quad/quad_reference.hpp"

namespace {

using quadtest::Bits;

// Checks polynomial_evaluation and monomial_vector against a plain bit-by-bit reference, over
// GF(2). A random system has one row per monomial and one column per output bit, so a result is
// the XOR of the rows whose monomial is 1 in the given state. The tests pass states as Bits, which
// the quadtest helpers pack into one-row M4RI matrices and unpack again for comparison. Many of
// the sizes sit just below, on and above multiples of 64, where the packed words begin and end.
constexpr unsigned kSeed = 20240607;

// A random D x n system for n = `variables`.
mzd_t* random_system(int variables) {
    mzd_t* system = mzd_init(static_cast<rci_t>(mqkit::quad::monomial_count(variables)), variables);
    mzd_randomize(system);
    return system;
}

// Frees the state vector and the result it creates; the system stays with the caller, who can
// evaluate it again with other states.
Bits evaluate(mzd_t* system, const Bits& state) {
    mzd_t* vector = quadtest::vector_of(state);
    mzd_t* result = polynomial_evaluation(system, vector);
    Bits bits = quadtest::bits_of(result);
    mzd_free(result);
    mzd_free(vector);
    return bits;
}

Bits row_of(const mzd_t* system, rci_t row) {
    Bits bits(static_cast<std::size_t>(system->ncols));
    for (rci_t c = 0; c < system->ncols; ++c) bits[static_cast<std::size_t>(c)] = mzd_read_bit(system, row, c);
    return bits;
}

Bits random_state(int variables) {
    Bits state(static_cast<std::size_t>(variables));
    for (int& bit : state) bit = std::rand() & 1;
    return state;
}

class QuadPolyEval : public ::testing::Test {
protected:
    void SetUp() override {
        // random_state draws from std::rand, while random() has a seeding call of its own. Setting
        // both before each test keeps its data independent of the tests that ran earlier.
        std::srand(kSeed);
        srandom(kSeed);
    }
};

TEST_F(QuadPolyEval, OneVariableIsAffine) {
    // n = 1, D = 2: f(x0) = a*x0 + b with a in row 0, b in row 1.
    mzd_t* system = random_system(1);
    ASSERT_EQ(system->nrows, 2);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            // These two writes replace every bit of the random 2 x 1 system, so only its shape is
            // kept. Since x0*x0 = x0 over GF(2), row 0 acts as the linear term: a = 1, b = 1 gives
            // 1 at x0 = 0 and 1 ^ 1 = 0 at x0 = 1.
            mzd_write_bit(system, 0, 0, a);
            mzd_write_bit(system, 1, 0, b);
            EXPECT_EQ(evaluate(system, {0}), Bits{b});
            EXPECT_EQ(evaluate(system, {1}), Bits{a ^ b});
        }
    mzd_free(system);
}

TEST_F(QuadPolyEval, TwoVariablesWorkedCases) {
    mzd_t* system = random_system(2);
    ASSERT_EQ(system->nrows, 4);
    const Bits r0 = row_of(system, 0), r1 = row_of(system, 1), r2 = row_of(system, 2), r3 = row_of(system, 3);
    // (1, 0): m = (1, 0, 0, 1), row 0 XOR row 3.
    EXPECT_EQ(evaluate(system, {1, 0}), quadtest::xor_bits(r0, r3));
    // (1, 1): m = (1, 1, 1, 1), all four rows.
    EXPECT_EQ(evaluate(system, {1, 1}), quadtest::xor_bits(quadtest::xor_bits(r0, r1), quadtest::xor_bits(r2, r3)));
    // (0, 1): m = (0, 0, 1, 1), row 2 XOR row 3.
    EXPECT_EQ(evaluate(system, {0, 1}), quadtest::xor_bits(r2, r3));
    mzd_free(system);
}

TEST_F(QuadPolyEval, ZeroStateGivesTheConstantRow) {
    for (int variables : {1, 2, 3, 10, 64, 65, 160}) {
        mzd_t* system = random_system(variables);
        // With all variables 0 every product vanishes and only the constant monomial is left. It
        // comes last, so the result must be the system's last row, for instance row 6 of 7 for n =
        // 3.
        EXPECT_EQ(evaluate(system, Bits(static_cast<std::size_t>(variables), 0)), row_of(system, system->nrows - 1)) << variables;
        mzd_free(system);
    }
}

TEST_F(QuadPolyEval, MatchesPlainEvaluationOfRandomSystems) {
    for (int variables : {1, 2, 3, 4, 5, 7, 8, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 160, 191, 192, 193, 256}) {
        mzd_t* system = random_system(variables);
        // The number of rows grows with the square of n, from 2081 at n = 64 to 32897 at n = 256,
        // so the larger systems get fewer trials.
        const int trials = variables <= 64 ? 12 : 4;
        for (int trial = 0; trial < trials; ++trial) {
            Bits state = random_state(variables);
            // All ones sets every monomial, so each row of the system takes part in the XOR.
            if (trial == 0) state.assign(state.size(), 1);
            ASSERT_EQ(evaluate(system, state), quadtest::plain_evaluation(system, state))
                << "seed " << kSeed << ", n = " << variables;
        }
        mzd_free(system);
    }
}

TEST_F(QuadPolyEval, MonomialVectorIsBitForBitThePlainOne) {
    for (int variables : {1, 2, 3, 5, 31, 63, 64, 65, 66, 100, 127, 128, 129, 160, 191, 192, 193, 255, 256, 257, 300,
                          513}) {
        for (int trial = 0; trial < 6; ++trial) {
            Bits state = random_state(variables);
            if (trial == 0) state.assign(state.size(), 1);
            if (trial == 1) state.assign(state.size(), 0);
            // Only the square of the last variable and the constant are then 1, which are the last
            // two monomials: indices 14 and 15 of 16 for n = 5.
            if (trial == 2) {  // only the last bit
                state.assign(state.size(), 0);
                state.back() = 1;
            }
            mzd_t* vector = quadtest::vector_of(state);
            mzd_t* monomials = mqkit::quad::monomial_vector(vector);
            ASSERT_EQ(monomials->nrows, 1);
            ASSERT_EQ(monomials->ncols, mqkit::quad::monomial_count(variables));
            ASSERT_EQ(quadtest::bits_of(monomials), quadtest::plain_monomials(state))
                << "seed " << kSeed << ", n = " << variables;
            mzd_free(monomials);
            mzd_free(vector);
        }
    }
}

TEST_F(QuadPolyEval, WideStateMonomialVector) {
    // Wider than the stack copy of the state (n > 4032).
    const Bits state = random_state(4100);
    mzd_t* vector = quadtest::vector_of(state);
    mzd_t* monomials = mqkit::quad::monomial_vector(vector);
    // The vector alone has 8407051 entries here. Only it is compared, because a full system for n
    // = 4100 would take more than 4 GB.
    EXPECT_EQ(quadtest::bits_of(monomials), quadtest::plain_monomials(state));
    mzd_free(monomials);
    mzd_free(vector);
}

TEST_F(QuadPolyEval, MonomialIndexOfTwoSetBits) {
    // With exactly x_j and x_k set, the monomials x_j x_j, x_j x_k, x_k x_k and
    // the constant are 1, at the indices of the formula, and nothing else is.
    const int variables = 70;
    // The steps 7 and 9 sample pairs with j < k at varying distances. The last j, 63, leaves only
    // k = 64, a pair whose bits lie in different words of the state.
    for (int j = 0; j < variables; j += 7)
        for (int k = j + 1; k < variables; k += 9) {
            Bits state(variables, 0);
            state[static_cast<std::size_t>(j)] = state[static_cast<std::size_t>(k)] = 1;
            mzd_t* vector = quadtest::vector_of(state);
            mzd_t* monomials = mqkit::quad::monomial_vector(vector);
            const Bits bits = quadtest::bits_of(monomials);
            Bits expected(bits.size(), 0);
            expected[quadtest::monomial_index(variables, j, j)] = 1;
            expected[quadtest::monomial_index(variables, j, k)] = 1;
            expected[quadtest::monomial_index(variables, k, k)] = 1;
            expected.back() = 1;
            EXPECT_EQ(bits, expected) << j << " " << k;
            mzd_free(monomials);
            mzd_free(vector);
        }
}

TEST_F(QuadPolyEval, StateIsOnlyReadAndResultIsANewVector) {
    mzd_t* system = random_system(65);
    const Bits state = random_state(65);
    mzd_t* vector = quadtest::vector_of(state);
    // Passing nullptr makes mzd_copy allocate a new matrix, so the later comparison would show any
    // write to the system.
    mzd_t* system_copy = mzd_copy(nullptr, system);
    mzd_t* result = polynomial_evaluation(system, vector);
    EXPECT_NE(result, vector);
    EXPECT_EQ(result->nrows, 1);
    EXPECT_EQ(result->ncols, 65);
    EXPECT_EQ(quadtest::bits_of(vector), state);
    EXPECT_TRUE(mzd_equal(system, system_copy));
    mzd_free(result);
    mzd_free(system_copy);
    mzd_free(vector);
    mzd_free(system);
}

TEST_F(QuadPolyEval, UnusedBitsOfTheStateWordDoNotMatter) {
    // Bits past column n-1 in the state's last word are not part of the state.
    for (int variables : {3, 60, 100}) {
        mzd_t* system = random_system(variables);
        const Bits state = random_state(variables);
        mzd_t* vector = quadtest::vector_of(state);
        // high_bitmask covers the columns in use in the last word, and its complement the spare
        // bits: 61 of them for n = 3, 4 for n = 60 and 28 for n = 100. The next check confirms
        // that reading by column still gives the original state.
        mzd_row(vector, 0)[vector->width - 1] |= ~vector->high_bitmask;
        EXPECT_EQ(quadtest::bits_of(vector), state);
        mzd_t* result = polynomial_evaluation(system, vector);
        EXPECT_EQ(quadtest::bits_of(result), quadtest::plain_evaluation(system, state)) << variables;
        mzd_free(result);
        mzd_free(vector);
        mzd_free(system);
    }
}

TEST_F(QuadPolyEval, SizesFollowTheArgumentsOnEveryCall) {
    // A second size in the same process (the sizes come from the system, not
    // from the first call or a global n): a small system, then a larger one,
    // then the small one again, with the global n left at another value.
    n = 11;
    // The monomial counts run 7, 4096, 4, 8516, so a size kept from the call before would be wrong
    // each time, too small or too large.
    for (int variables : {3, 90, 2, 130}) {
        mzd_t* system = random_system(variables);
        const Bits state = random_state(variables);
        EXPECT_EQ(evaluate(system, state), quadtest::plain_evaluation(system, state)) << variables;
        mzd_free(system);
    }
}

}  // namespace
