// Set-up, keystream, encryption and decryption.

#include <gtest/gtest.h>

#include <cstdlib>

#include "quad/decryption.hpp"
#include "quad/encryption.hpp"
#include "quad/parameters.hpp"
#include "tests/quad/quad_reference.hpp"

namespace {

using quadtest::Bits;

class QuadCipher : public ::testing::Test {
protected:
    void SetUp() override { srandom(424242); }
    void TearDown() override {
        mqkit::quad::release_encryption_data();
        mqkit::quad::release_decryption_data();
    }

    // The driver's order: n, L, D, then the set-up.
    static void set_up(int variables, int blocks) {
        n = variables;
        L = blocks;
        D = static_cast<int>(mqkit::quad::monomial_count(variables));
        initilize_quadraticSystem_key_IV();
        initialize_message();
    }

    static void run_all() {
        keystream_generation();
        encryption();
        keystream_generation_decryption();
        decryption();
    }
};

void expect_shape(const mzd_t* m, int rows, int cols) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->nrows, rows);
    EXPECT_EQ(m->ncols, cols);
}

TEST_F(QuadCipher, SetUpShapes) {
    struct Case { int n, L, D; };
    for (const Case c : {Case{1, 1, 2}, Case{2, 10, 4}, Case{10, 3, 56}, Case{65, 2, 2146}}) {
        set_up(c.n, c.L);
        EXPECT_EQ(D, c.D);
        for (const mzd_t* system : {mat_P, mat_Q, mat_S0, mat_S1}) expect_shape(system, c.D, c.n);
        expect_shape(vec_key, 1, c.n);
        expect_shape(vec_message, 1, c.n * c.L);
        for (bool bit : IV) EXPECT_TRUE(bit == false || bit == true);
        EXPECT_EQ(sizeof IV / sizeof IV[0], 80u);
    }
}

TEST_F(QuadCipher, SetUpDrawsRandomMaterial) {
    // Large enough that an all-zero system, key or message, or a constant IV,
    // would mean no random fill.
    set_up(40, 8);
    for (const mzd_t* m : {mat_P, mat_Q, mat_S0, mat_S1, vec_key, vec_message}) EXPECT_FALSE(mzd_is_zero(m));
    int ones = 0;
    for (bool bit : IV) ones += bit ? 1 : 0;
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, 80);
    EXPECT_FALSE(mzd_equal(mat_P, mat_Q));
    EXPECT_FALSE(mzd_equal(mat_S0, mat_S1));
}

TEST_F(QuadCipher, KeystreamMatchesPlainComputation) {
    struct Case { int n, L; };
    for (const Case c : {Case{1, 1}, Case{1, 7}, Case{2, 10}, Case{3, 1}, Case{5, 4}, Case{17, 3}, Case{64, 2},
                         Case{65, 3}, Case{130, 2}}) {
        set_up(c.n, c.L);
        keystream_generation();
        Bits last_state;
        const Bits expected = quadtest::plain_keystream(c.L, &last_state);
        expect_shape(vec_keystream, 1, c.n * c.L);
        EXPECT_EQ(quadtest::bits_of(vec_keystream), expected) << "n = " << c.n << ", L = " << c.L;
        EXPECT_EQ(quadtest::bits_of(vec_IS), last_state) << "n = " << c.n << ", L = " << c.L;
    }
}

TEST_F(QuadCipher, KeystreamLayoutBlockByBlock) {
    // Block t is Q(P^t(x0)) at bits t*n ... t*n + n - 1.
    set_up(9, 6);
    keystream_generation();
    Bits state = quadtest::plain_initial_state();
    const Bits keystream = quadtest::bits_of(vec_keystream);
    for (int t = 0; t < L; ++t) {
        if (t > 0) state = quadtest::plain_evaluation(mat_P, state);
        const Bits block = quadtest::plain_evaluation(mat_Q, state);
        EXPECT_EQ(Bits(keystream.begin() + t * n, keystream.begin() + (t + 1) * n), block) << "block " << t;
    }
}

TEST_F(QuadCipher, SingleBlockLeavesTheInitialState) {
    set_up(12, 1);
    keystream_generation();
    const Bits x0 = quadtest::plain_initial_state();
    EXPECT_EQ(quadtest::bits_of(vec_IS), x0);
    EXPECT_EQ(quadtest::bits_of(vec_keystream), quadtest::plain_evaluation(mat_Q, x0));
    preprocessing();
    EXPECT_EQ(quadtest::bits_of(vec_IS), x0);
}

