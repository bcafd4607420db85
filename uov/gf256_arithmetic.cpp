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
// compiler keeps inline (the last one overlapping): with a call to memcpy
// per vector, memmove was 13 % of OV-Ip's key generation.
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
    if (mat_bytes != nullptr) {
        SecretBytes mat_wide(in_place ? 0 : static_cast<std::size_t>(o) * row_bytes);
        std::uint8_t* mat = in_place ? mat_bytes : mat_wide.data();
        if (in_place) std::memset(mat, 0, static_cast<std::size_t>(o) * row_bytes);
        for (int b = 0; b < o; ++b)
            kernels.product(&mat[b * w], row_bytes, &c[b * column_bytes], w, oil.data(), o, v, o, w);
        if (!in_place) unstride(mat_bytes, mat, static_cast<std::size_t>(o) * o, w, mb);
    }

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

// S's parts in blocks of 128 bytes (two 64-byte registers), so that the
// vinegar's sum of them reads S as one stream.
constexpr std::size_t kBlock = 128;

// P1 in whole 16-byte blocks (a tail costs the kernels a copy per vector).
// S block by block: block b of every S[i] (its o vectors, o * bytes(m)) in
// turn, the last block shorter. At OV-V the sum took 40k ticks S[i] by S[i],
// 32 at a time, and 32k block by block. A copy of 128-byte pieces, cheap
// beside a pkc-skc key's expansion at each signature.
void signing_form(const Variant& variant, SecretBytes& p1, SecretBytes& s) {
    const int v = variant.v();
    const std::size_t mb = variant.hash_bytes(), part = static_cast<std::size_t>(variant.o()) * mb;
    widen(p1, mb, ct::padded(mb));
    SecretBytes blocks(s.size());
    for (std::size_t block = 0; block < part; block += kBlock) {
        const std::size_t len = std::min(kBlock, part - block);
        for (int i = 0; i < v; ++i) std::memcpy(&blocks[block * v + i * len], &s[i * part + block], len);
    }
    s = std::move(blocks);
}

// rows[k * rw + j] = columns[j * m + k], j < o, k < m: 8 x 8 bytes at a time
// in eight 64-bit words (three rounds of exchanges), the edges a byte at a time.
void transpose(std::uint8_t* rows, std::size_t rw, const std::uint8_t* columns, int o, int m) {
    const int o8 = o / 8 * 8, m8 = m / 8 * 8;
    for (int j0 = 0; j0 < o8; j0 += 8)
        for (int k0 = 0; k0 < m8; k0 += 8) {
            std::uint64_t r[8];
            for (int t = 0; t < 8; ++t) std::memcpy(&r[t], columns + static_cast<std::size_t>(j0 + t) * m + k0, 8);
            for (int i = 0; i < 4; ++i) {
                const std::uint64_t x = ((r[i] >> 32) ^ r[i + 4]) & 0x00000000FFFFFFFFULL;
                r[i] ^= x << 32;
                r[i + 4] ^= x;
            }
            for (int i : {0, 1, 4, 5}) {
                const std::uint64_t x = ((r[i] >> 16) ^ r[i + 2]) & 0x0000FFFF0000FFFFULL;
                r[i] ^= x << 16;
                r[i + 2] ^= x;
            }
            for (int i : {0, 2, 4, 6}) {
                const std::uint64_t x = ((r[i] >> 8) ^ r[i + 1]) & 0x00FF00FF00FF00FFULL;
                r[i] ^= x << 8;
                r[i + 1] ^= x;
            }
            for (int t = 0; t < 8; ++t) std::memcpy(rows + (k0 + t) * rw + j0, &r[t], 8);
        }
    for (int j = 0; j < o; ++j)
        for (int k = j < o8 ? m8 : 0; k < m; ++k) rows[k * rw + j] = columns[static_cast<std::size_t>(j) * m + k];
}

std::uint64_t try_vinegar(const Variant& variant, const std::uint8_t* o_bytes, const std::uint8_t* p1,
                          const std::uint8_t* s, const std::uint8_t* vinegar, const std::uint8_t* target,
                          std::uint8_t* out) {
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = ct::padded(variant.hash_bytes());  // P1's stride
    const std::size_t part = static_cast<std::size_t>(o) * variant.m;  // one S[i]
    const std::size_t rw = ct::padded(o + 1);
    const ct::Kernels& kernels = ct::kernels();
    SecretBytes columns(part), sums(static_cast<std::size_t>(v) * mb), value(mb),
        system(static_cast<std::size_t>(o) * rw), x(o);
    SecretScalars scalars(std::max(v, o));

    std::copy_n(target, variant.hash_bytes(), value.begin());
    kernels.prepare(scalars.data(), vinegar, v);
    // Column j of A: sum over i of vin_i S[i][j], all columns at once, block
    // by block.
    for (std::size_t block = 0; block < part; block += kBlock) {
        const std::size_t len = std::min(kBlock, part - block);
        kernels.gather(&columns[block], s + block * v, len, scalars.data(), v, len);
    }
    // P1 at the vinegar: sum over i of vin_i (sum over j >= i of vin_j P1[i][j]).
    for (int i = 0; i < v; ++i) kernels.gather(&sums[i * mb], &p1[tri(v, i, i) * mb], mb, &scalars[i], v - i, mb);
    kernels.gather(value.data(), sums.data(), mb, scalars.data(), v, mb);
    // Rows of A | r.
    transpose(system.data(), rw, columns.data(), o, variant.m);
    for (int k = 0; k < o; ++k) system[k * rw + o] = value[k];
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
