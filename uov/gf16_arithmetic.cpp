// GF(16) on the signer's constant-time kernels (their GF(16) set): the
// standard's packed vectors, two elements a byte, are multiplied as they are
// stored, since the kernels multiply each nibble; the scalars (O's entries,
// the vinegar values, the solution) are unpacked, one a byte, and prepared
// once for the kernel set in use.

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "field/gf16.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_solve.hpp"
#include "uov/arithmetic.hpp"

namespace mqkit::uov {

namespace {

namespace ct = sign::ct;
using SecretScalars = SecretVector<ct::Prepared>;

const ct::Kernels& kernels() { return ct::kernels(16); }

// `count` vectors of `from` bytes at stride `from` into stride `to` (the rest zero).
template <class Out>
void restride(Out& out, const std::uint8_t* in, std::size_t count, std::size_t from, std::size_t to) {
    out.assign(count * to, 0);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&out[i * to], in + i * from, from);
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

void derive(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1_bytes,
            const std::uint8_t* p2_bytes, std::uint8_t* s_bytes, std::uint8_t* mat_bytes) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes(), w = ct::padded(mb);
    const ct::Kernels& k = kernels();
    const SecretScalars oil = oil_rows(variant, o_bytes);
    std::vector<std::uint8_t> p1;
    restride(p1, p1_bytes, variant.p1_positions(), mb, w);

    // C = P1 O + P2, row i: sum over k >= i of P1[i][k] times row k of O.
    const std::size_t row_bytes = static_cast<std::size_t>(o) * w;
    SecretBytes c;
    restride(c, p2_bytes, variant.p2_positions(), mb, w);
    for (int i = 0; i < v; ++i)
        k.product(&c[i * row_bytes], w, &p1[tri(v, i, i) * w], w, &oil[static_cast<std::size_t>(i) * o], o, v - i, o,
                  w);

    // S = C + P1^T O: row i gains P1[k][i] times row k of O for k <= i (P1's
    // columns gathered into rows first: public data).
    std::vector<std::uint8_t> columns(p1.size());
    for (int i = 0; i < v; ++i)
        for (int j = 0; j <= i; ++j)
            std::memcpy(&columns[(static_cast<std::size_t>(i) * (i + 1) / 2 + j) * w], &p1[tri(v, j, i) * w], w);
    SecretBytes s(c.begin(), c.end());
    for (int i = 0; i < v; ++i)
        k.product(&s[i * row_bytes], w, &columns[static_cast<std::size_t>(i) * (i + 1) / 2 * w], w, oil.data(), o,
                  i + 1, o, w);
    for (std::size_t i = 0; i < variant.p2_positions(); ++i) std::memcpy(s_bytes + i * mb, &s[i * w], mb);

    // M = O^T C, column b at a time: M[a][b] = sum over i of O[i][a] C[i][b].
    SecretBytes mat(static_cast<std::size_t>(o) * row_bytes, 0);
    for (int b = 0; b < o; ++b) k.product(&mat[b * w], row_bytes, &c[b * w], row_bytes, oil.data(), o, v, o, w);
    for (std::size_t i = 0; i < static_cast<std::size_t>(o) * o; ++i) std::memcpy(mat_bytes + i * mb, &mat[i * w], mb);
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
        system(static_cast<std::size_t>(o) * rw), entries(variant.m), x(o);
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
    // Rows of A | r, one element a byte.
    for (int j = 0; j < o; ++j) {
        gf16::unpack(&columns[j * mb], o, entries.data());
        for (int r = 0; r < o; ++r) system[r * rw + j] = entries[r];
    }
    gf16::unpack(value.data(), o, entries.data());
    for (int r = 0; r < o; ++r) system[r * rw + o] = entries[r];
    const std::uint64_t singular = ct::solve(k, system.data(), o, rw, x.data(), 16);
    // s = (vin + O x, x).
    std::copy_n(vinegar, vb, out);
    k.prepare(scalars.data(), x.data(), o);
    k.gather(out, o_bytes, vb, scalars.data(), o, vb);
    gf16::pack(x.data(), o, out + vb);
    return singular;
}

}  // namespace

const Arithmetic gf16_arithmetic = {derive, signing_stride, try_vinegar};

}  // namespace mqkit::uov
