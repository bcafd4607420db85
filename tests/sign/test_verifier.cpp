// Verification on the vector engine against the table evaluation, on every
// backend this processor runs: every structure, the smallest sizes and the
// scheme sizes; good signatures, signatures with one value changed, random
// points and wrong lengths.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {
namespace {

// Builds the text that identifies a failing case; o2 is added for rainbow only, the one scheme
// here made with a second o.
std::string name(const Parameters& p) {
    std::string s = std::string(scheme_name(p.scheme())) + " " + structure_name(p.structure) +
                    " v1=" + std::to_string(p.v1()) + " o1=" + std::to_string(p.o1());
    if (p.scheme() == Scheme::rainbow) s += " o2=" + std::to_string(p.o2());
    return s;
}

// Gives 17 sets: 2 structures with 4 sizes, 3 recurrence sizes, and 2 structures with 3 rainbow
// sizes. The order matters, since the test below hands out its seeds along this list.
std::vector<Parameters> sizes() {
    std::vector<Parameters> list;
    for (const Structure s : {Structure::plain, Structure::cyclic})
        for (auto [v, o] : {std::pair{1, 1}, {3, 2}, {17, 13}, {68, 44}}) list.push_back(Parameters::uov(s, v, o));
    for (auto [v, o] : {std::pair{1, 1}, {9, 4}, {56, 28}}) list.push_back(Parameters::uov(Structure::recurrence, v, o));
    for (const Structure s : {Structure::plain, Structure::cyclic})
        for (auto [v1, o1, o2] : {std::tuple{1, 1, 1}, {6, 5, 4}, {36, 32, 32}})
            list.push_back(Parameters::rainbow(s, v1, o1, o2));
    return list;
}

TEST(SignVerifier, EveryBackendAgreesWithTheTable) {
    int backends = 0;
    for (const std::string_view backend_name : engine::backend_names()) {
        if (!engine::backend_present(backend_name)) {
            std::printf("backend %.*s: not on this processor, skipped\n", static_cast<int>(backend_name.size()),
                        backend_name.data());
            continue;
        }
        ++backends;
        const engine::Backend& backend = engine::backend_named(backend_name);
        // Restarting at 40 for each backend gives a parameter set the same seed on all of them, 40
        // to 56 along the list, so a failure on one backend can be compared with the others.
        std::uint64_t seed = 40;
        for (const Parameters& p : sizes()) {
            // The label has to be built before seed++ below, or it would show the seed of the next
            // set.
            const std::string label = name(p) + " backend " + std::string(backend_name) + " seed " + std::to_string(seed);
            SeededRandom random(seed++);
            const KeyPair pair = generate_key_pair(p, random);
            ASSERT_EQ(pair.public_key.p.count, p.m()) << label;
            const Signer signer(pair.private_key);
            PublicVerifier verifier(pair.public_key, backend);
            // Guards the comparisons below: a verifier that had fallen back to "table", as it does
            // for the empty key further down, would only be compared with its own method.
            EXPECT_EQ(verifier.backend_name(), backend_name) << label;
            // The reference verdict. The two length checks come first, so evaluate runs only on a
            // point of n values.
            const auto table_verify = [&](const std::vector<std::uint8_t>& s, const std::vector<std::uint8_t>& h) {
                return s.size() == static_cast<std::size_t>(p.n()) && h.size() == static_cast<std::size_t>(p.m()) &&
                       evaluate(pair.public_key.p, s) == h;
            };
            for (int i = 0; i < 6; ++i) {
                const std::vector<std::uint8_t> hash = message_hash({static_cast<std::uint8_t>(i), 'v'}, p.m());
                const std::vector<std::uint8_t> s = signer.sign(hash, random);
                // Checked with the table first, so that a bad signature stops the test here and is
                // not blamed on the engine.
                ASSERT_TRUE(table_verify(s, hash)) << label << " message " << i;
                EXPECT_TRUE(verifier.verify(s, hash)) << label << " message " << i;
                // One value changed, then one hash value: the same verdict as the table's.
                std::vector<std::uint8_t> changed = s;
                // The XOR value runs from 1 to 6 and is never zero, so the signature really
                // changes; the remainder keeps the index inside short signatures. With two values,
                // i = 5 changes position 1 by 6.
                changed[static_cast<std::size_t>(i) % changed.size()] ^= static_cast<std::uint8_t>(1 + i);
                // Compared with the table and not expected to be false: with very few polynomials
                // a changed signature can still meet the hash by chance.
                EXPECT_EQ(verifier.verify(changed, hash), table_verify(changed, hash)) << label << " message " << i;
                std::vector<std::uint8_t> other = hash;
                other[static_cast<std::size_t>(i) % other.size()] ^= 0x80;
                // Here false is certain: the signature evaluates to one result, which is the
                // unchanged hash.
                EXPECT_FALSE(verifier.verify(s, other)) << label << " message " << i;
                // Any point: every polynomial's value, constants included.
                std::vector<std::uint8_t> point(p.n());
                random.fill(point.data(), point.size());
                ASSERT_EQ(verifier.evaluate(point), evaluate(pair.public_key.p, point)) << label << " point " << i;
            }
            // Lengths other than n and m are refused, not read.
            const std::vector<std::uint8_t> hash = message_hash({'l'}, p.m());
            const std::vector<std::uint8_t> s = signer.sign(hash, random);
            std::vector<std::uint8_t> longer = s, shorter_hash(hash.begin(), hash.end() - 1);
            longer.push_back(0);
            // The first n values are still a good signature, so a verifier that ignored the
            // surplus value would accept it.
            EXPECT_FALSE(verifier.verify(longer, hash)) << label;
            EXPECT_FALSE(verifier.verify(std::vector<std::uint8_t>(s.begin(), s.end() - 1), hash)) << label;
            EXPECT_FALSE(verifier.verify(s, shorter_hash)) << label;
            // The one-call form verifies the same.
            EXPECT_TRUE(verify(pair.public_key, s, hash)) << label;
            EXPECT_FALSE(verify(pair.public_key, s, shorter_hash)) << label;
        }
    }
    // Without this, a run that skipped all backends would pass with nothing checked.
    EXPECT_GT(backends, 0);
}

// A key the engine cannot pack (no polynomials) is still answered, as by the table.
TEST(SignVerifier, KeyWithoutPolynomials) {
    PublicKey empty;
    PublicVerifier verifier(empty);
    EXPECT_EQ(verifier.backend_name(), "table");
    // The expected verdict is computed by the table evaluation, so the test does not fix what an
    // empty key answers, only that both agree.
    EXPECT_EQ(verifier.verify({}, {}), evaluate(empty.p, {}) == std::vector<std::uint8_t>{});
    EXPECT_FALSE(verifier.verify({1}, {}));
}

}  // namespace
}  // namespace mqkit::sign
