// GF(256) on the signer's constant-time kernels: one byte per element, the
// scalars (O's entries, the vinegar values, the solution) prepared once for
// the kernel set in use.

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_solve.hpp"
#include "uov/arithmetic.hpp"

namespace mqkit::uov {

namespace {

namespace ct = sign::ct;
using SecretScalars = SecretVector<ct::Prepared>;

// One coefficient vector of `bytes` >= 16 bytes, in 16-byte copies the
// compiler keeps inline (the last one overlapping): a call to memcpy per
// vector cost OV-Ip's key generation a tenth of its time.
inline void copy_vector(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes) {
    std::size_t k = 0;
    for (; k + 16 <= bytes; k += 16) std::memcpy(out + k, in + k, 16);
    if (k < bytes) std::memcpy(out + bytes - 16, in + bytes - 16, 16);
}

// `count` vectors of `from` bytes at stride `from` into stride `to` (the rest zero), and back.
template <class Out>
void restride(Out& out, const std::uint8_t* in, std::size_t count, std::size_t from, std::size_t to) {
    out.assign(count * to, 0);
    for (std::size_t i = 0; i < count; ++i) copy_vector(&out[i * to], in + i * from, from);
}
void unstride(std::uint8_t* out, const std::uint8_t* in, std::size_t count, std::size_t from, std::size_t to) {
    for (std::size_t i = 0; i < count; ++i) copy_vector(out + i * to, in + i * from, to);
}

// In whole 16-byte blocks (w = bytes(m) rounded up): a tail costs the
// kernels a copy per vector, which at OV-Ip made the AVX2 and GFNI-256 sets'
// key generation 12x slower than the 64-byte set's. Where w = bytes(m)
// (OV-V) P1 is read, and M written, where they are.
void derive(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1_bytes,
            const std::uint8_t* p2_bytes, std::uint8_t* s_bytes, std::uint8_t* mat_bytes) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes(), w = ct::padded(mb);
    const bool in_place = w == mb;
    const ct::Kernels& kernels = ct::kernels();
    // O row by row (entry (i, j) at i*o + j), prepared.
    SecretBytes rows(static_cast<std::size_t>(v) * o);
    for (int j = 0; j < o; ++j)
        for (int i = 0; i < v; ++i) rows[static_cast<std::size_t>(i) * o + j] = o_bytes[static_cast<std::size_t>(j) * v + i];
    SecretScalars oil(rows.size());
    kernels.prepare(oil.data(), rows.data(), rows.size());
    std::vector<std::uint8_t> p1_wide;
    if (!in_place) restride(p1_wide, p1_bytes, variant.p1_positions(), mb, w);
    const std::uint8_t* p1 = in_place ? p1_bytes : p1_wide.data();

    // C = P1 O + P2 column by column (entry (i, j) at (j*v + i) * w), so
    // that M's products read a column's vectors in a row: row by row, at
    // OV-V's stride of 9,216 bytes, they fell into eight sets of the
    // first-level cache. Row i: sum over k >= i of P1[i][k] times row k of O.
    const std::size_t row_bytes = static_cast<std::size_t>(o) * w, column_bytes = static_cast<std::size_t>(v) * w;
    SecretBytes c(static_cast<std::size_t>(v) * row_bytes, 0);
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < o; ++j)
            copy_vector(&c[j * column_bytes + i * w], p2_bytes + (static_cast<std::size_t>(i) * o + j) * mb, mb);
    for (int i = 0; i < v; ++i)
        kernels.product(&c[i * w], column_bytes, &p1[tri(v, i, i) * w], w, &oil[static_cast<std::size_t>(i) * o], o,
                        v - i, o, w);

    // M = O^T C, column b at a time: M[a][b] = sum over i of O[i][a] C[i][b].
    SecretBytes mat_wide(in_place ? 0 : static_cast<std::size_t>(o) * row_bytes);
    std::uint8_t* mat = in_place ? mat_bytes : mat_wide.data();
    if (in_place) std::memset(mat, 0, static_cast<std::size_t>(o) * row_bytes);
    for (int b = 0; b < o; ++b)
        kernels.product(&mat[b * w], row_bytes, &c[b * column_bytes], w, oil.data(), o, v, o, w);
    if (!in_place) unstride(mat_bytes, mat, static_cast<std::size_t>(o) * o, w, mb);