TEST_F(QuadCipher, AllZeroIvUsesOnlyS0) {
    set_up(11, 3);
    for (bool& bit : IV) bit = false;
    keystream_generation();
    const Bits first = quadtest::bits_of(vec_keystream);
    EXPECT_EQ(first, quadtest::plain_keystream(3));
    // Another S1 changes nothing.
    mzd_randomize(mat_S1);
    keystream_generation();
    EXPECT_EQ(quadtest::bits_of(vec_keystream), first);
    // Another S0 does (with overwhelming probability at n = 11).
    mzd_randomize(mat_S0);
    keystream_generation();
    EXPECT_EQ(quadtest::bits_of(vec_keystream), quadtest::plain_keystream(3));
}

TEST_F(QuadCipher, AllOneIvUsesOnlyS1) {
    set_up(11, 3);
    for (bool& bit : IV) bit = true;
    keystream_generation();
    const Bits first = quadtest::bits_of(vec_keystream);
    EXPECT_EQ(first, quadtest::plain_keystream(3));
    mzd_randomize(mat_S0);
    keystream_generation();
    EXPECT_EQ(quadtest::bits_of(vec_keystream), first);
}

TEST_F(QuadCipher, InitialStateStartsFromTheKeyAndKeepsIt) {
    set_up(20, 2);
    mzd_t* key = mzd_copy(nullptr, vec_key);
    run_all();
    preprocessing_decryption();
    EXPECT_TRUE(mzd_equal(vec_key, key));
    EXPECT_EQ(quadtest::bits_of(vec_IS_decryption), quadtest::plain_initial_state());
    mzd_free(key);
}

TEST_F(QuadCipher, DecryptionGivesBackTheMessage) {
    struct Case { int n, L; };
    for (const Case c : {Case{1, 1}, Case{1, 5}, Case{2, 10}, Case{7, 1}, Case{33, 4}, Case{64, 3}, Case{100, 2}}) {
        set_up(c.n, c.L);
        mzd_t* message = mzd_copy(nullptr, vec_message);
        run_all();
        expect_shape(vec_ciphertext, 1, c.n * c.L);
        expect_shape(vec_message_decrypted, 1, c.n * c.L);
        EXPECT_TRUE(mzd_equal(vec_message_decrypted, vec_message)) << c.n << " " << c.L;
        EXPECT_TRUE(mzd_equal(vec_message, message));
        EXPECT_TRUE(mzd_equal(vec_keystream_decryption, vec_keystream));
        // ciphertext XOR message = keystream
        EXPECT_EQ(quadtest::xor_bits(quadtest::bits_of(vec_ciphertext), quadtest::bits_of(vec_message)),
                  quadtest::bits_of(vec_keystream));
        EXPECT_EQ(quadtest::bits_of(vec_IS_decryption), quadtest::bits_of(vec_IS));
        mzd_free(message);
    }
}

TEST_F(QuadCipher, DecryptionSideHasStateOfItsOwn) {
    set_up(8, 4);
    keystream_generation();
    encryption();
    // Spoil the encryption side's state and keystream: decryption must not care.
    mzd_randomize(vec_IS);
    mzd_t* keystream = mzd_copy(nullptr, vec_keystream);
    mzd_randomize(vec_keystream);
    keystream_generation_decryption();
    decryption();
    EXPECT_TRUE(mzd_equal(vec_keystream_decryption, keystream));
    EXPECT_TRUE(mzd_equal(vec_message_decrypted, vec_message));
    mzd_free(keystream);
}

TEST_F(QuadCipher, SecondSetUpWithOtherSizesInOneProcess) {
    // The sizes are derived on every call: a smaller then a larger n.
    for (const int variables : {5, 40, 3}) {
        set_up(variables, 3);
        expect_shape(mat_P, D, variables);
        expect_shape(vec_message, 1, variables * 3);
        run_all();
        EXPECT_EQ(quadtest::bits_of(vec_keystream), quadtest::plain_keystream(3));
        EXPECT_TRUE(mzd_equal(vec_message_decrypted, vec_message));
    }
}

}  // namespace
