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
// Two words at once (GCC/Clang vector extension: SSE2, NEON).
typedef Word Words __attribute__((vector_size(16)));

// A word or two of a vector, from any address.
template <class T = Word>
inline T load(const std::uint8_t* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
template <class T>
inline void store(std::uint8_t* p, T w) {
    std::memcpy(p, &w, sizeof w);
}

// Every nibble times x: shifted, and x + 1 added where its top bit was set.
template <class T>
inline T times_x(T w) {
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

// A scalar as four masks: all ones where its bit b is set.
struct Masks {
    Word bit[4];
};

// masks[j] of scalars[j], j < count (one element a byte).
void make_masks(Masks* masks, const std::uint8_t* scalars, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j)
        for (int b = 0; b < 4; ++b) masks[j].bit[b] = value_barrier(0ULL - ((scalars[j] >> b) & 1U));
}


// out[0 .. bytes) += sum over j < count of c_j (v + j*stride)[0 .. bytes),
// bytes a multiple of 16: the vectors under each bit's mask are summed into
// four planes, which x's powers then combine (Horner), so no vector is
// multiplied by x inside the loop.
void gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Masks* c, std::size_t count,
            std::size_t bytes) {
    for (std::size_t off = 0; off < bytes; off += 16) {
        Words plane[4] = {};
        const std::uint8_t* x = v + off;
        for (std::size_t j = 0; j < count; ++j, x += stride) {
            const Words block = load<Words>(x);
            for (int b = 0; b < 4; ++b) plane[b] ^= block & (Words{} + c[j].bit[b]);
        }
        Words r = plane[3];
        for (int b = 2; b >= 0; --b) r = times_x(r) ^ plane[b];
        store(out + off, load<Words>(out + off) ^ r);
    }
}

// Masks of O's entries column by column: (i, j) at j*v + i.
SecretVector<Masks> oil_masks(const Variant& variant, const std::uint8_t* o_bytes) {
    const int v = variant.v(), o = variant.o();
    SecretBytes column(v);
    SecretVector<Masks> masks(static_cast<std::size_t>(v) * o);
    for (int j = 0; j < o; ++j) {
        gf16::unpack(o_bytes + j * variant.vinegar_bytes(), v, column.data());
        make_masks(&masks[static_cast<std::size_t>(j) * v], column.data(), v);
    }
    return masks;
}

void derive(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1, const std::uint8_t* p2,
            std::uint8_t* s, std::uint8_t* mat) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes(), row = static_cast<std::size_t>(o) * mb;
    const SecretVector<Masks> oil = oil_masks(variant, o_bytes);
    auto column = [&](int j, int from) { return &oil[static_cast<std::size_t>(j) * v + from]; };
    // C = P1 O + P2: C[i][j] = P2[i][j] + sum over k >= i of O[k][j] P1[i][k].
    SecretBytes c(p2, p2 + variant.p2_bytes());
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < o; ++j) gather(&c[i * row + j * mb], &p1[tri(v, i, i) * mb], mb, column(j, i), v - i, mb);
    // S = C + P1^T O: S[i][j] = C[i][j] + sum over k <= i of O[k][j] P1[k][i];
    // P1's column i gathered into a row first (public data).
    std::copy(c.begin(), c.end(), s);
    std::vector<std::uint8_t> p1_column(static_cast<std::size_t>(v) * mb);
    for (int i = 0; i < v; ++i) {
        for (int k = 0; k <= i; ++k) std::memcpy(&p1_column[k * mb], &p1[tri(v, k, i) * mb], mb);
        for (int j = 0; j < o; ++j) gather(&s[i * row + j * mb], p1_column.data(), mb, column(j, 0), i + 1, mb);
    }
    // M = O^T C: M[a][b] = sum over i of O[i][a] C[i][b].
    std::fill_n(mat, static_cast<std::size_t>(o) * row, 0);
    for (int a = 0; a < o; ++a)
        for (int b = 0; b < o; ++b) gather(&mat[a * row + b * mb], &c[b * mb], row, column(a, 0), v, mb);
}

std::uint64_t try_vinegar(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1,
                          const std::uint8_t* s, const std::uint8_t* vinegar, const std::uint8_t* target,
                          std::uint8_t* out) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes(), vb = variant.vinegar_bytes();
    const std::size_t rw = (static_cast<std::size_t>(o) + 1 + 15) / 16 * 8;  // o + 1 nibbles in whole words
    SecretBytes vin(v), columns(static_cast<std::size_t>(o) * mb), sums(static_cast<std::size_t>(v) * mb),
        value(target, target + mb), system(static_cast<std::size_t>(o) * rw), scaled(rw), multiples(4 * rw), x(o);
    SecretVector<Masks> masks(std::max(v, o));
    gf16::unpack(vinegar, v, vin.data());
    make_masks(masks.data(), vin.data(), v);

    // Column j of A: sum over i of vin_i S[i][j].
    for (int j = 0; j < o; ++j) gather(&columns[j * mb], s + j * mb, o * mb, masks.data(), v, mb);
    // r = t + sum over i of vin_i (sum over j >= i of vin_j P1[i][j]).
    for (int i = 0; i < v; ++i) gather(&sums[i * mb], &p1[tri(v, i, i) * mb], mb, &masks[i], v - i, mb);
    gather(value.data(), sums.data(), mb, masks.data(), v, mb);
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
        // Every other row loses its column-c entry times the pivot row, whose
        // multiples by x are made once; its words before c's are zero.
        const std::size_t from = static_cast<std::size_t>(c) / 16 * 8;
        for (int b = 0; b < 4; ++b)
            for (std::size_t off = from; off < rw; off += 8)
                store(&multiples[b * rw + off], b == 0 ? load(row(c) + off) : times_x(load(&multiples[(b - 1) * rw + off])));
        for (int r = 0; r < o; ++r) {
            if (r == c) continue;
            Masks f;
            const std::uint8_t entry = static_cast<std::uint8_t>(gf16::get(row(r), c));
            make_masks(&f, &entry, 1);
            for (std::size_t off = from; off < rw; off += 8) {
                Word sum = 0;
                for (int b = 0; b < 4; ++b) sum ^= load(&multiples[b * rw + off]) & f.bit[b];
                store(row(r) + off, load(row(r) + off) ^ sum);
            }
        }
    }
    for (int j = 0; j < o; ++j) x[j] = static_cast<std::uint8_t>(gf16::get(row(j), o));
    // s = (vin + O x, x).
    std::copy_n(vinegar, vb, out);
    make_masks(masks.data(), x.data(), o);
    gather(out, o_bytes, vb, masks.data(), o, vb);
    gf16::pack(x.data(), o, out + vb);
    return singular;
}

std::size_t signing_stride(const Variant& variant) { return variant.hash_bytes(); }

}  // namespace

const Arithmetic gf16_arithmetic = {derive, signing_stride, try_vinegar};

}  // namespace mqkit::uov
