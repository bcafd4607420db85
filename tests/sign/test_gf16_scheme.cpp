// The signer over GF(16): every structure of UOV and Rainbow at sizes from
// the smallest up. Keys hold values 0..15 only; signatures verify on the
// vector engine's GF(16) and on the table evaluation; with 16 or more
// polynomials (a chance of 2^-64 at most that a change goes unnoticed) a
// changed hash value or signature is refused; every kernel set gives the same
// keys and signatures from the same random bytes.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "field/gf16.hpp"
#include "mq/structure.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {
namespace {


// Drives key generation, signing and verification in memory over a list of GF(16) parameter sets,
// built here for each structure from small to larger sizes. The main test makes a key pair for
// every set, checks its entries and its structure, then signs four messages and evaluates each
// signature in two ways. One seeded generator serves key generation and then signing, so results
// depend on the order of the calls. The other tests pin down how hash values are cut from bytes,
// what is refused, and that the chosen kernel set does not show in keys or signatures.
std::vector<Parameters> cases() {
    std::vector<Parameters> list;
    const Structure structures[] = {Structure::plain, Structure::cyclic, Structure::recurrence, Structure::seeded,
                                    Structure::cyclic_seeded};
    for (const Structure s : structures) {
        // The recurrence needs v >= o. The seven pairs here all meet that, so the condition drops
        // a set only once a pair such as {1, 3} is added.
        for (const auto& [v, o] : {std::pair{1, 1}, {2, 1}, {3, 2}, {7, 5}, {33, 16}, {40, 17}, {68, 44}})
            if (s != Structure::recurrence || v >= o) list.push_back(Parameters::uov(s, v, o).over(16));
        // Rainbow has no recurrence structure, so only its UOV sets enter the list.
        if (s == Structure::recurrence) continue;
        for (const auto& [v1, o1, o2] : {std::tuple{1, 1, 1}, {2, 1, 3}, {6, 5, 4}, {17, 8, 9}, {36, 32, 32}})
            list.push_back(Parameters::rainbow(s, v1, o1, o2).over(16));
    }
    return list;
}

std::string name(const Parameters& p) {
    std::ostringstream s;
    s << scheme_name(p.scheme()) << " " << structure_name(p.structure) << " v1=" << p.v1() << " o1=" << p.o1()
      << " o2=" << p.o2();
    return s.str();
}

// An empty vector passes.
bool all_elements(const std::vector<std::uint8_t>& values) {
    for (const std::uint8_t x : values)
        if (x > 15) return false;
    return true;
}

TEST(SignerGf16, EveryStructureSignsAndVerifies) {
    std::uint64_t seed = 1600;
    for (const Parameters& p : cases()) {
        const std::string label = name(p);
        // An empty text means that the parameters can be used; anything else stops the test before
        // a key is made from them.
        ASSERT_EQ(parameters_problem(p), "") << label;
        SeededRandom random(++seed);
        const KeyPair pair = generate_key_pair(p, random);
        ASSERT_EQ(pair.public_key.p.count, p.m()) << label;
        EXPECT_EQ(private_key_problem(pair.private_key), "") << label;
        EXPECT_TRUE(all_elements(pair.public_key.p.entries)) << label;
        EXPECT_TRUE(all_elements(pair.private_key.f.entries) && all_elements(pair.private_key.t) &&
                    all_elements(pair.private_key.c))
            << label;
        EXPECT_TRUE(all_elements(pair.public_key.connection)) << label;
        if (p.structure == Structure::recurrence) {  // the generated columns, recomputed with GF(16)'s table
            // The recurrence reads from and writes to this copy. Entries it does not write are
            // equal already, so the comparison below judges exactly the recomputed ones.
            mq::PolynomialSet<std::uint8_t> again = pair.public_key.p;
            for (int k = 0; k < p.m(); ++k)
                mq::continue_recurrence(
                    p.n(), p.m(), pair.public_key.connection, [](int a, int b) { return gf16::mul(a, b); },
                    [&](int r, int c) { return static_cast<int>(again.at(k, r, c)); },
                    [&](int r, int c, int x) { again.at(k, r, c) = static_cast<std::uint8_t>(x); });
            EXPECT_EQ(again.entries, pair.public_key.p.entries) << label;
        }
        if (p.structure == Structure::cyclic && p.scheme() == Scheme::uov)  // each region run the previous one rotated
            for (int k = 1; k < p.m(); ++k) {
                // The copy of the key gets polynomial k's region rows from those of polynomial k -
                // 1; if the key is cyclic, nothing changes. The loop starts at 1 because
                // polynomial 0 has none before it, and with m = 1 it does not run.
                mq::PolynomialSet<std::uint8_t> rotated = pair.public_key.p;
                mq::rotate_region_rows<std::uint8_t>(
                    p.v1(), p.n(), [&](int r) { return pair.public_key.p.row(k - 1, r); },
                    [&](int r) { return &rotated.at(k, r, 0); });
                ASSERT_EQ(rotated.entries, pair.public_key.p.entries) << label << " polynomial " << k;
            }
        const Signer signer(pair.private_key);
        PublicVerifier verifier(pair.public_key);
        // A separate generator picks the changes below, so that they take no bytes from the one
        // the signer uses.
        std::mt19937 rng(static_cast<unsigned>(seed));
        for (int message = 0; message < 4; ++message) {
            const std::vector<std::uint8_t> text = {static_cast<std::uint8_t>(message), 'g', 'f', '1', '6'};
            const std::vector<std::uint8_t> hash = message_hash(text, p.m(), 16);
            ASSERT_TRUE(all_elements(hash)) << label;
            const std::vector<std::uint8_t> s = signer.sign(hash, random);
            ASSERT_EQ(s.size(), static_cast<std::size_t>(p.n())) << label;
            EXPECT_TRUE(all_elements(s)) << label;
            // Comparing the full value with the hash, on both evaluations, shows more than a yes
            // or no from verify would.
            EXPECT_EQ(evaluate(pair.public_key.p, s, 16), hash) << label;
            EXPECT_EQ(verifier.evaluate(s), hash) << label;
            EXPECT_TRUE(verifier.verify(s, hash)) << label;
            // With one polynomial, a changed signature would still give the same hash value about
            // once in 16 times.
            if (p.m() < 16) continue;
            auto changed_hash = hash;
            // The mask is 1 to 15: it is not 0, so the value does change, and it has no high bits,
            // so the result is still an element and the range check cannot be what refuses it.
            changed_hash[rng() % hash.size()] ^= static_cast<std::uint8_t>(1 + rng() % 15);
            EXPECT_FALSE(verifier.verify(s, changed_hash)) << label;
            auto changed = s;
            changed[rng() % s.size()] ^= static_cast<std::uint8_t>(1 + rng() % 15);
            EXPECT_FALSE(verifier.verify(changed, hash)) << label;
        }
    }
}

TEST(SignerGf16, HashValuesAreNibblesOfShake256) {
    const std::vector<std::uint8_t> text = {'a', 'b', 'c'};
    // Five nibbles take three bytes, the last one half used. The GF(256) values are the hash bytes
    // themselves, so nibble i of them must be GF(16) value i.
    const std::vector<std::uint8_t> bytes = message_hash(text, 3);
    const std::vector<std::uint8_t> nibbles = message_hash(text, 5, 16);
    ASSERT_EQ(nibbles.size(), 5u);
    for (std::size_t i = 0; i < nibbles.size(); ++i) EXPECT_EQ(nibbles[i], gf16::get(bytes.data(), i)) << i;
}

TEST(SignerGf16, RefusesWhatIsNoElement) {
    SeededRandom random(5);
    const Parameters p = Parameters::uov(4, 3).over(16);
    KeyPair pair = generate_key_pair(p, random);
    const Signer signer(pair.private_key);
    // An empty signature is how sign refuses. The hash has the right length, m = 3, and 16 and 15
    // are the two sides of the limit, so only the last value decides.
    EXPECT_TRUE(signer.sign({1, 2, 16}, random).empty());
    EXPECT_FALSE(signer.sign({1, 2, 15}, random).empty());
    pair.private_key.c[1] = 0x10;
    EXPECT_EQ(private_key_problem(pair.private_key), "an entry is 16, not an element of GF(16) (0 to 15)");
    EXPECT_NE(parameters_problem(Parameters::uov(4, 3).over(31)), "");
}

TEST(SignerGf16, EveryKernelSetAlike) {
    // Remembered to be put back at the end, since the loop switches the kernels for code outside
    // this test too.
    const std::string chosen = ct::kernels_name();
    for (const Parameters& p : {Parameters::uov(Structure::cyclic, 40, 17).over(16),
                                Parameters::rainbow(Structure::seeded, 17, 8, 9).over(16),
                                Parameters::uov(Structure::recurrence, 33, 16).over(16)}) {
        // Emptied for each parameter set; the first kernel set that runs here fills them, and the
        // later ones are compared with it.
        std::vector<std::uint8_t> want_key, want_signature;
        for (const ct::Backend& b : ct::backends()) {
            // Kernel sets that this processor lacks are passed over.
            if (!b.runs_here()) continue;
            ASSERT_TRUE(ct::use(b.name));
            // Each kernel set starts from the same seed, after the switch, so that key and
            // signature come from equal random bytes.
            SeededRandom random(77);
            const KeyPair pair = generate_key_pair(p, random);
            const std::vector<std::uint8_t> hash = message_hash({'k'}, p.m(), 16);
            const std::vector<std::uint8_t> s = Signer(pair.private_key).sign(hash, random);
            if (want_key.empty()) {
                want_key = pair.public_key.p.entries;
                want_signature = s;
            }
            EXPECT_EQ(pair.public_key.p.entries, want_key) << name(p) << " " << b.name;
            EXPECT_EQ(s, want_signature) << name(p) << " " << b.name;
        }
    }
    ASSERT_TRUE(ct::use(chosen));
}

}  // namespace
}  // namespace mqkit::sign
