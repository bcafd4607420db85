// The expanders against published test vectors, and the stream's pieces
// against one read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/aes_ctr.hpp"
#include "mq/seed_expander.hpp"
#include "mq/seed_regions.hpp"

namespace mqkit::mq {
namespace {

// Pins the expanders to known answers, then checks two properties: reads of different lengths join
// up to the one-shot output, and region expansion takes stream bytes in a fixed order. The vector
// texts become bytes through hex and hex_array. Each test builds its own seed and SeedStream, and
// a SeedStream keeps its position between reads, so the order of the reads in a test matters.
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    // Takes two digits per byte; the i + 1 bound drops an unpaired last digit, so "abc" gives one
    // byte, 0xab.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> hex_array(const std::string& text) {
    std::array<std::uint8_t, N> out{};
    const auto bytes = hex(text);
    // The text must hold at most N bytes, since the copy has no bound of its own; a shorter text
    // leaves zeros at the end.
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// NIST SP 800-38A, F.5.1 (CTR-AES128): the output blocks are the key stream.
struct PublishedCtr {
    Seed key = hex_array<16>("2b7e151628aed2a6abf7158809cf4f3c");
    std::array<std::uint8_t, 16> counter = hex_array<16>("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    std::vector<std::uint8_t> stream = hex(
        "ec8cdf7398607cb0f2d21675ea9ea1e4362b7c3c6773516318a077d7fc5073ae"
        "6a2cc3787889374fbeb4c81b17ba6c44e89c399ff0f198c6d40a31db156cabfe");
};

TEST(SeedExpander, AesCtrMatchesThePublishedKeyStream) {
    const PublishedCtr published;
    const Seed& key = published.key;
    const auto& counter = published.counter;
    const auto& expected = published.stream;
    SeedStream stream(key, counter);
    std::vector<std::uint8_t> got(expected.size());
    stream.read(got.data(), 5);  // pieces that cut blocks
    stream.read(got.data() + 5, 40);
    stream.read(got.data() + 45, got.size() - 45);
    EXPECT_EQ(got, expected);
}

// Each AES-128-CTR kernel of engine/aes_ctr.hpp; those this processor or
// build lacks are skipped with a message.
class AesKernel : public ::testing::TestWithParam<std::string_view> {
protected:
    void SetUp() override {
        if (engine::aes_ctr_refusal(GetParam()) != engine::Refusal::none)
            GTEST_SKIP() << "AES kernel " << GetParam() << ": this processor or build lacks it";
    }
};

TEST_P(AesKernel, MatchesThePublishedKeyStream) {
    const PublishedCtr published;
    for (std::size_t first : {0u, 5u, 16u, 64u}) {
        SeedStream stream(published.key, published.counter, GetParam());
        std::vector<std::uint8_t> got(published.stream.size());
        stream.read(got.data(), first);
        stream.read(got.data() + first, got.size() - first);
        EXPECT_EQ(got, published.stream) << "first read " << first;
    }
}

// The kernel against OpenSSL on seeded random keys from counters at zero, at
// random, where the low 64 bits carry into the high ones and where the
// counter wraps at 2^128, in reads of lengths about the block and the
// registers' sizes: each length from a new stream and all of them in turn
// from one.
TEST_P(AesKernel, MakesOpenSslsStream) {
    const std::size_t lengths[] = {0,   1,   15,  16,  17,  31,  32,  33,   63,   64,   65,  127,
                                   128, 129, 255, 256, 257, 511, 512, 513, 1000, 4099, 65537};
    std::mt19937_64 random(34);
    for (int trial = 0; trial < 32; ++trial) {
        Seed key;
        for (std::uint8_t& b : key) b = static_cast<std::uint8_t>(random());
        const std::uint64_t high = random(), low = random(), near = 1 + random() % 40;
        std::uint64_t halves[2] = {0, 0};  // trial % 4 == 0: zero
        if (trial % 4 == 1) halves[0] = high, halves[1] = low;
        if (trial % 4 == 2) halves[0] = high, halves[1] = 0 - near;     // carries into the high half
        if (trial % 4 == 3) halves[0] = ~std::uint64_t{0}, halves[1] = 0 - near;  // wraps to zero
        std::array<std::uint8_t, 16> counter{};
        for (int i = 0; i < 16; ++i) counter[i] = static_cast<std::uint8_t>(halves[i / 8] >> (56 - 8 * (i % 8)));
        const std::string where = "trial " + std::to_string(trial) + ", counter " + std::to_string(halves[0]) + ":" +
                                  std::to_string(halves[1]);
        SeedStream kernel(key, counter, GetParam()), openssl(key, counter, "openssl");
        for (std::size_t length : lengths) {
            std::vector<std::uint8_t> got(length), expected(length);
            SeedStream(key, counter, GetParam()).read(got.data(), length);
            SeedStream(key, counter, "openssl").read(expected.data(), length);
            ASSERT_EQ(got, expected) << where << ", one read of " << length;
            kernel.read(got.data(), length);
            openssl.read(expected.data(), length);
            ASSERT_EQ(got, expected) << where << ", a read of " << length << " after the shorter ones";
        }
    }
}

// The kernel's own calls, of every block count up to three batches (streams
// call it for whole batches only), from a counter that wraps within them.
TEST_P(AesKernel, KeyStreamsAnyCountOfBlocks) {
    const engine::AesCtrKernel* kernel = engine::aes_ctr_kernel(GetParam());
    if (kernel == nullptr) GTEST_SKIP() << "openssl is the reference";
    Seed key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(31 * i + 7);
    engine::AesRoundKeys keys;
    kernel->expand(key.data(), keys);
    std::array<std::uint8_t, 16> start;
    start.fill(0xff);
    start[15] = 0xe0;  // 2^128 - 32
    for (std::size_t blocks = 0; blocks <= 3 * kernel->batch_blocks; ++blocks) {
        engine::AesCounter counter{~std::uint64_t{0}, ~std::uint64_t{0} - 31};
        std::vector<std::uint8_t> got(16 * blocks + 16, 0x5a), expected(16 * blocks);
        kernel->keystream(keys, counter, got.data(), blocks);
        SeedStream(key, start, "openssl").read(expected.data(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << blocks << " blocks";
        EXPECT_TRUE(std::all_of(got.begin() + 16 * blocks, got.end(), [](std::uint8_t b) { return b == 0x5a; }))
            << blocks << " blocks: stored past the end";
        const std::uint64_t low = ~std::uint64_t{0} - 31 + blocks;
        EXPECT_EQ(counter.low, low) << blocks << " blocks";
        EXPECT_EQ(counter.high, blocks >= 32 ? 0 : ~std::uint64_t{0}) << blocks << " blocks";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, AesKernel, ::testing::ValuesIn(engine::aes_ctr_names()),
                         [](const auto& info) { return std::string(info.param); });

TEST(SeedExpander, AesKernelsAreNamedFromTheTable) {
    EXPECT_EQ(engine::aes_ctr_names().back(), "openssl");
    EXPECT_EQ(aes_kernel("openssl"), "openssl");
    EXPECT_EQ(aes_kernel("auto"), aes_kernel());
    EXPECT_EQ(engine::aes_ctr_refusal(aes_kernel()), engine::Refusal::none);
    const Seed key{};
    try {
        SeedStream(key, {}, "aes9");
        ADD_FAILURE() << "aes9 was taken";
    } catch (const ExpanderError& e) {
        EXPECT_EQ(std::string(e.what()), "AES-128-CTR: no kernel named 'aes9'; the kernels are auto, " +
                                             engine::listed(engine::aes_ctr_names(), ", "));
    }
}

// FIPS 202 SHAKE256 examples; a seed's stream is SHAKE256 of its 16 bytes alone.
TEST(SeedExpander, ShakeMatchesThePublishedValues) {
    struct Case {
        std::string message, expected;
    };
    for (const Case& c : {Case{"", "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"},
                          Case{"abc", "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739"}}) {
        std::vector<std::uint8_t> got(32);
        shake256_of(reinterpret_cast<const std::uint8_t*>(c.message.data()), c.message.size(), got.data(), got.size());
        EXPECT_EQ(got, hex(c.expected)) << '"' << c.message << '"';
    }
    Seed seed{};
    seed[0] = 1;
    std::vector<std::uint8_t> stream(64), direct(64);
    expand_seed(Expander::shake256, seed, stream.data(), stream.size());
    shake256_of(seed.data(), seed.size(), direct.data(), direct.size());
    EXPECT_EQ(stream, direct);
}

TEST(SeedExpander, StreamReadsContinueOneAnother) {
    Seed seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(17 * i + 3);
    for (Expander e : {Expander::aes128ctr, Expander::shake256}) {
        std::vector<std::uint8_t> whole(10000), pieces(10000);
        expand_seed(e, seed, whole.data(), whole.size());
        // Told the total in advance (too little, exactly, too much) or not: the same bytes.
        for (std::size_t expected : {std::size_t{0}, std::size_t{100}, whole.size(), 3 * whole.size()}) {
            SeedStream stream(e, seed);
            if (expected > 0) stream.expect(expected);
            std::size_t done = 0;
            for (std::size_t piece : {1u, 15u, 16u, 17u, 4000u, 5000u}) {
                stream.read(pieces.data() + done, piece);
                done += piece;
            }
            stream.read(pieces.data() + done, pieces.size() - done);
            EXPECT_EQ(pieces, whole) << expander_word(e) << " expecting " << expected;
        }
        Seed other = seed;
        other[15] ^= 1;
        std::vector<std::uint8_t> changed(whole.size());
        expand_seed(e, other, changed.data(), changed.size());
        EXPECT_NE(changed, whole) << expander_word(e);
    }
}

TEST(SeedExpander, WordsNameTheExpanders) {
    EXPECT_EQ(expander_named("aes128ctr"), Expander::aes128ctr);
    EXPECT_EQ(expander_named("shake256"), Expander::shake256);
    EXPECT_EQ(expander_named("aes"), std::nullopt);
}

// The region order: monomial-major with a layer's polynomials side by side,
// layer after layer; GF(31) skips the bytes from 248 on; GF(16) takes each
// byte's low nibble, then its high one.
TEST(SeededRegions, TakeTheStreamInTheirDocumentedOrder) {
    Seed seed{};
    seed[3] = 9;
    const std::vector<SeededLayer> layers = {{0, 2, 2, 3}, {2, 3, 3, 4}};  // 5 + 9 monomials
    for (int modulus : {256, 31, 16}) {
        std::vector<std::uint8_t> stream(4096);
        expand_seed(Expander::aes128ctr, seed, stream.data(), stream.size());
        std::vector<std::uint8_t> expected;
        for (std::uint8_t b : stream)
            if (modulus == 256) {
                expected.push_back(b);
            } else if (modulus == 16) {
                expected.push_back(static_cast<std::uint8_t>(b & 15));
                expected.push_back(static_cast<std::uint8_t>(b >> 4));
            } else if (b < 248)
                expected.push_back(static_cast<std::uint8_t>(b % 31));
        std::vector<std::uint8_t> got;
        std::vector<int> order;
        expand_seeded_regions(Expander::aes128ctr, seed, modulus, layers, [&](int k, int r, int c, std::uint8_t value) {
            got.push_back(value);
            order.push_back(k * 100 + r * 10 + c);
        });
        ASSERT_EQ(got.size(), 2u * 5 + 3u * 9);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin())) << modulus;
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{0, 100, 1, 101, 2, 102}));
        EXPECT_EQ(std::vector<int>(order.begin() + 10, order.begin() + 13), (std::vector<int>{200, 300, 400}));
    }
}

}  // namespace
}  // namespace mqkit::mq
