#pragma once
// UOV and Rainbow over GF(256) or GF(16): parameters, keys, key generation, signing and
// verification. The private key is the central map F and the affine map
// T(s) = t*s + c with t upper block-unitriangular; the public key is P = F o T.
// Polynomials are byte sets of upper-triangular matrices (mq/polynomial_set.hpp),
// one field element a byte: over GF(16), values 0..15
// (GF(2)[x]/(x^4 + x + 1), field/gf16.hpp).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mq/polynomial_set.hpp"
#include "mq/forms.hpp"
#include "mq/seed_expander.hpp"
#include "mq/shape.hpp"
#include "sign/random.hpp"

namespace mqkit::engine {
class Backend;
}

namespace mqkit::sign {

using mq::Scheme;
// The signer makes plain, cyclic, lrs-recurrence, seeded and cyclic-seeded
// keys (mq/forms.hpp).
using mq::Structure;

const char* scheme_name(Scheme scheme);           // "uov", "rainbow"
const char* structure_name(Structure structure);  // the structure's word

// The sizes of a key and its structure. The signer sees every key in layers:
// UOV is one layer of v1 = v vinegar and o1 = o oil variables (o2 = 0);
// Rainbow has v1, o1, o2 with v2 = v1 + o1.
struct Parameters {
    mq::Shape shape;
    Structure structure = Structure::plain;
    // The seeded structures' expander; the others have none.
    mq::Expander expander = mq::Expander::aes128ctr;
    // The field's order: 256 or 16.
    int field = 256;

    // Sizes beyond +-2^20 are taken as +-2^20: parameters_problem refuses
    // them either way, and the shape's sums stay inside an int.
    static Parameters uov(Structure structure, int v, int o) { return {mq::Shape::uov(bound(v), bound(o)), structure}; }
    static Parameters rainbow(Structure structure, int v1, int o1, int o2) {
        return {mq::Shape::rainbow(bound(v1), bound(o1), bound(o2)), structure};
    }
    // Plain keys of those sizes.
    static Parameters uov(int v, int o) { return uov(Structure::plain, v, o); }
    static Parameters rainbow(int v1, int o1, int o2) { return rainbow(Structure::plain, v1, o1, o2); }
    // The same sizes and structure over the field of that order.
    Parameters over(int order) const {
        Parameters p = *this;
        p.field = order;
        return p;
    }
    Scheme scheme() const { return shape.scheme; }
    int v1() const { return shape.v; }
    int o1() const { return shape.is_rainbow() ? shape.o1 : shape.m; }
    int o2() const { return shape.o2; }
    int v2() const { return v1() + o1(); }
    int n() const { return shape.n; }
    int m() const { return shape.m; }
    // Polynomial k's vinegar count: its quadratic terms x_i*x_j all have i below it.
    int vinegar_of(int k) const { return shape.is_rainbow() && k >= shape.o1 ? shape.v2 : shape.v; }

private:
    static constexpr int bound(int x) { return x < -(1 << 20) ? -(1 << 20) : x > (1 << 20) ? 1 << 20 : x; }
};

// The signer's rule for each structure it makes (the structure's words and
// flags are its row of mq::kStructures): what key generation fixes, what
// sizes it admits and how much of its public key is stored.
struct SignerStructure {
    Structure structure;
    bool rotates;     // each polynomial's region run is the previous one's rotated by one (per layer)
    bool connection;  // a connection polynomial continues the columns of the rows 0 .. (n-1)/2
    // "" when sizes the scheme admits admit it too, else why not.
    std::string (*problem)(const Parameters& p);
    long long (*public_bytes)(const Parameters& p);  // public_key_bytes
};

// The rule of a structure the signer makes; nullptr for the others.
const SignerStructure* signer_structure(Structure structure);

// Largest number of variables a key may have.
inline constexpr int kMaxVariables = 255;

// "" when keys of these sizes and this structure can be made, else why not.
std::string parameters_problem(const Parameters& p);

// Bytes of the public key that its structure does not determine (one per
// field element): every coefficient for plain keys; less the rotated runs of
// cyclic keys and the generated columns of LRS keys, plus LRS's connection
// polynomial; the seeded structures store their 16-byte seed and what it does
// not give. The structure's point: how much of the key must be stored.
long long public_key_bytes(const Parameters& p);

struct PublicKey {
    Parameters params;
    mq::PolynomialSet<std::uint8_t> p;
    std::vector<std::uint8_t> connection;  // LRS: g0 .. g(o-1); else empty
    mq::Seed seed{};                       // the seeded structures' public seed
};

// Wiped when it goes (the arrays are allocated once, at their size: no
// reallocation leaves a copy behind).
struct PrivateKey {
    Parameters params;
    mq::PolynomialSet<std::uint8_t> f;  // central map
    std::vector<std::uint8_t> t;   // n x n, row by row
    std::vector<std::uint8_t> c;   // n