    // S = C + P1^T O, where C was: row i gains P1[k][i] times row k of O for
    // k <= i. P1's columns are gathered into rows first (public data).
    std::vector<std::uint8_t> columns(variant.p1_positions() * w);
    for (int i = 0; i < v; ++i)
        for (int k = 0; k <= i; ++k)
            copy_vector(&columns[(static_cast<std::size_t>(i) * (i + 1) / 2 + k) * w], &p1[tri(v, k, i) * w], w);
    for (int i = 0; i < v; ++i)
        kernels.product(&c[i * w], column_bytes, &columns[static_cast<std::size_t>(i) * (i + 1) / 2 * w], w,
                        oil.data(), o, i + 1, o, w);
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < o; ++j)
            copy_vector(s_bytes + (static_cast<std::size_t>(i) * o + j) * mb, &c[j * column_bytes + i * w], mb);
}

// P1 in whole 16-byte blocks (a tail costs the kernels a copy per vector);
// S as rows of the linear system, S[i]'s entry (k, j) at k*o + j (element k
// of its vector at (i, j)): the vinegar's sum of the S[i] is then A row by
// row, not column by column.
void signing_form(const Variant& variant, SecretBytes& p1, SecretBytes& s) {
    const int v = variant.v(), o = variant.o(), m = variant.m;
    const std::size_t mb = variant.hash_bytes();
    widen(p1, mb, ct::padded(mb));
    SecretBytes rows(static_cast<std::size_t>(v) * m * o);
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < o; ++j)
            for (int k = 0; k < m; ++k)
                rows[(static_cast<std::size_t>(i) * m + k) * o + j] = s[(static_cast<std::size_t>(i) * o + j) * mb + k];
    s = std::move(rows);
}

std::uint64_t try_vinegar(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1,
                          const std::uint8_t* s, const std::uint8_t* vinegar, const std::uint8_t* target,
                          std::uint8_t* out) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = ct::padded(variant.hash_bytes());  // P1's stride
    const std::size_t system_bytes = static_cast<std::size_t>(variant.m) * o;  // one S[i]
    const std::size_t rw = ct::padded(o + 1);
    const ct::Kernels& kernels = ct::kernels();
    SecretBytes a(system_bytes), sums(static_cast<std::size_t>(v) * mb), value(mb),
        system(static_cast<std::size_t>(o) * rw), x(o);
    SecretScalars scalars(std::max(v, o));

    std::copy_n(target, variant.hash_bytes(), value.begin());
    kernels.prepare(scalars.data(), vinegar, v);
    // A = sum over i of vin_i S[i], 32 of the S[i] at a time: at OV-V one is
    // 9,216 bytes, and all 148 of them fall into four sets of the
    // first-level cache (32 read S from the third-level cache 1.2x faster
    // than 16 and 64).
    for (int i0 = 0; i0 < v; i0 += 32)
        kernels.gather(a.data(), s + i0 * system_bytes, system_bytes, &scalars[i0], std::min(32, v - i0), system_bytes);
    // P1 at the vinegar: sum over i of vin_i (sum over j >= i of vin_j P1[i][j]).
    for (int i = 0; i < v; ++i) kernels.gather(&sums[i * mb], &p1[tri(v, i, i) * mb], mb, &scalars[i], v - i, mb);
    kernels.gather(value.data(), sums.data(), mb, scalars.data(), v, mb);
    // Rows of A | r.
    for (int k = 0; k < o; ++k) {
        copy_vector(&system[k * rw], &a[k * o], o);
        system[k * rw + o] = value[k];
    }
    const std::uint64_t singular = ct::solve(kernels, system.data(), o, rw, x.data());
    // s = (vin + O x, x).
    std::copy_n(vinegar, v, out);
    kernels.prepare(scalars.data(), x.data(), o);
    kernels.gather(out, o_bytes, v, scalars.data(), o, v);
    std::copy(x.begin(), x.end(), out + v);
    return singular;
}

}  // namespace

const Arithmetic gf256_arithmetic = {derive, signing_form, try_vinegar};

}  // namespace mqkit::uov
