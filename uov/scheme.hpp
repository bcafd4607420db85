#pragma once
// The standard UOV: key generation from sk_seed, signing and verification,
// byte-exact with the published known-answer files. Keys, signatures and
// their parts are the standard's bytes (uov/formats.hpp checks their sizes).
// Key generation and signing are constant time in the secrets: GF(256) on
// the signer's kernels (sign/ct_gf256.hpp), GF(16) on packed nibbles
// (uov/arithmetic.hpp); verification of a prepared key runs on the vector
// engine (engine/engine.hpp) in both fields, verification expanding the key
// at each call on the signer's kernels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/secret_memory.hpp"
#include "uov/variants.hpp"

namespace mqkit::engine {
class PackedKey;
}

namespace mqkit::uov {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using SkSeed = std::array<std::uint8_t, kSkSeedBytes>;
using Salt = std::array<std::uint8_t, kSaltBytes>;

// Every part key generation makes, in the standard's layouts: coefficient
// vectors of bytes(m) per position, P1 and P3 upper triangles and P2 and S
// v x o blocks row by row, O column by column.
struct KeyMaterial {
    const Variant* variant = nullptr;
    SecretBytes sk_seed;
    std::array<std::uint8_t, kPkSeedBytes> pk_seed{};
    SecretBytes o;
    Bytes p1, p2, p3;
    SecretBytes s;
};

// Steps 1-3 of key generation from the 32-byte sk_seed (also the expansion
// of a pkc-skc secret key).
KeyMaterial expand_secret_seed(const Variant& variant, ByteView sk_seed);

// The variant's public key (epk = P1 || P2 || P3, or cpk = pk_seed || P3)
// and secret key (esk = sk_seed || O || P1 || S, or csk = sk_seed).
Bytes public_key_bytes(const KeyMaterial& key);
SecretBytes secret_key_bytes(const KeyMaterial& key);

// SHAKE256 of the concatenation of `parts`, `size` bytes.
void shake256(std::initializer_list<ByteView> parts, std::uint8_t* out, std::size_t size);

// A secret key ready to sign: esk's parts, or csk expanded once.
class SigningKey {
public:
    // `secret_key` must have the variant's size (formats.hpp checks it).
    SigningKey(const Variant& variant, ByteView secret_key);
    ~SigningKey();
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;

    const Variant& variant() const;
    // s || salt; nullopt when all 256 vinegar tries gave singular systems.
    // `tries`, when given, receives the number of vinegar tries made.
    std::optional<Bytes> sign(ByteView message, const Salt& salt, int* tries = nullptr) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A public key ready to verify: a pkc key expanded once, the whole key packed
// once for the engine's best backend. One per thread.
class VerifyingKey {
public:
    VerifyingKey(const Variant& variant, ByteView public_key);
    ~VerifyingKey();
    VerifyingKey(VerifyingKey&&) noexcept;
    VerifyingKey& operator=(VerifyingKey&&) noexcept;

    const Variant& variant() const;
    // P(s) against SHAKE256(message || salt); a signature of another size is invalid.
    bool verify(ByteView message, ByteView signature);
    // encode(P(s)) for the first bytes(n) bytes of a signature.
    Bytes evaluate(ByteView s);
    const char* backend_name() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Any public key of the variant (a pkc key expanded) packed in the engine's
// row form, straight from P1, P2 and P3: what a VerifyingKey evaluates.
engine::PackedKey packed_public_key(const Variant& variant, ByteView public_key);

// Verification that expands a pkc key at this call (what a verifier keeping
// only pk_seed and P3 pays at every signature), then walks the standard's
// layout row by row on the constant-time kernels of its field (GF(16)'s on
// the packed vectors as stored), without packing it for the engine; any
// public key of the variant (a classic one is walked as given).
bool verify_expanding(const Variant& variant, ByteView public_key, ByteView message, ByteView signature);

// The expanded public key: P1 || P2 || P3 from any public key of the variant.
Bytes expanded_public_key(const Variant& variant, ByteView public_key);

// encode(P(s)) by walking epk monomial by monomial with the field's table:
// the plain evaluation the engine is tested against.
Bytes evaluate_plain(const Variant& variant, ByteView epk, ByteView s);

}  // namespace mqkit::uov
