// Key generation and signing: every structure at many sizes. The public key is
// checked against F o T evaluated independently (product table), signatures
// against the public key, the structures entry by entry as the verifiers read
// them, and the central map against the terms its layer allows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "field/gf256_rule.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {
namespace {

// Labels every failure with the scheme, structure and sizes, which together with the seed are
// enough to build the same key again. o2 is printed for Rainbow alone.
std::string name(const Parameters& p) {
    std::ostringstream s;
    s << scheme_name(p.scheme()) << " " << structure_name(p.structure) << " v1=" << p.v1() << " o1=" << p.o1();
    if (p.scheme() == Scheme::rainbow) s << " o2=" << p.o2();
    return s.str();
}

int mul(int a, int b) { return gf256::product(a, b); }

// Value of one polynomial of `set` at x (x_n = 1 appended here).
int value_at(const mq::PolynomialSet<std::uint8_t>& set, int k, std::vector<int> x) {
    // The appended 1 makes column n hold the linear coefficients and entry [n][n] the constant, so
    // one double loop covers all three degrees. x is taken by value, so the caller's vector keeps
    // its n entries.
    x.push_back(1);
    int value = 0;
    // Only the upper triangle is read, and addition in the field is xor. With n = 2 the entries
    // are [0][0], [0][1], [1][1] for the products, [0][2], [1][2] for the linear terms and [2][2]
    // for the constant.
    for (int r = 0; r <= set.n; ++r)
        for (int c = r; c <= set.n; ++c) value ^= mul(set.at(k, r, c), mul(x[r], x[c]));
    return value;
}

// Whether the central map may have a term at [r][c] (r <= c <= n).
bool term_allowed(const Parameters& p, int k, int r, int c) {
    const int n = p.n();
    // With v1 = 2, o1 = 2 (v2 = 4) and k = 0: [1][3] is vinegar times oil and allowed, [2][3] is
    // oil times oil and not, and [0][4] is refused because x_4 belongs to the second layer.
    if (p.scheme() == Scheme::rainbow && k < p.o1())  // x_i*x_j: i < v1, j < v2; linear in x_0..x_(v2-1)
        return (r < p.v1() && c < p.v2()) || (c == n && (r < p.v2() || r == n));
    const int vinegar = p.scheme() == Scheme::uov ? p.v1() : p.v2();
    // Since r <= c, testing r alone is enough: if the smaller index is not vinegar, neither is the
    // larger.
    return r < vinegar || c == n;  // no term with both variables oil
}

// The benchmark's cyclic relation: the run of rows 0..rows-1 (diagonal to end-1)
// of polynomial k is polynomial k-1's rotated right by one.
void expect_rotated(const mq::PolynomialSet<std::uint8_t>& p, int k, int rows, int end, const std::string& label) {
    // Flattens both runs row by row and compares them as plain sequences: with rows = 1 and end =
    // 3, a previous run a b c must be followed by c a b. k must be at least 1, since polynomial
    // k-1 is read.
    std::vector<int> previous, current;
    for (int r = 0; r < rows; ++r)
        for (int c = r; c < end; ++c) {
            previous.push_back(p.at(k - 1, r, c));
            current.push_back(p.at(k, r, c));
        }
    // An empty run would make current[0] and previous.back() undefined, so it stops the check
    // here.
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current[0], previous.back()) << label << " polynomial " << k;
    for (std::size_t i = 1; i < current.size(); ++i)
        ASSERT_EQ(current[i], previous[i - 1]) << label << " polynomial " << k << " run entry " << i;
}

