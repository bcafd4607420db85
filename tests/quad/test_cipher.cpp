// Set-up, keystream, encryption and decryption on contexts, and the
// process-wide names over process_context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "quad/context.hpp"
#include "quad/decryption.hpp"
#include "quad/encryption.hpp"
#include "quad/parameters.hpp"
#include "tests/quad/quad_reference.hpp"

namespace {

using mqkit::quad::Context;
using mqkit::quad::System;
using quadtest::Bits;

// One fixed seed makes the drawn material repeatable, and the keystream test prints it with a
// mismatch so that the failing draw can be found again.
constexpr unsigned kSeed = 424242;

// A context of `variables` bits and `blocks` blocks with its material drawn.
Context drawn_context(int variables, int blocks) {
    // The sizes must be in place before the draw, since the draw takes the dimensions of the
    // systems and the key from n and L.
    Context context;
    context.n = variables;
    context.L = blocks;
    mqkit::quad::draw_systems_key_iv(context);
    return context;
}

// The vectors of one run, both sides, freed at the end of the test.
struct CipherRun {
    // Null means not yet produced. The steps below are handed these pointers while they are still
    // null and fill them in, and the destructor skips the ones a test never reached.
    mzd_t* message = nullptr;
    mzd_t* state = nullptr;
    mzd_t* keystream = nullptr;
    mzd_t* ciphertext = nullptr;
    mzd_t* state_decryption = nullptr;
    mzd_t* keystream_decryption = nullptr;
    mzd_t* decrypted = nullptr;

    CipherRun() = default;
    // The struct owns its matrices, so a copy would lead two destructors to free the same
    // pointers.
    CipherRun(const CipherRun&) = delete;
    CipherRun& operator=(const CipherRun&) = delete;
    ~CipherRun() {
        // This list has to name each matrix field above; a field added there but not here would
        // leak.
        for (mzd_t* v : {message, state, keystream, ciphertext, state_decryption, keystream_decryption, decrypted})
            if (v != nullptr) mzd_free(v);
    }

    // The encryption side's keystream: the initial state, then the blocks.
    void keystream_of(const Context& context) {
        // The order is fixed: generate_blocks starts from the state it is given and moves it on.
        // Deriving first also makes a repeated call on the same run start over from the key and IV
        // instead of from the last state.
        mqkit::quad::derive_initial_state(context, state);
        mqkit::quad::generate_blocks(context, state, keystream);
    }

