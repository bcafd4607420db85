// GF(16) on the signer's constant-time kernels (their GF(16) set): the
// standard's packed vectors, two elements a byte, are multiplied as they are
// stored, since the kernels multiply each nibble; the scalars (O's entries,
// the vinegar values, the solution) are unpacked, one a byte, and prepared
// once for the kernel set in use.

#include <algorithm>
#include <cstring>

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

    // C = P1 O + P2, row i: sum over k >= i of P1[i][k] times row k of O.
    SecretBytes c(p2, p2 + variant.p2_positions() * w);
    for (int k0 = 0; k0 < v; k0 += kBlock) {
        const int k1 = std::min(v, k0 + kBlock);
        for (int i = 0; i < k1; ++i) {
            const int from = std::max(i, k0);
            k.product(&c[i * row_bytes], w, &p1[tri(v, i, from) * w], w, oil_row(from), o, k1 - from, o, w);
        }
    }

    // S = C + P1^T O: row i gains P1[k][i] times row k of O for k <= i (P1's
    // columns gathered into rows first: public data).
    std::vector<std::uint8_t> columns(variant.p1_positions() * w);
    auto column = [&](int i, int from) { return &columns[(static_cast<std::size_t>(i) * (i + 1) / 2 + from) * w]; };
    for (int i = 0; i < v; ++i)
        for (int j = 0; j <= i; ++j) std::memcpy(column(i, j), &p1[tri(v, j, i) * w], w);
    SecretBytes s_copy;
    std::uint8_t* s = mb == w ? s_bytes : (s_copy.assign(c.size(), 0), s_copy.data());
    std::memcpy(s, c.data(), c.size());
    for (int k0 = 0; k0 < v; k0 += kBlock) {
        const int k1 = std::min(v, k0 + kBlock);
        for (int i = k0; i < v; ++i)
            k.product(&s[i * row_bytes], w, column(i, k0), w, oil_row(k0), o, std::min(k1, i + 1) - k0, o, w);
    }
    if (s != s_bytes)
        for (std::size_t i = 0; i < variant.p2_positions(); ++i) std::memcpy(s_bytes + i * mb, &s[i * w], mb);

    // M = O^T C: M[a][b] = sum over i of O[i][a] C[i][b], column b at a time.
    SecretBytes mat_copy;
    std::uint8_t* mat = mb == w ? mat_bytes : (mat_copy.resize(static_cast<std::size_t>(o) * row_bytes), mat_copy.data());
    std::fill_n(mat, static_cast<std::size_t>(o) * row_bytes, 0);
    for (int i0 = 0; i0 < v; i0 += kBlock) {
        const int i1 = std::min(v, i0 + kBlock);
        for (int b = 0; b < o; ++b)
            k.product(&mat[b * w], row_bytes, &c[i0 * row_bytes + b * w], row_bytes, oil_row(i0), o, i1 - i0, o, w);
    }
    if (mat != mat_bytes)
        for (std::size_t i = 0; i < static_cast<std::size_t>(o) * o; ++i) std::memcpy(mat_bytes + i * mb, &mat[i * w], mb);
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

// Every byte of bytes[0 .. size) (values 0..15, size a multiple of 16) to its image.
void to_subfield(std::uint8_t* bytes, std::size_t size) {
    typedef std::uint8_t Block __attribute__((vector_size(16)));
    for (std::size_t off = 0; off < size; off += 16) {
        Block x, image = {};
        std::memcpy(&x, bytes + off, 16);
        for (int c = 0; c < 4; ++c) image ^= (Block)(((x >> c) & 1) != 0) & kSubfield.power[c];
        std::memcpy(bytes + off, &image, 16);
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

// A x = r over GF(16) (rows as ct::solve takes them). A set with its own
// GF(256) solver, rows in registers, solves the system's image there
// (OV-Is on gfni512: 27k -> 11k ticks); the others solve over GF(16).
std::uint64_t solve_gf16(const ct::Kernels& k, std::uint8_t* rows, int o, std::size_t rw, std::uint8_t* x) {
    const ct::Kernels& wide = ct::kernels(256);
    if (wide.solve == nullptr) return ct::solve(k, rows, o, rw, x, 16);
    to_subfield(rows, static_cast<std::size_t>(o) * rw);
    const std::uint64_t singular = ct::solve(wide, rows, o, rw, x, 256);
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
    const std::size_t rw = ct::padded(o + 1);
    const ct::Kernels& k = kernels();
    SecretBytes vin(v), columns(row_bytes), sums(static_cast<std::size_t>(v) * mb), value(mb),
        system(static_cast<std::size_t>(o) * rw), x(o);
    SecretScalars scalars(std::max(v, o));

    std::copy_n(target, variant.hash_bytes(), value.begin());
    gf16::unpack(vinegar, v, vin.data());
    k.prepare(scalars.data(), vin.data(), v);
    // Column j of A: sum over i of vin_i S[i][j], all columns at once, 16
    // rows of S at a time.
    for (int i0 = 0; i0 < v; i0 += 16)
        k.gather(columns.data(), s + i0 * row_bytes, row_bytes, &scalars[i0], std::min(16, v - i0), row_bytes);
    // r = t + sum over i of vin_i (sum over j >= i of vin_j P1[i][j]).
    for (int i = 0; i < v; ++i) k.gather(&sums[i * mb], &p1[tri(v, i, i) * mb], mb, &scalars[i], v - i, mb);
    k.gather(value.data(), sums.data(), mb, scalars.data(), v, mb);
    // Rows of A | r, one element a byte: byte b of column j holds rows 2b and 2b + 1.
    auto place = [&](const std::uint8_t* column, int j) {
        for (int b = 0; b < o / 2; ++b) {
            system[2 * b * rw + j] = column[b] & 0xF;
            system[(2 * b + 1) * rw + j] = column[b] >> 4;
        }
        if (o % 2) system[(o - 1) * rw + j] = column[o / 2] & 0xF;
    };
    for (int j = 0; j < o; ++j) place(&columns[j * mb], j);
    place(value.data(), o);
    const std::uint64_t singular = solve_gf16(k, system.data(), o, rw, x.data());
    // s = (vin + O x, x).
    std::copy_n(vinegar, vb, out);
    k.prepare(scalars.data(), x.data(), o);
    k.gather(out, o_bytes, vb, scalars.data(), o, vb);
    gf16::pack(x.data(), o, out + vb);
    return singular;
}

void signing_form(const Variant& variant, SecretBytes& p1, SecretBytes& s) {
    widen(p1, variant.hash_bytes(), signing_stride(variant));
    widen(s, variant.hash_bytes(), signing_stride(variant));
}

}  // namespace

const Arithmetic gf16_arithmetic = {derive, signing_form, try_vinegar};

}  // namespace mqkit::uov
