// The expanders against published test vectors, and the stream's pieces
// against one read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mq/seed_expander.hpp"
#include "mq/seed_regions.hpp"

namespace mqkit::mq {
namespace {

std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> hex_array(const std::string& text) {
    std::array<std::uint8_t, N> out{};
    const auto bytes = hex(text);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// NIST SP 800-38A, F.5.1 (CTR-AES128): the output blocks are the key stream.
TEST(SeedExpander, AesCtrMatchesThePublishedKeyStream) {
    const Seed key = hex_array<16>("2b7e151628aed2a6abf7158809cf4f3c");
    const auto counter = hex_array<16>("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const auto expected = hex(
        "ec8cdf7398607cb0f2d21675ea9ea1e4362b7c3c6773516318a077d7fc5073ae"
        "6a2cc3787889374fbeb4c81b17ba6c44e89c399ff0f198c6d40a31db156cabfe");
    SeedStream stream(key, counter);
    std::vector<std::uint8_t> got(expected.size());
    stream.read(got.data(), 5);  // pieces that cut blocks
    stream.read(got.data() + 5, 40);
    stream.read(got.data() + 45, got.size() - 45);
    EXPECT_EQ(got, expected);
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