    // Message, keystream, ciphertext, then the decryption side on its own state.
    void all(const Context& context) {
        mqkit::quad::replace_vector(message, mqkit::quad::draw_message(context));
        keystream_of(context);
        mqkit::quad::replace_vector(ciphertext, mqkit::quad::encrypt(context, keystream, message));
        // The decryption side takes nothing from the encryption side except the ciphertext. Its
        // state and keystream are computed again from the context, into separate vectors.
        mqkit::quad::derive_initial_state(context, state_decryption);
        mqkit::quad::generate_blocks(context, state_decryption, keystream_decryption);
        mqkit::quad::replace_vector(decrypted, mqkit::quad::decrypt(context, keystream_decryption, ciphertext));
    }
};

class QuadCipher : public ::testing::Test {
protected:
    // Seeding before each test keeps its draws independent of the tests that ran earlier. Both
    // random() and rand() are seeded, so it does not matter which of the two a draw uses.
    void SetUp() override {
        srandom(kSeed);
        std::srand(kSeed);
    }
};

void expect_shape(const mzd_t* m, int rows, int cols) {
    // A failed ASSERT in a helper returns from the helper alone. It keeps the two reads below off
    // a null pointer, while the calling test carries on.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->nrows, rows);
    EXPECT_EQ(m->ncols, cols);
}

TEST_F(QuadCipher, SetUpShapes) {
    struct Case { int n, L, D; };
    // Over GF(2) a square equals its variable, so the monomials are n(n-1)/2 products of two
    // variables, n single variables and the constant, together n(n+1)/2 + 1. For n = 65 that is
    // 2145 + 1 = 2146.
    for (const Case c : {Case{1, 1, 2}, Case{2, 10, 4}, Case{10, 3, 56}, Case{65, 2, 2146}}) {
        const Context context = drawn_context(c.n, c.L);
        EXPECT_EQ(mqkit::quad::monomial_count(c.n), c.D);
        // A system has one row per monomial and one column per output bit, hence D rows by n
        // columns.
        for (const mzd_t* system : {context.P, context.Q, context.S0, context.S1}) expect_shape(system, c.D, c.n);
        expect_shape(context.key, 1, c.n);
        mzd_t* message = mqkit::quad::draw_message(context);
        // The message is a single row as long as the keystream, for instance 20 bits for n = 2 and
        // L = 10.
        expect_shape(message, 1, c.n * c.L);
        mzd_free(message);
        // The IV has 80 entries whatever n is, so it is checked apart from the matrices.
        EXPECT_EQ(sizeof context.iv / sizeof context.iv[0], 80u);
    }
}

TEST_F(QuadCipher, SetUpDrawsRandomMaterial) {
    // Large enough that an all-zero system, key or message, or a constant IV,
    // would mean no random fill.
    const Context context = drawn_context(40, 8);
    mzd_t* message = mqkit::quad::draw_message(context);
    for (const mzd_t* m : {context.P, context.Q, context.S0, context.S1, context.key, message})
        EXPECT_FALSE(mzd_is_zero(m));
    // A count strictly between 0 and 80 shows that both values occur; 80 fair bits would all agree
    // with probability 2^-79.
    int ones = 0;
    for (bool bit : context.iv) ones += bit ? 1 : 0;
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, 80);
    // Each pair must differ, which would fail if one draw had been used for both systems of the
    // pair.
    EXPECT_FALSE(mzd_equal(context.P, context.Q));
    EXPECT_FALSE(mzd_equal(context.S0, context.S1));
    mzd_free(message);
}

TEST_F(QuadCipher, KeystreamMatchesPlainComputation) {
    struct Case { int n, L; };
    // The sizes lie around the 64-bit word limit: 64 variables fill one word, 65 spill a single
    // bit into a second and 130 need three. The cases with L = 1 produce a block without any step
    // of P.
    for (const Case c : {Case{1, 1}, Case{1, 7}, Case{2, 10}, Case{3, 1}, Case{5, 4}, Case{17, 3}, Case{64, 2},
                         Case{65, 3}, Case{130, 2}}) {
        const Context context = drawn_context(c.n, c.L);
        CipherRun run;
        run.keystream_of(context);
        Bits last_state;
        const Bits expected = quadtest::plain_keystream(context, c.L, &last_state);
        expect_shape(run.keystream, 1, c.n * c.L);
        EXPECT_EQ(quadtest::bits_of(run.keystream), expected) << "seed " << kSeed << ", n = " << c.n << ", L = " << c.L;
        // The state left behind is compared as well, because a wrong final step would not show in
        // the keystream, whose last block is computed before it.
        EXPECT_EQ(quadtest::bits_of(run.state), last_state) << "seed " << kSeed << ", n = " << c.n << ", L = " << c.L;
    }
}

TEST_F(QuadCipher, KeystreamLayoutBlockByBlock) {
    // Block t is Q(P^t(x0)) at bits t*n ... t*n + n - 1.
    const Context context = drawn_context(9, 6);
    CipherRun run;
    run.keystream_of(context);
    Bits state = quadtest::plain_initial_state(context);
    const Bits keystream = quadtest::bits_of(run.keystream);
    const int n = context.n;
    for (int t = 0; t < context.L; ++t) {
        // Block 0 comes from x0 itself, so P is applied only between blocks, five times for the
        // six blocks here.
        if (t > 0) state = quadtest::plain_evaluation(context.P, state);
        const Bits block = quadtest::plain_evaluation(context.Q, state);
        // The slice is half open: with n = 9, block 2 is taken from positions 18 up to but not
        // including 27.
        EXPECT_EQ(Bits(keystream.begin() + t * n, keystream.begin() + (t + 1) * n), block) << "block " << t;
    }
}

