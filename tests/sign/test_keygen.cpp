// Key generation by the block formulas against dense composition: for every
// scheme and structure, sizes from the smallest up, several seeds and every
// constant-time kernel set the processor runs, the same draws give the same
// bytes: public polynomials, connection polynomial, central map, t and c.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sign/ct_gf256.hpp"
#include "sign/scheme.hpp"
#include "tests/sign/composed_keygen.hpp"

namespace mqkit::sign {
namespace {

// Draws two key pairs from equal random streams, one through generate_key_pair and one through
// composed_key_pair, and requires their contents to match. sizes() supplies the parameter sets and
// label() names the failing one. The kernel set chosen with ct::use stays in force for later
// calls, so the test notes the current name first and selects it again at the end.
std::vector<Parameters> sizes() {
    std::vector<Parameters> list;
    for (Structure s : {Structure::plain, Structure::cyclic})
        for (auto [v, o] : {std::pair{1, 1}, {1, 2}, {2, 1}, {1, 5}, {5, 1}, {3, 3}, {6, 4}, {12, 7}, {17, 16}, {20, 33}, {40, 17}})
            list.push_back(Parameters::uov(s, v, o));
    // Here v is never below o, while the list above also holds pairs such as 1,5 and 20,33.
    for (auto [v, o] : {std::pair{1, 1}, {2, 1}, {2, 2}, {3, 2}, {5, 5}, {9, 4}, {13, 6}, {33, 17}})
        list.push_back(Parameters::uov(Structure::recurrence, v, o));
    for (Structure s : {Structure::plain, Structure::cyclic})
        for (auto [v1, o1, o2] : {std::tuple{1, 1, 1}, {1, 2, 1}, {1, 1, 3}, {3, 1, 2}, {2, 4, 1}, {6, 5, 4}, {10, 17, 15}})
            list.push_back(Parameters::rainbow(s, v1, o1, o2));
    return list;
}

std::string label(const Parameters& p, std::uint64_t seed, const char* set) {
    std::string s = std::string(scheme_name(p.scheme())) + " " + structure_name(p.structure) + " v1=" +
                    std::to_string(p.v1()) + " o1=" + std::to_string(p.o1());
    if (p.scheme() == Scheme::rainbow) s += " o2=" + std::to_string(p.o2());
    return s + " seed " + std::to_string(seed) + " set " + set;
}

TEST(SignKeygen, BlockFormulasGiveTheComposedKeys) {
    const std::string chosen = ct::kernels_name();
    for (const ct::Backend& backend : ct::backends()) {
        // A set that cannot be selected is skipped, not failed.
        if (!ct::use(backend.name)) continue;
        // Restarting at 100 gives every kernel set the same seeds: 44 parameter sets with two
        // rounds use 100 to 187.
        std::uint64_t seed = 100;
        for (const Parameters& p : sizes())
            for (int round = 0; round < 2; ++round, ++seed) {
                // Two generators from one seed: sharing one would hand the second key pair later
                // draws.
                SeededRandom a(seed), b(seed);
                const KeyPair got = generate_key_pair(p, a);
                const KeyPair want = composed_key_pair(p, b);
                const std::string where = label(p, seed, backend.name);
                // Checked first, since two empty keys would also compare equal.
                ASSERT_EQ(want.public_key.p.count, p.m()) << where;
                ASSERT_EQ(got.public_key.p.entries, want.public_key.p.entries) << where;
                ASSERT_EQ(got.public_key.connection, want.public_key.connection) << where;
                ASSERT_EQ(got.private_key.f.entries, want.private_key.f.entries) << where;
                ASSERT_EQ(got.private_key.t, want.private_key.t) << where;
                ASSERT_EQ(got.private_key.c, want.private_key.c) << where;
            }
    }
    ct::use(chosen);
}

}  // namespace
}  // namespace mqkit::sign