void expect_structure(const PublicKey& key, const std::string& label) {
    const Parameters& p = key.params;
    const mq::PolynomialSet<std::uint8_t>& pk = key.p;
    const int n = p.n();
    const int m = p.m();
    for (int k = 0; k < m; ++k)
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < r; ++c) ASSERT_EQ(pk.at(k, r, c), 0) << label << " below the diagonal";
    // The run ends at column n-1, so the linear terms and the constant in column n are not part of
    // the relation.
    if (p.structure == Structure::cyclic && p.scheme() == Scheme::uov)
        for (int k = 1; k < m; ++k) expect_rotated(pk, k, p.v1(), n, label);
    if (p.structure == Structure::cyclic && p.scheme() == Scheme::rainbow) {
        // k = o1 is included on purpose: the first polynomial of layer 2 still continues layer 1's
        // rotation inside the v1 by v2 block. Its own longer run has no predecessor in its layer,
        // so the second loop starts at o1 + 1.
        for (int k = 1; k <= p.o1(); ++k) expect_rotated(pk, k, p.v1(), p.v2(), label);
        for (int k = p.o1() + 1; k < m; ++k) expect_rotated(pk, k, p.v2(), n, label);
        // The block relations the cyclic verification takes over column by column.
        for (int k = 1; k < m; ++k) {
            // Starts one past the diagonal because a row's first entry comes from the end of the
            // row above, or from the end of the run for row 0. The run check has already covered
            // those.
            for (int r = 0; r < p.v1(); ++r)
                for (int c = r + 1; c < p.v2(); ++c)
                    ASSERT_EQ(pk.at(k, r, c), pk.at(k - 1, r, c - 1)) << label << " layer-1 block, polynomial " << k;
            if (k > p.o1()) {
                for (int r = 0; r < p.v2(); ++r)
                    for (int c = r + 1; c < n; ++c)
                        ASSERT_EQ(pk.at(k, r, c), pk.at(k - 1, r, c - 1)) << label << " layer-2 block, polynomial " << k;
            }
        }
    }
    if (p.structure == Structure::recurrence) {
        ASSERT_EQ(key.connection.size(), static_cast<std::size_t>(m)) << label;
        // Columns from split on follow from the m columns to their left. For v = o = 5 (n = 10, m
        // = 5), split = 9 and b = 4, so column 9 is computed from columns 8 down to 4 in rows 0 to
        // 4.
        const int split = (2 * m + n - 1) / 2;
        const int b = split - m;
        for (int k = 0; k < m; ++k)
            for (int r = 0; r <= b; ++r)
                for (int c = split; c < n; ++c) {
                    int value = 0;
                    // connection[0] goes with the nearest column on the left. The furthest column
                    // read is split - m = b, which is never less than r, so no entry below the
                    // diagonal is used.
                    for (int j = 0; j < m; ++j) value ^= mul(key.connection[j], pk.at(k, r, c - 1 - j));
                    ASSERT_EQ(pk.at(k, r, c), value) << label << " recurrence, polynomial " << k << " [" << r << "][" << c << "]";
                }
    }
}

struct Case {
    Parameters params;
    int signatures;
};

// The small sizes reach the edges: single-variable layers, and fewer vinegar than oil variables.
// The larger ones run the same checks on long rows.
std::vector<Case> cases() {
    std::vector<Case> list;
    for (Structure s : {Structure::plain, Structure::cyclic})
        for (auto [v, o] : {std::pair{1, 1}, {1, 2}, {1, 5}, {2, 1}, {5, 1}, {6, 4}, {12, 7}, {56, 28}, {68, 44}})
            list.push_back({Parameters::uov(s, v, o), 12});
    // Every pair here has v >= o; the recurrence structure refuses UOV(3,4), as a later test
    // checks.
    for (auto [v, o] : {std::pair{1, 1}, {2, 1}, {2, 2}, {3, 2}, {5, 5}, {9, 4}, {13, 6}, {56, 28}, {68, 44}})
        list.push_back({Parameters::uov(Structure::recurrence, v, o), 12});
    // Recurrence is left out because parameters_problem refuses it for Rainbow.
    for (Structure s : {Structure::plain, Structure::cyclic})
        for (auto [v1, o1, o2] : {std::tuple{1, 1, 1}, {1, 2, 1}, {1, 1, 3}, {3, 1, 2}, {2, 4, 1}, {6, 5, 4}, {36, 32, 32}})
            list.push_back({Parameters::rainbow(s, v1, o1, o2), 12});
    return list;
}

