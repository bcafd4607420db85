// The engine against M4RI's product: single evaluations for every block size,
// and whole keystreams for the sizes around word boundaries and the cipher's
// sizes, on every backend this processor runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "engine/gf2/m4ri_rows.hpp"
#include "quad/context.hpp"
#include "quad/engine_choice.hpp"
#include "quad/keystream.hpp"
#include "tests/engine/gf2/m4ri_reference.hpp"

namespace gf2 = mqkit::engine::gf2;
using gf2test::Matrix;

namespace {

// Unpacks the engine's layout, where variable i is bit i % 64 of word i / 64: variable 70 is bit 6
// of word 1. Bits from n upwards are not looked at, so tests that care about them check them
// separately.
std::vector<int> bits_of(const std::vector<std::uint64_t>& words, int n) {
    std::vector<int> bits;
    for (int i = 0; i < n; ++i) bits.push_back(static_cast<int>((words[i / 64] >> (i % 64)) & 1));
    return bits;
}

// Unpacks row 0 of an M4RI matrix into the same form, so that engine and reference results compare
// with ==.
std::vector<int> bits_of(const mzd_t* vector) {
    std::vector<int> bits;
    for (int c = 0; c < vector->ncols; ++c) bits.push_back(mzd_read_bit(vector, 0, c));
    return bits;
}

// Copies row 0 word for word. This works because M4RI also keeps column 0 in the lowest bit of the
// first word.
std::vector<std::uint64_t> words_of(const mzd_t* vector) {
    std::vector<std::uint64_t> words(static_cast<std::size_t>(gf2::state_words(vector->ncols)));
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = mzd_row(vector, 0)[w];
    return words;
}

// An owning string, as needed for skip messages and for the generated test names.
std::string name_of(gf2::Backend backend) { return std::string(gf2::backend_name(backend)); }

// The fixture's parameter is the backend, so each TEST_P below runs once for every entry of
// all_backends.
class Gf2Backend : public ::testing::TestWithParam<gf2::Backend> {
protected:
    // A skip raised in SetUp keeps the test body from running, so no tables are built for a
    // backend this processor cannot execute.
    void SetUp() override {
        if (!gf2::backend_available(GetParam()))
            GTEST_SKIP() << "backend " << name_of(GetParam()) << " is not available on this processor or build";
    }
};

// The sizes and block shapes checked: every row block size, each with the
// column block sizes whose tables stay within some tens of MB at n = 160;
// then one system's entries of 7 and 8 32-bit words (two to a line), slots of
// two lines (n > 256) and of more (n > 512), on small blocks.
std::vector<std::pair<int, gf2::Blocks>> pair_cases() {
    // The limit r + b <= 9 gives column blocks up to 8 bits for r = 1 and up to 5 for r = 4. That
    // is 26 shapes for each of the 11 sizes, 286 cases before the four added below.
    std::vector<std::pair<int, gf2::Blocks>> cases;
    for (int n : {1, 2, 3, 5, 63, 64, 65, 127, 128, 130, 160})
        for (int r = 1; r <= 4; ++r)
            for (int b = 1; r + b <= 9; ++b) cases.push_back({n, {r, b}});
    cases.push_back({200, {2, 3}});
    cases.push_back({256, {1, 3}});
    cases.push_back({300, {2, 3}});
    cases.push_back({513, {1, 1}});
    return cases;
}

// One evaluation of both systems, and of the first alone (entries packed
// several to a line up to n = 256, pairs up to n = 128), at random states
// (garbage in the bits above n included), for every case (row blocks that
// straddle column blocks, or reach past n, included).
TEST_P(Gf2Backend, PairEvaluationEqualsM4riProduct) {
    for (const auto& [n, blocks] : pair_cases()) {
        const int r = blocks.row_bits, b = blocks.column_bits;
        // Since b stays below 10 and r below 100, each case has its own seed: n = 160, r = 2, b =
        // 3 gives 160023. The failure messages print it, so one case can be repeated alone.
        const unsigned seed = static_cast<unsigned>(1000 * n + 10 * r + b);
        std::mt19937_64 random(seed);
        // A system has one row per product of two variables, squares included, and one for the
        // constant: n = 3 gives 6 + 1 = 7 rows.
        const int D = static_cast<int>(gf2::monomial_count(n));
        Matrix first = gf2test::random_matrix(D, n, random);
        Matrix second = gf2test::random_matrix(D, n, random);
        std::string error;
        auto first_rows = gf2::rows_of(first.m), second_rows = gf2::rows_of(second.m);
        auto pair = gf2::PairSystem::create(n, first_rows, second_rows, GetParam(), blocks, error);
        ASSERT_TRUE(pair) << error;
        // An empty second system asks for tables of the first system alone, which uses a different
        // entry layout from the pair.
        auto alone = gf2::PairSystem::create(n, first_rows, {}, GetParam(), blocks, error);
        ASSERT_TRUE(alone) << error;
        // The memory budget is checked against the predicted size.
        ASSERT_EQ(pair->table_bytes(), gf2::PairSystem::table_bytes_for(n, blocks)) << "n " << n;
        // The last argument is the number of systems; the call above leaves it out for the pair.
        ASSERT_EQ(alone->table_bytes(), gf2::PairSystem::table_bytes_for(n, blocks, 1)) << "n " << n;
        for (int trial = 0; trial < 4; ++trial) {
            Matrix state = gf2test::random_matrix(1, n, random);
            std::vector<std::uint64_t> words = words_of(state.m);
            // Sets the bits above the state: for n = 65 only bit 0 of the second word belongs to
            // it and the other 63 become 1. When n is a multiple of 64 there are no spare bits,
            // and a shift by 0 would overwrite the state itself. The reference still gets the
            // clean state, because words is a copy.
            if (n % 64 != 0) words.back() |= ~std::uint64_t{0} << (n % 64);  // ignored
            std::vector<std::uint64_t> out_first(words.size()), out_second(words.size()), out_alone(words.size());
            pair->evaluate(words.data(), out_first.data(), out_second.data());
            // There is no second system here, so there is no second output either.
            alone->evaluate(words.data(), out_alone.data(), nullptr);
            Matrix expect_first = gf2test::evaluate(first.m, state.m);
            Matrix expect_second = gf2test::evaluate(second.m, state.m);
            ASSERT_EQ(bits_of(out_first, n), bits_of(expect_first.m)) << "seed " << seed << " n " << n << " r " << r << " b " << b;
            ASSERT_EQ(bits_of(out_second, n), bits_of(expect_second.m)) << "seed " << seed << " n " << n << " r " << r << " b " << b;
            ASSERT_EQ(bits_of(out_alone, n), bits_of(expect_first.m)) << "seed " << seed << " n " << n << " r " << r << " b " << b;
            if (n % 64 != 0) {
                // bits_of stops at bit n, so the comparisons above would miss stray high bits in
                // the output. They must be 0 even though the input had them set.
                ASSERT_EQ(out_first.back() >> (n % 64), 0u) << "seed " << seed << " n " << n;
                ASSERT_EQ(out_alone.back() >> (n % 64), 0u) << "seed " << seed << " n " << n;
            }
        }
    }
}

// All-zero and all-one states: the constant alone, and every table read
// (both systems' tables, and the second's alone).
TEST_P(Gf2Backend, ExtremeStates) {
    for (int n : {1, 64, 65, 160, 256}) {
        std::mt19937_64 random(static_cast<unsigned>(n));
        const int D = static_cast<int>(gf2::monomial_count(n));
        Matrix first = gf2test::random_matrix(D, n, random);
        Matrix second = gf2test::random_matrix(D, n, random);
        std::string error;
        auto first_rows = gf2::rows_of(first.m), second_rows = gf2::rows_of(second.m);
        auto pair = gf2::PairSystem::create(n, first_rows, second_rows, GetParam(), {}, error);
        ASSERT_TRUE(pair) << error;
        // Built from the second system's rows, so the same system is evaluated once in second
        // place and once by itself, and both must match one reference.
        auto alone = gf2::PairSystem::create(n, second_rows, {}, GetParam(), {}, error);
        ASSERT_TRUE(alone) << error;
        // With fill 0 just the constant monomial is 1, and the result is the system's last row.
        // With fill 1 every monomial is 1, and the result is the XOR of all rows, 2081 of them for
        // n = 64.
        for (int fill : {0, 1}) {
            Matrix state(mzd_init(1, n));
            for (int c = 0; c < n; ++c) mzd_write_bit(state.m, 0, c, fill);
            std::vector<std::uint64_t> words = words_of(state.m), out_first(words.size()), out_second(words.size());
            std::vector<std::uint64_t> out_alone(words.size());
            pair->evaluate(words.data(), out_first.data(), out_second.data());
            alone->evaluate(words.data(), out_alone.data(), nullptr);
            Matrix expect = gf2test::evaluate(second.m, state.m);
            ASSERT_EQ(bits_of(out_second, n), bits_of(expect.m)) << "n " << n << " fill " << fill;
            ASSERT_EQ(bits_of(out_alone, n), bits_of(expect.m)) << "n " << n << " fill " << fill;
        }
    }
}

// One size and length of keystream to test, with the number of random draws to repeat it on.
struct KeystreamCase {
    int n;
    // Each block gives n bits, so n = 65 with 2 blocks compares 130 bits.
    int blocks;
    // Every draw makes new systems, a new key and a new IV.
    int seeds;
};

// Whole keystreams, then encryption and decryption with a second, fresh
// derivation.
TEST_P(Gf2Backend, KeystreamEqualsM4riPath) {
    // Nine sizes, each with 1, 2 and 160 blocks. One block tests the state derivation and first
    // output, two add the first state update between blocks, and 160 lets an error in the state
    // carry through a long run.
    const KeystreamCase cases[] = {
        {1, 1, 24}, {1, 2, 24}, {1, 160, 8},   {2, 1, 16},   {2, 2, 16},   {2, 160, 8},   {63, 1, 4},
        {63, 2, 4}, {63, 160, 2}, {64, 1, 4}, {64, 2, 4},   {64, 160, 2}, {65, 1, 4},    {65, 2, 4},
        {65, 160, 2}, {127, 1, 2}, {127, 2, 2}, {127, 160, 1}, {128, 1, 2}, {128, 2, 2}, {128, 160, 1},
        {160, 1, 2}, {160, 2, 1}, {160, 160, 1}, {256, 1, 1}, {256, 2, 1}, {256, 160, 1},
    };
    for (const KeystreamCase& c : cases) {
        for (int s = 0; s < c.seeds; ++s) {
            // The steps are wide enough that no two draws share a seed: s stays below 31, and 31 *
            // 160 + s stays below 7919.
            const unsigned seed = static_cast<unsigned>(7919 * c.n + 31 * c.blocks + s);
            std::mt19937_64 random(seed);
            const int n = c.n;
            const int D = static_cast<int>(gf2::monomial_count(n));
            Matrix P = gf2test::random_matrix(D, n, random), Q = gf2test::random_matrix(D, n, random);
            Matrix S0 = gf2test::random_matrix(D, n, random), S1 = gf2test::random_matrix(D, n, random);
            Matrix key = gf2test::random_matrix(1, n, random);
            bool iv[80];
            for (bool& bit : iv) bit = (random() & 1) != 0;

            std::string error;
            auto p = gf2::rows_of(P.m), q = gf2::rows_of(Q.m), s0 = gf2::rows_of(S0.m), s1 = gf2::rows_of(S1.m);
            // The empty braces select the default block sizes, and the size prediction below has
            // to use the same ones.
            auto tables = gf2::QuadTables::create(n, p, q, s0, s1, GetParam(), {}, error);
            ASSERT_TRUE(tables) << error;
            // The memory budget is checked against the predicted size.
            ASSERT_EQ(tables->table_bytes(), gf2::QuadTables::table_bytes_for(n, {})) << "n " << n;
            // The cipher's schedule (quad/) on these tables.
            mqkit::quad::Context context;
            context.n = n;
            // mzd_copy with a null target allocates a new matrix. The context therefore shares no
            // storage with the Matrix objects, which free their own at the end of the pass.
            context.P = mzd_copy(nullptr, P.m);
            context.Q = mzd_copy(nullptr, Q.m);
            context.S0 = mzd_copy(nullptr, S0.m);
            context.S1 = mzd_copy(nullptr, S1.m);
            context.key = mzd_copy(nullptr, key.m);
            std::copy_n(iv, 80, context.iv);
            // The tables move into the context here, so the checks on them have to come before
            // this line.
            mqkit::quad::use_tables(context, std::move(tables));
            mqkit::quad::Keystream engine(context);
            // Every call begins with start(), which derives the state from the key and IV again.
            // The second call below therefore repeats the whole keystream instead of continuing
            // after its last block.
            auto run = [&] {
                engine.start();
                std::vector<int> bits;
                std::vector<std::uint64_t> block(static_cast<std::size_t>(engine.words()));
                for (int t = 0; t < c.blocks; ++t) {
                    engine.next_block(block.data());
                    // Only the first n bits of a block are keystream, so blocks are joined bit by
                    // bit and not by whole words.
                    const std::vector<int> block_bits = bits_of(block, n);
                    bits.insert(bits.end(), block_bits.begin(), block_bits.end());
                }
                return bits;
            };
            const std::vector<int> keystream = run();
            // The reference gets the original matrices, not the context's copies, and runs the
            // same schedule on M4RI's product: 80 IV steps, 80 steps with P, then one output of Q
            // per block.
            ASSERT_EQ(keystream, gf2test::keystream(P.m, Q.m, S0.m, S1.m, key.m, iv, c.blocks))
                << "seed " << seed << " n " << n << " L " << c.blocks;

            std::vector<int> message(keystream.size()), ciphertext(keystream.size());
            for (std::size_t i = 0; i < message.size(); ++i) {
                message[i] = static_cast<int>(random() & 1);
                ciphertext[i] = message[i] ^ keystream[i];
            }
            const std::vector<int> again = run();
            // XOR with the same bit twice restores the message, so equality holds only if the
            // second derivation repeats the first at every position.
            for (std::size_t i = 0; i < message.size(); ++i) ciphertext[i] ^= again[i];
            ASSERT_EQ(ciphertext, message) << "seed " << seed << " n " << n << " L " << c.blocks;
        }
    }
}

// The backend's name becomes the last part of the test name, so it must be unique and made of
// letters, digits or underscores. The begin and end iterators come from two calls, which requires
// all_backends to refer to the same storage each time.
INSTANTIATE_TEST_SUITE_P(AllBackends, Gf2Backend, ::testing::ValuesIn(gf2::all_backends().begin(), gf2::all_backends().end()),
                         [](const auto& info) { return name_of(info.param); });

// Every name must lead back to its backend. The word fast is an engine choice in quad and not a
// backend, so the lookup gives nothing. The portable backend and the one picked as best must be
// available wherever the tests run.
TEST(Gf2Engine, BackendNames) {
    for (gf2::Backend backend : gf2::all_backends()) EXPECT_EQ(gf2::backend_named(gf2::backend_name(backend)), backend);
    EXPECT_EQ(gf2::backend_named("fast"), std::nullopt);
    EXPECT_TRUE(gf2::backend_available(gf2::Backend::portable));
    EXPECT_TRUE(gf2::backend_available(gf2::best_backend()));
}

// Each refusal must return no system and set its exact message; error is reused, so each call has
// to replace the previous text.
TEST(Gf2Engine, RefusesWhatItCannotConvert) {
    std::mt19937_64 random(1);
    // Four rows are right for n = 2, since 2 * 3 / 2 + 1 = 4, so the first two refusals come from
    // the block sizes alone.
    Matrix system = gf2test::random_matrix(4, 2, random);
    auto rows = gf2::rows_of(system.m);
    std::string error;
    EXPECT_FALSE(gf2::PairSystem::create(2, rows, rows, gf2::Backend::portable, {1, 9}, error));
    EXPECT_EQ(error, "the block size must be 1 ... 8 bits");
    EXPECT_FALSE(gf2::PairSystem::create(2, rows, rows, gf2::Backend::portable, {5, 0}, error));
    EXPECT_EQ(error, "the row block size must be 1 ... 4 bits");
    // For n = 3 a system needs 7 rows and these have 4.
    EXPECT_FALSE(gf2::PairSystem::create(3, rows, rows, gf2::Backend::portable, {}, error));
    EXPECT_EQ(error, "a system must have n(n+1)/2 + 1 rows");
    // The row count is wrong for n = 0 as well, but the number of variables is what gets reported.
    EXPECT_FALSE(gf2::PairSystem::create(0, rows, rows, gf2::Backend::portable, {}, error));
    EXPECT_EQ(error, "the number of variables must be 1 ... 65535");
}

}  // namespace