TEST_F(QuadCipher, SingleBlockLeavesTheInitialState) {
    // With L = 1 there is no later block to prepare, so the state must still be x0 after the
    // keystream is made.
    const Context context = drawn_context(12, 1);
    CipherRun run;
    run.keystream_of(context);
    const Bits x0 = quadtest::plain_initial_state(context);
    EXPECT_EQ(quadtest::bits_of(run.state), x0);
    EXPECT_EQ(quadtest::bits_of(run.keystream), quadtest::plain_evaluation(context.Q, x0));
    // Deriving into a vector that is already filled must give x0 again, as the derivation starts
    // from the key and not from the old content.
    mqkit::quad::derive_initial_state(context, run.state);
    EXPECT_EQ(quadtest::bits_of(run.state), x0);
}

TEST_F(QuadCipher, AllZeroIvUsesOnlyS0) {
    Context context = drawn_context(11, 3);
    // Each IV bit selects the system for one step of the derivation, 0 for S0 and 1 for S1. With
    // all bits at 0, S1 must have no influence.
    for (bool& bit : context.iv) bit = false;
    CipherRun run;
    run.keystream_of(context);
    const Bits first = quadtest::bits_of(run.keystream);
    EXPECT_EQ(first, quadtest::plain_keystream(context, 3));
    // Another S1 changes nothing.
    mzd_randomize(context.S1);
    // The same run is used again, so this also covers writing over vectors that already exist.
    run.keystream_of(context);
    EXPECT_EQ(quadtest::bits_of(run.keystream), first);
    // Another S0 does (with overwhelming probability at n = 11).
    mzd_randomize(context.S0);
    run.keystream_of(context);
    // The check is against the plain computation with the new S0, not for inequality with the
    // first keystream, so a chance coincidence could not make it fail.
    EXPECT_EQ(quadtest::bits_of(run.keystream), quadtest::plain_keystream(context, 3));
}

TEST_F(QuadCipher, AllOneIvUsesOnlyS1) {
    Context context = drawn_context(11, 3);
    // The mirror image of the test above: with all bits at 1, S0 is the system whose replacement
    // must leave the keystream as it was.
    for (bool& bit : context.iv) bit = true;
    CipherRun run;
    run.keystream_of(context);
    const Bits first = quadtest::bits_of(run.keystream);
    EXPECT_EQ(first, quadtest::plain_keystream(context, 3));
    mzd_randomize(context.S0);
    run.keystream_of(context);
    EXPECT_EQ(quadtest::bits_of(run.keystream), first);
}

TEST_F(QuadCipher, InitialStateStartsFromTheKeyAndKeepsIt) {
    const Context context = drawn_context(20, 2);
    // A null destination makes mzd_copy allocate the copy, which this test then has to free.
    mzd_t* key = mzd_copy(nullptr, context.key);
    CipherRun run;
    run.all(context);
    // After the run this state has moved on by one step of P, since L = 2. Deriving again must
    // return to x0, which would go wrong if the key had been used as working storage.
    mqkit::quad::derive_initial_state(context, run.state_decryption);
    EXPECT_TRUE(mzd_equal(context.key, key));
    EXPECT_EQ(quadtest::bits_of(run.state_decryption), quadtest::plain_initial_state(context));
    mzd_free(key);
}