TEST(SignScheme, EveryStructureAndSize) {
    std::uint64_t seed = 1;
    for (const Case& c : cases()) {
        const Parameters& p = c.params;
        // Must be built before seed++ below, so that it names the seed this case really uses.
        const std::string label = name(p) + " seed " + std::to_string(seed);
        SeededRandom random(seed++);
        ASSERT_EQ(parameters_problem(p), "") << label;
        const KeyPair pair = generate_key_pair(p, random);
        const PublicKey& pub = pair.public_key;
        const PrivateKey& priv = pair.private_key;
        // A refused generation returns a key with count 0, so this stops the test before the loops
        // below index into it.
        ASSERT_EQ(pub.p.count, p.m()) << label;
        EXPECT_EQ(private_key_problem(priv), "") << label;
        const int n = p.n();
        // The central map has only the terms its layer allows.
        for (int k = 0; k < p.m(); ++k)
            for (int r = 0; r <= n; ++r)
                for (int col = r; col <= n; ++col)
                    if (!term_allowed(p, k, r, col)) {
                        ASSERT_EQ(priv.f.at(k, r, col), 0) << label << " F_" << k << " [" << r << "][" << col << "]";
                    }
        expect_structure(pub, label);
        // P = F o T at random points (a wrong coefficient shows at most points).
        for (int point = 0; point < 4; ++point) {
            std::vector<std::uint8_t> bytes(n);
            random.fill(bytes.data(), bytes.size());
            std::vector<int> s(bytes.begin(), bytes.end()), x(n);
            // Computes x = T*s + c, with t stored row by row as an n by n matrix. P(s) must then
            // equal F(x) for each polynomial.
            for (int i = 0; i < n; ++i) {
                int xi = priv.c[i];
                for (int j = 0; j < n; ++j) xi ^= mul(priv.t[static_cast<std::size_t>(i) * n + j], s[j]);
                x[i] = xi;
            }
            for (int k = 0; k < p.m(); ++k)
                ASSERT_EQ(value_at(pub.p, k, s), value_at(priv.f, k, x)) << label << " point " << point << " polynomial " << k;
        }
        // Signatures: P(s) = H(message).
        Signer signer(priv);
        for (int i = 0; i < c.signatures; ++i) {
            const std::vector<std::uint8_t> message = {static_cast<std::uint8_t>(i), 'm', 's', 'g'};
            const std::vector<std::uint8_t> hash = message_hash(message, p.m());
            const std::vector<std::uint8_t> s = signer.sign(hash, random);
            ASSERT_EQ(s.size(), static_cast<std::size_t>(n)) << label;
            std::vector<int> si(s.begin(), s.end());
            // Checks each equation through value_at first, so a mistake shared by the signer and
            // verify would still show.
            for (int k = 0; k < p.m(); ++k) ASSERT_EQ(value_at(pub.p, k, si), hash[k]) << label << " message " << i;
            EXPECT_TRUE(verify(pub, s, hash)) << label;
            std::vector<std::uint8_t> changed = s;
            // Flips the lowest bit of one value, moving to the next variable with each message and
            // wrapping at n. Only UOV(1,1), with n = 2, skips the comparison below.
            changed[i % n] ^= 1;
            // One changed value moves some polynomial's value unless that variable is absent (rare at these sizes).
            if (n > 2) {
                EXPECT_NE(evaluate(pub.p, changed), hash) << label << " message " << i;
            }
        }
    }
}

// The signer has a rule for every structure its table says it makes and for
// no other; those it does not make are refused by name.
TEST(SignScheme, ARuleForEveryStructureTheSignerMakes) {
    for (const mq::StructureRow& row : mq::structures()) {
        const SignerStructure* rule = signer_structure(row.structure);
        EXPECT_EQ(rule != nullptr, row.signer) << row.word;
        if (rule != nullptr) {
            EXPECT_EQ(rule->structure, row.structure) << row.word;
        } else {
            EXPECT_EQ(parameters_problem(Parameters::uov(row.structure, 4, 3)),
                      std::string("the signer makes no ") + row.word + " keys; use plain, cyclic or lrs-recurrence");
        }
    }
    EXPECT_EQ(signer_structure(static_cast<Structure>(99)), nullptr);
}

