// GF(16) on packed vectors: sixteen elements in a 64-bit word, one nibble
// each (low nibble first, as the standard packs them), a secret scalar taken
// bit by bit through masks and the vector multiplied by x nibble-wise. No
// table and no branch sees a secret; byte order does not matter, since every
// operation stays inside its nibble.

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "field/gf16.hpp"
#include "field/value_barrier.hpp"
#include "sign/ct_gf256.hpp"
#include "uov/arithmetic.hpp"

namespace mqkit::uov {

namespace {

using Word = std::uint64_t;

inline Word load(const std::uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline void store(std::uint8_t* p, Word w) { std::memcpy(p, &w, sizeof w); }

// Every nibble times x: shifted, and x + 1 added where its top bit was set.
inline Word times_x(Word w) {
    return ((w & 0x7777777777777777ULL) << 1) ^ (((w >> 3) & 0x1111111111111111ULL) * 3);
}

// acc[0 .. bytes) += c * v[0 .. bytes), bytes a multiple of 8.
void madd(std::uint8_t* acc, const std::uint8_t* v, std::uint8_t c, std::size_t bytes) {
    Word mask[4];
    for (int b = 0; b < 4; ++b) mask[b] = value_barrier(0ULL - ((c >> b) & 1U));
    for (std::size_t off = 0; off < bytes; off += 8) {
        Word x = load(v + off);
        Word r = x & mask[0];
        for (int b = 1; b < 4; ++b) {
            x = times_x(x);
            r ^= x & mask[b];
        }
        store(acc + off, load(acc + off) ^ r);
    }
}

// acc[0 .. bytes) += v[0 .. bytes) where mask is all ones.
void add_masked(std::uint8_t* acc, const std::uint8_t* v, Word mask, std::size_t bytes) {
    for (std::size_t off = 0; off < bytes; off += 8) store(acc + off, load(acc + off) ^ (load(v + off) & mask));
}

// O's entries one per byte, (i, j) at i*o + j.
SecretBytes unpacked_oil(const Variant& variant, const std::uint8_t* o_bytes) {
    const int v = variant.v(), o = variant.o();
    const std::size_t vb = variant.vinegar_bytes();
    SecretBytes oil(static_cast<std::size_t>(v) * o);
    for (int j = 0; j < o; ++j)
        for (int i = 0; i < v; ++i)
            oil[static_cast<std::size_t>(i) * o + j] = static_cast<std::uint8_t>(gf16::get(o_bytes + j * vb, i));
    return oil;
}

void derive(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1, const std::uint8_t* p2,
            std::uint8_t* s, std::uint8_t* mat) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes();
    const SecretBytes oil = unpacked_oil(variant, o_bytes);
    auto at = [&](std::uint8_t* base, int i, int j) { return base + (static_cast<std::size_t>(i) * o + j) * mb; };
    // C = P1 O + P2: C[i][j] = P2[i][j] + sum over k >= i of O[k][j] P1[i][k].
    SecretBytes c(p2, p2 + variant.p2_bytes());
    for (int i = 0; i < v; ++i)
        for (int k = i; k < v; ++k)
            for (int j = 0; j < o; ++j) madd(at(c.data(), i, j), &p1[tri(v, i, k) * mb], oil[k * o + j], mb);
    // S = C + P1^T O: S[i][j] = C[i][j] + sum over k <= i of O[k][j] P1[k][i].
    std::copy(c.begin(), c.end(), s);
    for (int i = 0; i < v; ++i)
        for (int k = 0; k <= i; ++k)
            for (int j = 0; j < o; ++j) madd(at(s, i, j), &p1[tri(v, k, i) * mb], oil[k * o + j], mb);
    // M = O^T C: M[a][b] = sum over i of O[i][a] C[i][b].
    std::fill_n(mat, static_cast<std::size_t>(o) * o * mb, 0);
    for (int a = 0; a < o; ++a)
        for (int i = 0; i < v; ++i)
            for (int b = 0; b < o; ++b) madd(at(mat, a, b), at(c.data(), i, b), oil[i * o + a], mb);
}

std::uint64_t try_vinegar(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1,
                          const std::uint8_t* s, const std::uint8_t* vinegar, const std::uint8_t* target,
                          std::uint8_t* out) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes(), vb = variant.vinegar_bytes();
    const std::size_t rw = (static_cast<std::size_t>(o) + 1 + 15) / 16 * 8;  // o + 1 nibbles in whole words
    SecretBytes vin(v), columns(static_cast<std::size_t>(o) * mb), sums(mb), value(target, target + mb),
        system(static_cast<std::size_t>(o) * rw), scaled(rw), x(o);
    for (int i = 0; i < v; ++i) vin[i] = static_cast<std::uint8_t>(gf16::get(vinegar, i));

    // Column j of A: sum over i of vin_i S[i][j].
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < o; ++j) madd(&columns[j * mb], s + (static_cast<std::size_t>(i) * o + j) * mb, vin[i], mb);
    // r = t + sum over i of vin_i (sum over j >= i of vin_j P1[i][j]).
    for (int i = 0; i < v; ++i) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int j = i; j < v; ++j) madd(sums.data(), &p1[tri(v, i, j) * mb], vin[j], mb);
        madd(value.data(), sums.data(), vin[i], mb);
    }
    // Rows of A | r, packed.
    auto row = [&](int k) { return &system[k * rw]; };
    for (int k = 0; k < o; ++k) {
        for (int j = 0; j < o; ++j) gf16::set(row(k), j, gf16::get(&columns[j * mb], k));
        gf16::set(row(k), o, gf16::get(value.data(), k));
    }
    // Gauss-Jordan elimination. A zero pivot gains the first row below with a
    // non-zero entry in its column, under a mask; a pivot still zero means
    // A is singular.
    std::uint64_t singular = 0;
    for (int c = 0; c < o; ++c) {
        std::uint64_t zero_so_far = value_barrier(gf16::ct::zero_mask(static_cast<std::uint8_t>(gf16::get(row(c), c))));
        for (int r = c + 1; r < o; ++r) {
            const std::uint64_t zero_here = value_barrier(gf16::ct::zero_mask(static_cast<std::uint8_t>(gf16::get(row(r), c))));
            add_masked(row(c), row(r), zero_so_far & ~zero_here, rw);
            zero_so_far &= zero_here;
        }
        const std::uint8_t pivot = static_cast<std::uint8_t>(gf16::get(row(c), c));
        singular |= value_barrier(gf16::ct::zero_mask(pivot));
        std::fill(scaled.begin(), scaled.end(), 0);
        madd(scaled.data(), row(c), gf16::ct::inverse(pivot), rw);
        std::copy(scaled.begin(), scaled.end(), row(c));
        for (int r = 0; r < o; ++r)
            if (r != c) madd(row(r), row(c), static_cast<std::uint8_t>(gf16::get(row(r), c)), rw);
    }
    for (int j = 0; j < o; ++j) x[j] = static_cast<std::uint8_t>(gf16::get(row(j), o));
    // s = (vin + O x, x).
    std::copy_n(vinegar, vb, out);
    for (int j = 0; j < o; ++j) madd(out, o_bytes + j * vb, x[j], vb);
    gf16::pack(x.data(), o, out + vb);
    return singular;
}

std::size_t signing_stride(const Variant& variant) { return variant.hash_bytes(); }

}  // namespace

const Arithmetic gf16_arithmetic = {derive, signing_stride, try_vinegar};

}  // namespace mqkit::uov