TEST_F(QuadCipher, DecryptionGivesBackTheMessage) {
    struct Case { int n, L; };
    // The message lengths range from a single bit to 200, with 64 by 3 filling three words exactly
    // and 33 by 4 letting block limits fall inside words.
    for (const Case c : {Case{1, 1}, Case{1, 5}, Case{2, 10}, Case{7, 1}, Case{33, 4}, Case{64, 3}, Case{100, 2}}) {
        const Context context = drawn_context(c.n, c.L);
        CipherRun run;
        run.all(context);
        expect_shape(run.ciphertext, 1, c.n * c.L);
        expect_shape(run.decrypted, 1, c.n * c.L);
        EXPECT_TRUE(mzd_equal(run.decrypted, run.message)) << c.n << " " << c.L;
        EXPECT_TRUE(mzd_equal(run.keystream_decryption, run.keystream));
        // ciphertext XOR message = keystream
        EXPECT_EQ(quadtest::xor_bits(quadtest::bits_of(run.ciphertext), quadtest::bits_of(run.message)),
                  quadtest::bits_of(run.keystream));
        // Both sides must also stop at the same state, having taken the same number of steps.
        EXPECT_EQ(quadtest::bits_of(run.state_decryption), quadtest::bits_of(run.state));
    }
}

TEST_F(QuadCipher, EncryptionLeavesTheMessageUnchanged) {
    const Context context = drawn_context(33, 4);
    CipherRun run;
    run.all(context);
    // The copy is made after run.all, so the comparison covers the encrypt call that follows.
    mzd_t* message = mzd_copy(nullptr, run.message);
    mqkit::quad::replace_vector(run.ciphertext, mqkit::quad::encrypt(context, run.keystream, run.message));
    EXPECT_TRUE(mzd_equal(run.message, message));
    mzd_free(message);
}

TEST_F(QuadCipher, DecryptionSideHasStateOfItsOwn) {
    const Context context = drawn_context(8, 4);
    CipherRun run;
    run.all(context);
    // The true keystream is saved before the vectors are overwritten, as it is the reference for
    // the recomputed one.
    mzd_t* keystream = mzd_copy(nullptr, run.keystream);
    // Spoil the encryption side's state and keystream: decryption must not care.
    mzd_randomize(run.state);
    mzd_randomize(run.keystream);
    mqkit::quad::derive_initial_state(context, run.state_decryption);
    mqkit::quad::generate_blocks(context, run.state_decryption, run.keystream_decryption);
    mqkit::quad::replace_vector(run.decrypted, mqkit::quad::decrypt(context, run.keystream_decryption, run.ciphertext));
    EXPECT_TRUE(mzd_equal(run.keystream_decryption, keystream));
    EXPECT_TRUE(mzd_equal(run.decrypted, run.message));
    mzd_free(keystream);
}

TEST_F(QuadCipher, SecondSetUpWithOtherSizesInOneContext) {
    // The sizes are derived on every call: a smaller then a larger n.
    Context context;
    // The monomial counts go from 16 to 821 to 7, so the same context has to give up matrices of
    // one size for larger and then smaller ones.
    for (const int variables : {5, 40, 3}) {
        context.n = variables;
        context.L = 3;
        mqkit::quad::draw_systems_key_iv(context);
        expect_shape(context.P, static_cast<int>(mqkit::quad::monomial_count(variables)), variables);
        // The run is local to the loop body, so its vectors are freed before the next size is
        // drawn.
        CipherRun run;
        run.all(context);
        expect_shape(run.message, 1, variables * 3);
        EXPECT_EQ(quadtest::bits_of(run.keystream), quadtest::plain_keystream(context, 3)) << "n = " << variables;
        EXPECT_TRUE(mzd_equal(run.decrypted, run.message));
    }
}

TEST_F(QuadCipher, ContextsAreIndependent) {
    // Two sizes side by side in one process, interleaved, each against the plain computation.
    const Context small = drawn_context(6, 5);
    const Context large = drawn_context(70, 2);
    // Runs a and c use the same context with a run of another size between them. A size or buffer
    // shared between contexts would make the two differ.
    CipherRun a, b, c;
    a.keystream_of(small);
    b.keystream_of(large);
    c.keystream_of(small);
    EXPECT_EQ(quadtest::bits_of(a.keystream), quadtest::plain_keystream(small, 5));
    EXPECT_EQ(quadtest::bits_of(b.keystream), quadtest::plain_keystream(large, 2));
    EXPECT_TRUE(mzd_equal(a.keystream, c.keystream));
}