TEST(SignScheme, SameSeedSameKeys) {
    const Parameters p = Parameters::rainbow(Structure::cyclic, 4, 3, 2);
    // The third generator has another seed, so the test also fails if key generation ignores its
    // random source.
    SeededRandom a(7), b(7), c(8);
    const KeyPair x = generate_key_pair(p, a), y = generate_key_pair(p, b), z = generate_key_pair(p, c);
    EXPECT_EQ(x.public_key.p.entries, y.public_key.p.entries);
    EXPECT_EQ(x.private_key.f.entries, y.private_key.f.entries);
    EXPECT_NE(x.public_key.p.entries, z.public_key.p.entries);
}

// The generators: a seeded counter stream repeats itself and no other seed's;
// the system generator's streams never meet, and every fill is fresh bytes.
TEST(SignScheme, RandomStreams) {
    auto draw = [](RandomSource& r) {
        std::vector<std::uint8_t> bytes(5000);  // two fills: the rekeying between them
        EXPECT_TRUE(r.fill(bytes.data(), 3000));
        EXPECT_TRUE(r.fill(bytes.data() + 3000, 2000));
        return bytes;
    };
    CounterRandom a(7), b(7), c(8);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    EXPECT_NE(first, draw(a));
    SystemRandom s, t;
    const auto u = draw(s);
    EXPECT_NE(u, draw(t));
    EXPECT_NE(std::vector<std::uint8_t>(u.begin(), u.begin() + 2000), std::vector<std::uint8_t>(u.begin() + 3000, u.end()));
}

// With one oil variable the system is singular with probability 1/256 a draw:
// a fixed seed meets such draws, and the signer draws again.
TEST(SignScheme, SingularSystemIsDrawnAgain) {
    for (const Parameters& p : {Parameters::uov(Structure::plain, 3, 1), Parameters::rainbow(Structure::plain, 2, 1, 1)}) {
        SeededRandom random(2024);
        const KeyPair pair = generate_key_pair(p, random);
        Signer signer(pair.private_key);
        int retried = 0;
        // At 1/256 a draw, 3000 messages should meet about 12 singular systems for a single layer,
        // so a run with none is very unlikely.
        for (int i = 0; i < 3000; ++i) {
            const std::vector<std::uint8_t> hash = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
            // Cut to one byte per polynomial, which works for m up to 2. For i = 256, UOV (m = 1)
            // signs {0} again, while Rainbow (m = 2) signs {0, 1}.
            const std::vector<std::uint8_t> h(hash.begin(), hash.begin() + p.m());
            int attempts = 0;
            const std::vector<std::uint8_t> s = signer.sign(h, random, &attempts);
            ASSERT_TRUE(verify(pair.public_key, s, h)) << name(p) << " seed 2024 message " << i;
            if (attempts > 1) ++retried;
        }
        EXPECT_GT(retried, 0) << name(p) << " seed 2024: no draw was singular";
    }
}

// A central map without oil terms makes every linear system zero: the signer
// gives up after its bound instead of drawing forever.
TEST(SignScheme, AlwaysSingularKeyGivesUp) {
    for (const Parameters& p : {Parameters::uov(Structure::plain, 4, 3), Parameters::rainbow(Structure::plain, 2, 2, 1)}) {
        SeededRandom random(5);
        PrivateKey key = generate_key_pair(p, random).private_key;
        for (int k = 0; k < p.m(); ++k) {
            // Picks the oil columns of the polynomial's own layer. For Rainbow(2,2,1), polynomials
            // 0 and 1 lose columns 2 and 3, and polynomial 2 loses column 4.
            const int vinegar = p.vinegar_of(k), oil = k < p.o1() ? p.o1() : p.o2();
            for (int j = vinegar; j < vinegar + oil; ++j) {
                // Both sources of an oil coefficient must go: the linear term here and the vinegar
                // products below. Either one left over could make the system solvable for some
                // draw.
                key.f.at(k, j, p.n()) = 0;
                for (int i = 0; i < vinegar; ++i) key.f.at(k, i, j) = 0;
            }
        }
        const Signer signer(key);
        int attempts = 0;
        // An empty signature is how sign reports that it gave up; attempts still receives the
        // number of draws made.
        EXPECT_TRUE(signer.sign(std::vector<std::uint8_t>(p.m(), 1), random, &attempts).empty()) << name(p);
        EXPECT_EQ(attempts, kMaxVinegarDraws) << name(p);
    }
}

