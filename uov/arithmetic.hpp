#pragma once
// The field's part of key generation and signing, one set per field (chosen
// by the variant's q): the standard's byte layouts in and out, constant time
// in the secrets (O, S, the vinegar values).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/secret_memory.hpp"
#include "uov/variants.hpp"

namespace mqkit::uov {

struct Arithmetic {
    // From O, P1 and P2: S = (P1 + P1^T) O + P2 (laid out as P2) and
    // M = O^T (P1 O + P2) (o x o, entry (a, b) at (a*o + b) * bytes(m));
    // m null: S alone, what signing needs.
    void (*derive)(const Variant& variant, const std::uint8_t* o, const std::uint8_t* p1, const std::uint8_t* p2,
                   std::uint8_t* s, std::uint8_t* m);
    // P1 and S, given in the standard's layouts (bytes(m) per vector), laid
    // out as try_vinegar takes them (once per signing key).
    void (*signing_form)(const Variant& variant, SecretBytes& p1, SecretBytes& s);
    // One vinegar try: A and r from the vinegar (bytes(v)) and the target
    // (bytes(m)), A x = r solved, encode(vin + O x, x) into out (bytes(n)).
    // Returns all ones when A is singular (out then means nothing), else 0.
    std::uint64_t (*try_vinegar)(const Variant& variant, const std::uint8_t* o, const std::uint8_t* p1,
                                 const std::uint8_t* s, const std::uint8_t* vinegar, const std::uint8_t* target,
                                 std::uint8_t* out);
};

extern const Arithmetic gf256_arithmetic;  // the signer's kernels (sign/ct_gf256.hpp)
extern const Arithmetic gf16_arithmetic;   // the same kernels' GF(16) set, on packed vectors

inline const Arithmetic& arithmetic_of(const Variant& variant) {
    return variant.q == 256 ? gf256_arithmetic : gf16_arithmetic;
}

// `part`'s vectors of `from` bytes widened to `to` bytes each, the rest zero.
inline void widen(SecretBytes& part, std::size_t from, std::size_t to) {
    if (from == to) return;
    const std::size_t vectors = part.size() / from;
    SecretBytes wide(vectors * to, 0);
    for (std::size_t i = 0; i < vectors; ++i) std::copy_n(part.begin() + i * from, from, wide.begin() + i * to);
    part = std::move(wide);
}

// Position of (i, j), i <= j < size, in an upper triangle stored row by row.
constexpr std::size_t tri(int size, int i, int j) {
    return static_cast<std::size_t>(i) * size - static_cast<std::size_t>(i) * (i - 1) / 2 + (j - i);
}

}  // namespace mqkit::uov