    ~PrivateKey();
    PrivateKey() = default;
    PrivateKey(const PrivateKey&) = default;
    PrivateKey(PrivateKey&&) = default;
    PrivateKey& operator=(const PrivateKey& other);  // wipes what it replaces first
    PrivateKey& operator=(PrivateKey&& other);

private:
    void wipe_arrays();
};

struct KeyPair {
    PrivateKey private_key;
    PublicKey public_key;
};

// Draws a key pair; parameters_problem(p) must be "" (else an empty pair
// with count 0 comes back).
KeyPair generate_key_pair(const Parameters& p, RandomSource& random);

// "" when the central map has only the terms its scheme allows and t is
// block-unitriangular for the sizes, else what is wrong.
std::string private_key_problem(const PrivateKey& key);

// The first m bytes of SHAKE256 of the message; over GF(16) its first m
// nibbles, the low nibble of a byte first (m values 0..15).
std::vector<std::uint8_t> message_hash(const std::vector<std::uint8_t>& message, int m, int field = 256);

// Value of every polynomial at s (public data: the product table is used).
// The reference the vector engine's verification is tested against.
std::vector<std::uint8_t> evaluate(const mq::PolynomialSet<std::uint8_t>& p, const std::vector<std::uint8_t>& s,
                                   int field = 256);

// Verifies with one public key on the vector engine (engine/engine.hpp): the
// key is packed once, in the constructor, in the engine's row form (quadratic
// and linear terms; the constants are added here), whatever its structure.
// Holds the engine's scratch: one per thread.
class PublicVerifier {
public:
    // On engine::best_backend(), the fastest this processor runs (never
    // refused, so verification needs no environment: MQKIT_ENGINE is for the
    // programs that name their backend).
    explicit PublicVerifier(const PublicKey& key);
    PublicVerifier(const PublicKey& key, const engine::Backend& backend);
    ~PublicVerifier();
    PublicVerifier(const PublicVerifier&) = delete;
    PublicVerifier& operator=(const PublicVerifier&) = delete;

    // Value of every polynomial at s (n values), as evaluate(key.p, s).
    std::vector<std::uint8_t> evaluate(const std::vector<std::uint8_t>& s);
    // P(signature) == hash, signature of n values and hash of m.
    bool verify(const std::vector<std::uint8_t>& signature, const std::vector<std::uint8_t>& hash);
    // The engine's backend; "table" for a key without polynomials or variables.
    std::string_view backend_name() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One verification on the vector engine (a PublicVerifier for this call;
// make one to verify many signatures with one key).
bool verify(const PublicKey& key, const std::vector<std::uint8_t>& signature, const std::vector<std::uint8_t>& hash);

// Vinegar draws a signature may take before it gives up.
inline constexpr int kMaxVinegarDraws = 1000;

// Signs with one private key; the set-up (the central map rearranged for the
// linear systems, t's inverse) is done once, in the constructor.
class Signer {
public:
    explicit Signer(const PrivateKey& key);
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    // A signature s with P(s) = hash (hash holds m values, over GF(16) each below 16: else empty). Each vinegar draw
    // is SHAKE256 of the hash, 16 bytes from `random`, a secret digest of the
    // private key (made in the constructor) and the draw's number: a source
    // that repeats itself (one seed, a forked process) makes the signatures
    // repeatable, never equal vinegar values for other hash values. `attempts`,
    // when given, receives the number of vinegar draws (more than 1 when a
    // linear system was singular). Empty when no random bytes could be had
    // (from the source or SHAKE256), or when kMaxVinegarDraws draws in a row
    // all gave singular systems (a key whose systems are always singular,
    // which a drawn key is not but a file can be).
    std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& hash, RandomSource& random,
                                   int* attempts = nullptr) const;

    struct Layout;  // defined where it is used

private:
    Layout* layout_;
};

}  // namespace mqkit::sign
