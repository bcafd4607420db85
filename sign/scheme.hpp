#pragma once
// UOV and Rainbow over GF(256): parameters, keys, key generation, signing and
// verification. The private key is the central map F and the affine map
// T(s) = t*s + c with t upper block-unitriangular; the public key is P = F o T.
// Polynomials are upper-triangular (n+1)x(n+1) matrices over x_0 .. x_(n-1)
// and the constant 1: [r][c] for r <= c < n is x_r*x_c, [r][n] is x_r,
// [n][n] the constant.

#include <cstdint>
#include <string>
#include <vector>

#include "sign/random.hpp"

namespace mqkit::sign {

enum class Scheme { uov, rainbow };
enum class Structure { plain, cyclic, lrs };

const char* scheme_name(Scheme scheme);
const char* structure_name(Structure structure);

// UOV: v vinegar and o oil variables (v1 = v, o1 = o, o2 = 0). Rainbow: v1,
// o1, o2 with v2 = v1 + o1.
struct Parameters {
    Scheme scheme = Scheme::uov;
    Structure structure = Structure::plain;
    int v1 = 0;
    int o1 = 0;
    int o2 = 0;

    static Parameters uov(Structure structure, int v, int o) { return {Scheme::uov, structure, v, o, 0}; }
    static Parameters rainbow(Structure structure, int v1, int o1, int o2) {
        return {Scheme::rainbow, structure, v1, o1, o2};
    }
    int v2() const { return v1 + o1; }
    int n() const { return v1 + o1 + o2; }
    int m() const { return o1 + o2; }
    // Polynomial k's vinegar count: its quadratic terms x_i*x_j all have i below it.
    int vinegar_of(int k) const { return scheme == Scheme::rainbow && k >= o1 ? v2() : v1; }
};

// Largest number of variables a key may have.
inline constexpr int kMaxVariables = 255;

// "" when keys of these sizes and this structure can be made, else why not.
std::string parameters_problem(const Parameters& p);

// Bytes of the public key that its structure does not determine (one per
// field element): every coefficient for plain keys; less the rotated runs of
// cyclic keys and the generated columns of LRS keys, plus LRS's connection
// polynomial. The structure's point: how much of the key must be stored.
long long public_key_bytes(const Parameters& p);

// count polynomials as upper-triangular (n+1)x(n+1) byte matrices.
struct PolynomialSet {
    int count = 0;
    int n = 0;
    std::vector<std::uint8_t> entries;

    PolynomialSet() = default;
    PolynomialSet(int count_, int n_)
        : count(count_), n(n_), entries(static_cast<std::size_t>(count_) * (n_ + 1) * (n_ + 1)) {}
    std::uint8_t& at(int k, int r, int c) { return entries[(static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1) + c]; }
    std::uint8_t at(int k, int r, int c) const {
        return entries[(static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1) + c];
    }
};

struct PublicKey {
    Parameters params;
    PolynomialSet p;
    std::vector<std::uint8_t> connection;  // LRS: g0 .. g(o-1); else empty
};

struct PrivateKey {
    Parameters params;
    PolynomialSet f;               // central map
    std::vector<std::uint8_t> t;   // n x n, row by row
    std::vector<std::uint8_t> c;   // n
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

// The first m bytes of SHAKE256 of the message.
std::vector<std::uint8_t> message_hash(const std::vector<std::uint8_t>& message, int m);

// Value of every polynomial at s (public data: the product table is used).
std::vector<std::uint8_t> evaluate(const PolynomialSet& p, const std::vector<std::uint8_t>& s);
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

    // A signature s with P(s) = hash (hash holds m values). `attempts`, when
    // given, receives the number of vinegar draws (more than 1 when a linear
    // system was singular). Empty when no random bytes could be had, or when
    // kMaxVinegarDraws draws in a row all gave singular systems (a key whose
    // systems are always singular, which a drawn key is not but a file can be).
    std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& hash, RandomSource& random,
                                   int* attempts = nullptr) const;

    struct Layout;  // defined where it is used

private:
    Layout* layout_;
};

}  // namespace mqkit::sign