TEST_F(QuadCipher, MovedContextKeepsTheMaterial) {
    Context first = drawn_context(10, 2);
    // The expected keystream has to be computed before the move, while the first context still
    // holds its systems.
    const Bits expected = quadtest::plain_keystream(first, 2);
    const mzd_t* P = first.P;
    Context second = std::move(first);
    // Equal addresses show that the move hands over the matrices themselves instead of copying
    // them.
    EXPECT_EQ(second.P, P);
    // The source must be left with null pointers, or its destructor would release what the target
    // now owns.
    EXPECT_EQ(first.P, nullptr);
    EXPECT_EQ(first.key, nullptr);
    // Assignment to an existing context is a separate path from the move construction above, so
    // both are exercised.
    Context third;
    third = std::move(second);
    CipherRun run;
    run.keystream_of(third);
    EXPECT_EQ(quadtest::bits_of(run.keystream), expected);
}

// The evaluator under test, and how often it was called.
int evaluations = 0;
// Has the signature that context.evaluator expects. The state arrives packed with bit i at
// position i % 64 of word i / 64, so bit 65 is bit 1 of word 1. The function unpacks it, evaluates
// with the plain reference and packs the result the same way.
void plain_evaluator(const Context& context, System which, const std::uint64_t* state, std::uint64_t* out) {
    // A plain function pointer carries no data of its own, which is why the counter is a variable
    // outside the function.
    ++evaluations;
    quadtest::Bits bits(static_cast<std::size_t>(context.n));
    for (int i = 0; i < context.n; ++i) bits[static_cast<std::size_t>(i)] = static_cast<int>((state[i / 64] >> (i % 64)) & 1);
    const quadtest::Bits result = quadtest::plain_evaluation(context.system(which), bits);
    // The words are cleared first because the loop below only ORs bits in; old content would
    // otherwise survive.
    for (int w = 0; w < mqkit::quad::state_words(context.n); ++w) out[w] = 0;
    // The bit is widened to 64 bits before the shift, as shifting an int by 32 or more places is
    // undefined.
    for (int i = 0; i < context.n; ++i) out[i / 64] |= static_cast<std::uint64_t>(result[static_cast<std::size_t>(i)]) << (i % 64);
}

TEST_F(QuadCipher, EveryEvaluationGoesThroughTheContextsEvaluator) {
    // With the plain evaluation plugged in, the keystream is the same, and a
    // keystream of L blocks takes 160 + 2L - 1 evaluations, all of them through it.
    for (const int blocks : {1, 4}) {
        Context context = drawn_context(13, blocks);
        CipherRun with_m4ri;
        with_m4ri.keystream_of(context);
        context.evaluator = &plain_evaluator;
        // The reset belongs after the reference run and before the counted one, and is repeated
        // for each value of L.
        evaluations = 0;
        CipherRun plain;
        plain.keystream_of(context);
        // L blocks take L evaluations of Q and L - 1 steps of P, together 2L - 1; the other 160
        // derive the initial state. For L = 4 the total is 167.
        EXPECT_EQ(evaluations, 160 + 2 * blocks - 1) << "L = " << blocks;
        EXPECT_TRUE(mzd_equal(plain.keystream, with_m4ri.keystream)) << "L = " << blocks;
        EXPECT_TRUE(mzd_equal(plain.state, with_m4ri.state)) << "L = " << blocks;
    }
}

