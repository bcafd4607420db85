// GF(16) on the signer's constant-time kernels (their GF(16) set): the
// standard's packed vectors, two elements a byte, are multiplied as they are
// stored, since the kernels multiply each nibble; the scalars (O's entries,
// the vinegar values, the solution) are unpacked, one a byte, and prepared
// once for the kernel set in use.

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/secret_memory.hpp"
#include "field/gf16.hpp"
#include "field/gf256_ct.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_solve.hpp"
#include "uov/arithmetic.hpp"

namespace mqkit::uov {

namespace {

namespace ct = sign::ct;
using SecretScalars = SecretVector<ct::Prepared>;

const ct::Kernels& kernels() { return ct::kernels(16); }

// `count` vectors of `from` bytes at stride `from`, at stride `to`: the
// bytes themselves when the strides agree, else a copy into `copy` (the rest
// of each vector zero).
template <class Copy>
const std::uint8_t* at_stride(Copy& copy, const std::uint8_t* in, std::size_t count, std::size_t from, std::size_t to) {
    if (from == to) return in;
    copy.assign(count * to, 0);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&copy[i * to], in + i * from, from);
    return copy.data();
}

// O's entries prepared row by row: (i, j) at i*o + j. O is stored column by
// column, v packed elements each.
SecretScalars oil_rows(const Variant& variant, const std::uint8_t* o_bytes) {
    const int v = variant.v(), o = variant.o();
    SecretBytes column(v), rows(static_cast<std::size_t>(v) * o);
    for (int j = 0; j < o; ++j) {
        gf16::unpack(o_bytes + j * variant.vinegar_bytes(), v, column.data());
        for (int i = 0; i < v; ++i) rows[static_cast<std::size_t>(i) * o + j] = column[i];
    }
    SecretScalars oil(rows.size());
    kernels().prepare(oil.data(), rows.data(), rows.size());
    return oil;
}

// O's rows a block at a time: their prepared scalars (kBlock * o of them,
// 32 KiB at OV-Is) stay in the first-level cache while every vector they
// multiply passes; unblocked, each product read its scalars from the second
// level (OV-Is on gfni512: 1.12M -> 0.77M ticks).
constexpr int kBlock = 16;

void derive(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1_bytes,
            const std::uint8_t* p2_bytes, std::uint8_t* s_bytes, std::uint8_t* mat_bytes) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes(), w = ct::padded(mb);
    const std::size_t row_bytes = static_cast<std::size_t>(o) * w;
    const ct::Kernels& k = kernels();
    const SecretScalars oil = oil_rows(variant, o_bytes);
    std::vector<std::uint8_t> p1_copy, p2_copy;
    const std::uint8_t* p1 = at_stride(p1_copy, p1_bytes, variant.p1_positions(), mb, w);
    const std::uint8_t* p2 = at_stride(p2_copy, p2_bytes, variant.p2_positions(), mb, w);
    auto oil_row = [&](int i) { return &oil[static_cast<std::size_t>(i) * o]; };

    // C = P1 O + P2 in S's place, row i: sum over k >= i of P1[i][k] times row k of O.
    SecretBytes s_copy;
    std::uint8_t* c = mb == w ? s_bytes : (s_copy.resize(variant.p2_positions() * w), s_copy.data());
    std::memcpy(c, p2, variant.p2_positions() * w);
    for (int k0 = 0; k0 < v; k0 += kBlock) {
        const int k1 = std::min(v, k0 + kBlock);
        for (int i = 0; i < k1; ++i) {
            const int from = std::max(i, k0);
            k.product(&c[i * row_bytes], w, &p1[tri(v, i, from) * w], w, oil_row(from), o, k1 - from, o, w);
        }
    }

    // M = O^T C: M[a][b] = sum over i of O[i][a] C[i][b], column b at a time.
    if (mat_bytes != nullptr) {
        SecretBytes mat_copy;
        std::uint8_t* mat =
            mb == w ? mat_bytes : (mat_copy.resize(static_cast<std::size_t>(o) * row_bytes), mat_copy.data());
        std::fill_n(mat, static_cast<std::size_t>(o) * row_bytes, 0);
        for (int i0 = 0; i0 < v; i0 += kBlock) {
            const int i1 = std::min(v, i0 + kBlock);
            for (int b = 0; b < o; ++b)
                k.product(&mat[b * w], row_bytes, &c[i0 * row_bytes + b * w], row_bytes, oil_row(i0), o, i1 - i0, o, w);
        }
        if (mat != mat_bytes)
            for (std::size_t i = 0; i < static_cast<std::size_t>(o) * o; ++i)
                std::memcpy(mat_bytes + i * mb, &mat[i * w], mb);
    }