// The same draws give the same signature on every kernel set.
TEST(SignScheme, EveryKernelSetSignsAlike) {
    // Kept as a copy so the set in use at the start can be restored at the end for the tests that
    // follow.
    const std::string chosen = ct::kernels_name();
    for (const Parameters& p : {Parameters::uov(Structure::plain, 68, 44), Parameters::uov(Structure::recurrence, 13, 6),
                                Parameters::rainbow(Structure::cyclic, 10, 17, 15), Parameters::uov(Structure::plain, 1, 1)}) {
        SeededRandom key_random(9);
        const KeyPair pair = generate_key_pair(p, key_random);
        // Built once and used under each set in turn, so whatever it prepares must suit them all.
        const Signer signer(pair.private_key);
        std::vector<std::vector<std::uint8_t>> first;
        for (const ct::Backend& backend : ct::backends()) {
            if (!ct::use(backend.name)) continue;
            // Restarted with the same seed for each set; a generator carried over would give other
            // vinegar values and so other signatures.
            SeededRandom random(10);
            std::vector<std::vector<std::uint8_t>> signatures;
            for (int i = 0; i < 8; ++i) {
                const std::vector<std::uint8_t> hash = message_hash({static_cast<std::uint8_t>(i)}, p.m());
                signatures.push_back(signer.sign(hash, random));
                ASSERT_TRUE(verify(pair.public_key, signatures.back(), hash)) << name(p) << " set " << backend.name;
            }
            // The first set that can be used becomes the reference, and its own comparison holds
            // trivially.
            if (first.empty()) first = signatures;
            EXPECT_EQ(signatures, first) << name(p) << " set " << backend.name;
        }
    }
    ct::use(chosen);
}

TEST(SignScheme, SizesOutsideAStructureAreRefused) {
    EXPECT_NE(parameters_problem(Parameters::uov(Structure::recurrence, 3, 4)), "");
    EXPECT_NE(parameters_problem(Parameters::uov(Structure::plain, 0, 4)), "");
    EXPECT_NE(parameters_problem(Parameters::uov(Structure::plain, 4, 0)), "");
    // 200 + 56 gives n = 256, which is refused although both sizes are nonzero.
    EXPECT_NE(parameters_problem(Parameters::uov(Structure::plain, 200, 56)), "");
    EXPECT_NE(parameters_problem(Parameters::rainbow(Structure::cyclic, 1, 1, 0)), "");
    EXPECT_NE(parameters_problem(Parameters::rainbow(Structure::recurrence, 4, 2, 2)), "");
    SeededRandom random(1);
    // Generation checks the sizes itself and answers with an empty key instead of relying on the
    // caller.
    EXPECT_EQ(generate_key_pair(Parameters::uov(Structure::recurrence, 3, 4), random).public_key.p.count, 0);
}

TEST(SignScheme, PrivateKeyProblems) {
    SeededRandom random(3);
    const KeyPair pair = generate_key_pair(Parameters::uov(Structure::plain, 4, 3), random);
    // Each fault goes into its own copy of a good key, so each is detected alone.
    PrivateKey oil_oil = pair.private_key;
    oil_oil.f.at(1, 5, 6) = 9;  // x_5*x_6, both oil
    EXPECT_NE(private_key_problem(oil_oil), "");
    PrivateKey bad_t = pair.private_key;
    // Here n = 4 + 3 = 7 and t is stored by rows, so this index is row 1, column 0.
    bad_t.t[1 * 7 + 0] = 1;  // below the diagonal
    EXPECT_NE(private_key_problem(bad_t), "");
}

}  // namespace
}  // namespace mqkit::sign