TEST_F(QuadCipher, AdditionRefusesShapesOtherThanTheRuns) {
    // mzd_add would end the process; the core answers null instead.
    const Context context = drawn_context(4, 3);
    // With n = 4 and L = 3 a run's vectors are 1 by 12, the one shape that may be added here.
    mzd_t* twelve = mzd_init(1, 12);
    mzd_t* eleven = mzd_init(1, 11);
    mzd_t* two_rows = mzd_init(2, 12);
    EXPECT_EQ(mqkit::quad::encrypt(context, twelve, eleven), nullptr);
    // These operands agree with each other but not with the context, so comparing them only with
    // one another would not be enough.
    EXPECT_EQ(mqkit::quad::encrypt(context, eleven, eleven), nullptr);
    EXPECT_EQ(mqkit::quad::decrypt(context, two_rows, twelve), nullptr);
    EXPECT_EQ(mqkit::quad::decrypt(context, nullptr, twelve), nullptr);
    // Adding a vector to itself cancels each bit, so the sum is zero. It is a matrix of its own,
    // which the loop below frees next to its operand.
    mzd_t* sum = mqkit::quad::encrypt(context, twelve, twelve);
    ASSERT_NE(sum, nullptr);
    EXPECT_TRUE(mzd_is_zero(sum));
    for (mzd_t* v : {twelve, eleven, two_rows, sum}) mzd_free(v);
}

// The process-wide names and functions are the process context's.
class QuadProcessNames : public QuadCipher {
protected:
    // The process context outlives a test, so its data is released here; otherwise the next test
    // would start with the vectors of this one.
    void TearDown() override {
        mqkit::quad::release_encryption_data();
        mqkit::quad::release_decryption_data();
    }
};

TEST_F(QuadProcessNames, AreReferencesIntoTheProcessContext) {
    Context& context = mqkit::quad::process_context;
    // Comparing addresses proves that the names are aliases: a write through either one is seen
    // through the other, which equal values would not show.
    EXPECT_EQ(&n, &context.n);
    EXPECT_EQ(&L, &context.L);
    EXPECT_EQ(&mat_P, &context.P);
    EXPECT_EQ(&mat_Q, &context.Q);
    EXPECT_EQ(&mat_S0, &context.S0);
    EXPECT_EQ(&mat_S1, &context.S1);
    EXPECT_EQ(&vec_key, &context.key);
    EXPECT_EQ(&IV[0], &context.iv[0]);
}

TEST_F(QuadProcessNames, RunTheCipherOnTheProcessContext) {
    // The driver's order: n, L, D, then the set-up and the four steps.
    n = 7;
    L = 5;
    // D is set by hand as the driver does, here to 29 for n = 7, and is compared with the rows of
    // mat_P below.
    D = static_cast<int>(mqkit::quad::monomial_count(n));
    initilize_quadraticSystem_key_IV();
    initialize_message();
    expect_shape(mat_P, D, 7);
    expect_shape(vec_message, 1, 35);
    // These functions take no arguments and pass their results on through the process-wide
    // vectors, so each keystream must exist before the step that adds it.
    keystream_generation();
    encryption();
    keystream_generation_decryption();
    decryption();
    Bits last_state;
    EXPECT_EQ(quadtest::bits_of(vec_keystream),
              quadtest::plain_keystream(mqkit::quad::process_context, 5, &last_state));
    // At this point vec_IS holds the last state of the run, not the initial one.
    EXPECT_EQ(quadtest::bits_of(vec_IS), last_state);
    EXPECT_TRUE(mzd_equal(vec_keystream_decryption, vec_keystream));
    EXPECT_TRUE(mzd_equal(vec_message_decrypted, vec_message));
    // Preprocessing alone brings both state vectors back to x0, which is why they can be compared
    // with the plain initial state afterwards.
    preprocessing();
    preprocessing_decryption();
    EXPECT_EQ(quadtest::bits_of(vec_IS), quadtest::plain_initial_state(mqkit::quad::process_context));
    EXPECT_TRUE(mzd_equal(vec_IS_decryption, vec_IS));
}

}  // namespace