    // S = C + P1^T O, in place: row i gains P1[k][i] times row k of O for
    // k <= i (P1's columns gathered into rows first: public data, each byte
    // written).
    const std::unique_ptr<std::uint8_t[]> columns(new std::uint8_t[variant.p1_positions() * w]);
    auto column = [&](int i, int from) { return &columns[(static_cast<std::size_t>(i) * (i + 1) / 2 + from) * w]; };
    for (int i = 0; i < v; ++i)
        for (int j = 0; j <= i; ++j) std::memcpy(column(i, j), &p1[tri(v, j, i) * w], w);
    for (int k0 = 0; k0 < v; k0 += kBlock) {
        const int k1 = std::min(v, k0 + kBlock);
        for (int i = k0; i < v; ++i)
            k.product(&c[i * row_bytes], w, column(i, k0), w, oil_row(k0), o, std::min(k1, i + 1) - k0, o, w);
    }
    if (c != s_bytes)
        for (std::size_t i = 0; i < variant.p2_positions(); ++i) std::memcpy(s_bytes + i * mb, &c[i * w], mb);
}

// GF(16) as GF(256)'s subfield: a = a0 + a1 x + a2 x^2 + a3 x^3 goes to
// a0 + a1 b + a2 b^2 + a3 b^3, b the first root of x^4 + x + 1 in GF(256).
// A field embedding, so a system's solution and its singularity are the same
// in either field.
struct Subfield {
    std::uint8_t power[4];  // b^c
    std::uint8_t back[4];   // bit c of a is the parity of its image's bits under back[c]
};
constexpr Subfield make_subfield() {
    Subfield f{};
    int b = 2;
    auto mul = [](int x, int y) { return static_cast<int>(gf256::ct::mul(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))); };
    while ((mul(mul(mul(b, b), b), b) ^ b ^ 1) != 0) ++b;
    for (int c = 0, p = 1; c < 4; ++c, p = mul(p, b)) f.power[c] = static_cast<std::uint8_t>(p);
    auto image = [&](int a) {
        int y = 0;
        for (int c = 0; c < 4; ++c)
            if ((a >> c) & 1) y ^= f.power[c];
        return y;
    };
    for (int c = 0; c < 4; ++c)
        for (int mask = 1; mask < 256; ++mask) {
            bool fits = true;
            for (int a = 0; a < 16; ++a) fits = fits && (__builtin_parity(image(a) & mask) == ((a >> c) & 1));
            if (fits) {
                f.back[c] = static_cast<std::uint8_t>(mask);
                break;
            }
        }
    return f;
}
constexpr Subfield kSubfield = make_subfield();

typedef std::uint8_t Block __attribute__((vector_size(16)));

// Each byte of x (a value 0..15) to its image, when `image`.
inline Block mapped(Block x, bool image) {
    if (!image) return x;
    Block y = {};
    for (int c = 0; c < 4; ++c) y ^= (Block)(((x >> c) & 1) != 0) & kSubfield.power[c];
    return y;
}
inline std::uint8_t mapped(std::uint8_t a, bool image) {
    if (!image) return a;
    unsigned y = 0;
    for (int c = 0; c < 4; ++c) y ^= kSubfield.power[c] & value_barrier(0U - ((a >> c) & 1U));
    return static_cast<std::uint8_t>(y);
}

// 16 x 16 nibbles in 16 words: nibble u of word t to nibble t of word u, by
// swapping the off-diagonal blocks of 8, 4, 2 and 1.
void transpose16(std::uint64_t* w) {
    constexpr std::uint64_t kMasks[] = {0x00000000FFFFFFFFULL, 0x0000FFFF0000FFFFULL, 0x00FF00FF00FF00FFULL,
                                        0x0F0F0F0F0F0F0F0FULL};
    // Unrolled in full, so that every shift and mask is a constant.
#pragma GCC unroll 4
    for (int level = 0, h = 8; level < 4; ++level, h /= 2)
#pragma GCC unroll 16
        for (int t = 0; t < 16; ++t)
            if ((t & h) == 0) {
                const std::uint64_t x = ((w[t] >> (4 * h)) ^ w[t + h]) & kMasks[level];
                w[t + h] ^= x;
                w[t] ^= x << (4 * h);
            }
}

// A | r as ct::solve takes its rows, one element a byte (its image in
// GF(256) when `image`), from A's packed columns (column j at j * mb) and r:
// the columns transposed 16 x 16 elements at a time into packed rows (in
// `rows`, packed_bytes(o) each and 16 bytes more), which are then unpacked
// 32 elements at a time.
void system_rows(const std::uint8_t* columns, std::size_t mb, const std::uint8_t* value, int o, std::uint8_t* system,
                 std::size_t rw, bool image, std::uint8_t* rows) {
    const std::size_t ob = gf16::packed_bytes(o);
    for (int r = 0; r < o; ++r) system[r * rw + o] = mapped(static_cast<std::uint8_t>(gf16::get(value, r)), image);
    if (o % 16 != 0) {
        for (int j = 0; j < o; ++j)
            for (int r = 0; r < o; ++r)
                system[r * rw + j] = mapped(static_cast<std::uint8_t>(gf16::get(&columns[j * mb], r)), image);
        return;
    }
    std::uint64_t w[16];
    for (int j0 = 0; j0 < o; j0 += 16)
        for (int r0 = 0; r0 < o; r0 += 16) {
            for (int t = 0; t < 16; ++t) std::memcpy(&w[t], columns + (j0 + t) * mb + r0 / 2, 8);
            transpose16(w);
            for (int u = 0; u < 16; ++u) std::memcpy(&rows[(r0 + u) * ob + j0 / 2], &w[u], 8);
        }
    wipe(w, sizeof w);
    for (int r = 0; r < o; ++r)
        for (std::size_t b = 0; b < ob; b += 16) {
            Block x;
            std::memcpy(&x, &rows[r * ob + b], 16);
            const Block low = mapped(x & 0xF, image), high = mapped(x >> 4, image);
            const Block first = __builtin_shufflevector(low, high, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            const Block second =
                __builtin_shufflevector(low, high, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
            const std::size_t elements = 2 * std::min<std::size_t>(16, ob - b);
            std::memcpy(&system[r * rw + 2 * b], &first, std::min<std::size_t>(16, elements));
            if (elements > 16) std::memcpy(&system[r * rw + 2 * b + 16], &second, elements - 16);
        }
}

// An image back to its element of GF(16).
std::uint8_t from_subfield(std::uint8_t y) {
    unsigned a = 0;
    for (int c = 0; c < 4; ++c) {
        unsigned t = y & kSubfield.back[c];
        t ^= t >> 4;
        t ^= t >> 2;
        t ^= t >> 1;
        a |= (t & 1) << c;
    }
    return static_cast<std::uint8_t>(a);
}

// Bytes of solve_gf16's working memory.
std::size_t solving_bytes(int o) {
    return static_cast<std::size_t>(o) * (ct::padded(o + 1) + gf16::packed_bytes(o)) + 16;
}

// A x = r over GF(16), from A's packed columns and r, in `work`
// (solving_bytes(o), zero). A set with its own GF(256) solver, rows in
// registers, solves the system's image there (OV-Is on gfni512: 27k -> 11k
// ticks); the others solve over GF(16).
std::uint64_t solve_gf16(const ct::Kernels& k, const std::uint8_t* columns, std::size_t mb, const std::uint8_t* value,
                         int o, std::uint8_t* x, std::uint8_t* work) {
    const ct::Kernels& wide = ct::kernels(256);
    const bool image = wide.solve != nullptr;
    const std::size_t rw = ct::padded(o + 1);
    std::uint8_t* system = work;
    system_rows(columns, mb, value, o, system, rw, image, work + static_cast<std::size_t>(o) * rw);
    if (!image) return ct::solve(k, system, o, rw, x, 16);
    const std::uint64_t singular = ct::solve(wide, system, o, rw, x, 256);
    for (int j = 0; j < o; ++j) x[j] = from_subfield(x[j]);
    return singular;
}

// Whole 16-byte blocks: a tail costs the kernels a copy per vector.
std::size_t signing_stride(const Variant& variant) { return ct::padded(variant.hash_bytes()); }

std::uint64_t try_vinegar(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1,
                          const std::uint8_t* s, const std::uint8_t* vinegar, const std::uint8_t* target,
                          std::uint8_t* out) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = signing_stride(variant), vb = variant.vinegar_bytes();
    const std::size_t row_bytes = static_cast<std::size_t>(o) * mb;
    const ct::Kernels& k = kernels();
    // The try's working memory in one wiping block: the vinegar values, A's
    // columns, P1's sums, r, x, the solver's.
    SecretBytes work(v + row_bytes + static_cast<std::size_t>(v) * mb + mb + o + solving_bytes(o));
    std::uint8_t* const vin = work.data();
    std::uint8_t* const columns = vin + v;
    std::uint8_t* const sums = columns + row_bytes;
    std::uint8_t* const value = sums + static_cast<std::size_t>(v) * mb;
    std::uint8_t* const x = value + mb;
    SecretScalars scalars(std::max(v, o));

    std::copy_n(target, variant.hash_bytes(), value);
    gf16::unpack(vinegar, v, vin);
    k.prepare(scalars.data(), vin, v);
    // Column j of A: sum over i of vin_i S[i][j], all columns at once, 16
    // rows of S at a time.
    for (int i0 = 0; i0 < v; i0 += 16)
        k.gather(columns, s + i0 * row_bytes, row_bytes, &scalars[i0], std::min(16, v - i0), row_bytes);
    // r = t + sum over i of vin_i (sum over j >= i of vin_j P1[i][j]).
    for (int i = 0; i < v; ++i) k.gather(&sums[i * mb], &p1[tri(v, i, i) * mb], mb, &scalars[i], v - i, mb);
    k.gather(value, sums, mb, scalars.data(), v, mb);
    const std::uint64_t singular = solve_gf16(k, columns, mb, value, o, x, x + o);
    // s = (vin + O x, x).
    std::copy_n(vinegar, vb, out);
    k.prepare(scalars.data(), x, o);
    k.gather(out, o_bytes, vb, scalars.data(), o, vb);
    gf16::pack(x, o, out + vb);
    return singular;
}

void signing_form(const Variant& variant, SecretBytes& p1, SecretBytes& s) {
    widen(p1, variant.hash_bytes(), signing_stride(variant));
    widen(s, variant.hash_bytes(), signing_stride(variant));
}

}  // namespace

const Arithmetic gf16_arithmetic = {derive, signing_form, try_vinegar};

}  // namespace mqkit::uov
