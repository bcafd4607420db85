// GFNI kernels with the many-output product on 64-byte registers, compiled for
// AVX-512 (F, BW) and GFNI: a 48-byte vector (44 polynomials) is one product
// instead of a 32- and a 16-byte one, and 32 registers hold twice the outputs.
// Gather, which stores its sum once, runs on 64-byte registers too (a partial
// last register loaded under a mask, stored through plain stores). Scatter,
// which loads and stores its outputs at every product, stays on 32-byte
// registers: masked 64-byte stores are slow on some of these processors.
// The solver keeps a row of up to 128 bytes in two registers.

#include "common/secret_memory.hpp"
#include "field/gf256_ct.hpp"
#include "field/value_barrier.hpp"
#include "sign/ct_gfni.inc"

namespace {

// Bytes [0, bytes) of 64 at p, the rest zero; nothing past them is read.
inline __m512i load512(const std::uint8_t* p, std::size_t bytes) {
    const __mmask64 mask = bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
    return _mm512_maskz_loadu_epi8(mask, p);
}

// out[0, bytes) ^= the first bytes of x, bytes <= 64, through plain stores.
inline void add_store512(std::uint8_t* out, std::size_t bytes, __m512i x) {
    if (bytes == 64) {
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), x));
        return;
    }
    alignas(64) std::uint8_t sum[64];
    _mm512_store_si512(sum, x);
    std::size_t i = 0;
    if (bytes - i >= 32) {
        store256(out, _mm256_xor_si256(load256(out), load256(sum)));
        i += 32;
    }
    if (bytes - i >= 16) {
        store128(out + i, _mm_xor_si128(load128(out + i), load128(sum + i)));
        i += 16;
    }
    for (; i < bytes; ++i) out[i] ^= sum[i];
}

// The field's products on 64-byte registers. GF(256): gf2p8mulb against the
// scalar broadcast from its byte (the prepared forms are 32 bytes apart, and
// a one-byte load measured faster than a 32-byte broadcast here). GF(16):
// gf2p8affineqb against the scalar's matrix (prepare_gf16_matrices). Each
// with its product on 32-byte registers, for short vectors.
struct Gf256x64 {
    static __m512i table512(const Prepared& p) { return _mm512_set1_epi8(static_cast<char>(p.bytes[0])); }
    static __m512i mul(__m512i a, __m512i t) { return _mm512_gf2p8mul_epi8(a, t); }
    static void narrow(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                       const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len) {
        product(out, out_stride, v, v_stride, s, s_stride, count, outputs, len);
    }
};
struct Gf16x64 {
    static __m512i table512(const Prepared& p) {
        std::uint64_t matrix;
        std::memcpy(&matrix, p.bytes, sizeof matrix);
        return _mm512_set1_epi64(static_cast<long long>(matrix));
    }
    static __m512i mul(__m512i a, __m512i t) { return _mm512_gf2p8affine_epi64_epi8(a, t, 0); }
    static void narrow(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                       const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len) {
        mqkit::sign::ct::gfni512_gf16_short_product(out, out_stride, v, v_stride, s, s_stride, count, outputs, len);
    }
};

// C outputs of Z registers each (the last one `bytes - 64 (Z - 1)` bytes)
// in registers: each scalar is broadcast once for all Z. Two vectors a step,
// their products added to a sum in one three-way xor.
template <class F, int C, int Z>
void product512_tile(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                     const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t bytes) {
    __m512i acc[C][Z];
    std::size_t size[Z];
#pragma GCC unroll 4
    for (int z = 0; z < Z; ++z) size[z] = z + 1 < Z ? 64 : bytes - 64 * (Z - 1);
    // Unrolled in full: otherwise GCC keeps the sums in memory as well.
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
#pragma GCC unroll 4
        for (int z = 0; z < Z; ++z) acc[c][z] = _mm512_setzero_si512();
    std::size_t j = 0;
    for (; j + 2 <= count; j += 2, v += 2 * v_stride, s += 2 * s_stride) {
        __m512i a0[Z], a1[Z];
#pragma GCC unroll 4
        for (int z = 0; z < Z; ++z) {
            a0[z] = load512(v + 64 * z, size[z]);
            a1[z] = load512(v + v_stride + 64 * z, size[z]);
        }
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c) {
            const __m512i t0 = F::table512(s[c]), t1 = F::table512(s[s_stride + c]);
#pragma GCC unroll 4
            for (int z = 0; z < Z; ++z)
                acc[c][z] = _mm512_ternarylogic_epi64(acc[c][z], F::mul(a0[z], t0), F::mul(a1[z], t1), 0x96);
        }
    }
    if (j < count) {
        __m512i a[Z];
#pragma GCC unroll 4
        for (int z = 0; z < Z; ++z) a[z] = load512(v + 64 * z, size[z]);
#pragma GCC unroll 16
        for (int c = 0; c < C; ++c) {
            const __m512i t = F::table512(s[c]);
#pragma GCC unroll 4
            for (int z = 0; z < Z; ++z) acc[c][z] = _mm512_xor_si512(acc[c][z], F::mul(a[z], t));
        }
    }
#pragma GCC unroll 16
    for (int c = 0; c < C; ++c)
#pragma GCC unroll 4
        for (int z = 0; z < Z; ++z) add_store512(out + c * out_stride + 64 * z, size[z], acc[c][z]);
}

template <class F, int C, int Z>
void product512_rest(std::size_t rest, std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v,
                     std::size_t v_stride, const Prepared* s, std::size_t s_stride, std::size_t count,
                     std::size_t bytes) {
    if constexpr (C > 0) {
        if (rest == C) return product512_tile<F, C, Z>(out, out_stride, v, v_stride, s, s_stride, count, bytes);
        product512_rest<F, C - 1, Z>(rest, out, out_stride, v, v_stride, s, s_stride, count, bytes);
    }
}

// Every tile of outputs over one pass of Z registers.
template <class F, int Z>
void product512_pass(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                     const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs,
                     std::size_t bytes) {
    constexpr int kTile = 8;
    std::size_t c = 0;
    for (; c + kTile <= outputs; c += kTile)
        product512_tile<F, kTile, Z>(out + c * out_stride, out_stride, v, v_stride, s + c, s_stride, count, bytes);
    product512_rest<F, kTile - 1, Z>(outputs - c, out + c * out_stride, out_stride, v, v_stride, s + c, s_stride,
                                     count, bytes);
}

// Passes of two registers (128 bytes): a 72- or 96-byte vector (OV-III's
// and OV-V's polynomials) is one pass, each vector loaded and each scalar
// broadcast once.
template <class F>
void product512(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len) {
    if (len <= 32) return F::narrow(out, out_stride, v, v_stride, s, s_stride, count, outputs, len);  // one 32-byte register
    for (std::size_t off = 0; off < len; off += 128) {
        const std::size_t rest = len - off;
        if (rest > 64)
            product512_pass<F, 2>(out + off, out_stride, v + off, v_stride, s, s_stride, count, outputs,
                                  rest < 128 ? rest : 128);
        else product512_pass<F, 1>(out + off, out_stride, v + off, v_stride, s, s_stride, count, outputs, rest);
    }
}

// Z registers of sums over `count` vectors, the last one `bytes - 64 (Z - 1)`
// bytes; two vectors a step, added in one three-way xor.
template <int Z>
void gather512_pass(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s,
                    std::size_t count, std::size_t bytes) {
    __m512i acc[Z];
    std::size_t size[Z];
    for (int z = 0; z < Z; ++z) {
        acc[z] = _mm512_setzero_si512();
        size[z] = z + 1 < Z ? 64 : bytes - 64 * (Z - 1);
    }
    std::size_t j = 0;
    for (; j + 2 <= count; j += 2, v += 2 * stride) {
        const __m512i t0 = Gf256x64::table512(s[j]), t1 = Gf256x64::table512(s[j + 1]);
        for (int z = 0; z < Z; ++z)
            acc[z] = _mm512_ternarylogic_epi64(acc[z], Gf256x64::mul(load512(v + 64 * z, size[z]), t0),
                                               Gf256x64::mul(load512(v + stride + 64 * z, size[z]), t1), 0x96);
    }
    if (j < count) {
        const __m512i t = Gf256x64::table512(s[j]);
        for (int z = 0; z < Z; ++z) acc[z] = _mm512_xor_si512(acc[z], Gf256x64::mul(load512(v + 64 * z, size[z]), t));
    }
    for (int z = 0; z < Z; ++z) add_store512(out + 64 * z, size[z], acc[z]);
}

void gather512(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count,
               std::size_t len) {
    if (len <= 32) return gather(out, v, stride, s, count, len);  // one 32-byte register or less
    for (std::size_t off = 0; off < len; off += 128) {
        const std::size_t rest = len - off;
        if (rest > 64) gather512_pass<2>(out + off, v + off, stride, s, count, rest < 128 ? rest : 128);
        else gather512_pass<1>(out + off, v + off, stride, s, count, rest);
    }
}

// One column of the constant-time elimination on rows of `Registers` 64-byte
// registers, from register First on (the ones before it are zero in the rows
// concerned): a zero pivot gains the first row below with a non-zero entry
// under a mask, the pivot row is scaled by the pivot's inverse
// (gf2p8affineinvqb: 1/a, and 0 for 0), the rows below lose their multiples
// of it. Returns all ones when the pivot is zero.
template <int First, int Registers>
std::uint64_t eliminate512(std::uint8_t* rows, int o, int c) {
    using mqkit::value_barrier;
    namespace field = mqkit::gf256::ct;
    constexpr int kCount = Registers - First;
    constexpr std::size_t kRow = 64 * Registers;
    auto at = [&](int k, int z) { return rows + static_cast<std::size_t>(k) * kRow + 64 * (First + z); };
    __m512i p[kCount];
#pragma GCC unroll 2
    for (int z = 0; z < kCount; ++z) p[z] = _mm512_load_si512(at(c, z));
    const std::uint8_t* column = rows + c;
    std::uint64_t zero_so_far = value_barrier(field::zero_mask(column[c * kRow]));
    for (int r = c + 1; r < o; ++r) {
        const std::uint64_t zero_here = value_barrier(field::zero_mask(column[r * kRow]));
        const __m512i take = _mm512_set1_epi64(static_cast<long long>(zero_so_far & ~zero_here));
        zero_so_far &= zero_here;
#pragma GCC unroll 2
        for (int z = 0; z < kCount; ++z) p[z] = _mm512_ternarylogic_epi64(p[z], _mm512_load_si512(at(r, z)), take, 0x78);
    }
#pragma GCC unroll 2
    for (int z = 0; z < kCount; ++z) _mm512_store_si512(at(c, z), p[z]);
    const std::uint8_t pivot = column[c * kRow];
    const __m512i inverse = _mm512_gf2p8affineinv_epi64_epi8(_mm512_set1_epi8(static_cast<char>(pivot)),
                                                             _mm512_set1_epi64(0x0102040810204080LL), 0);
#pragma GCC unroll 2
    for (int z = 0; z < kCount; ++z) {
        p[z] = _mm512_gf2p8mul_epi8(p[z], inverse);
        _mm512_store_si512(at(c, z), p[z]);
    }
    for (int r = c + 1; r < o; ++r) {
        const __m512i factor = _mm512_set1_epi8(static_cast<char>(column[r * kRow]));
#pragma GCC unroll 2
        for (int z = 0; z < kCount; ++z)
            _mm512_store_si512(at(r, z), _mm512_xor_si512(_mm512_load_si512(at(r, z)), _mm512_gf2p8mul_epi8(p[z], factor)));
    }
    return value_barrier(field::zero_mask(pivot));
}

// Back-substitution by rows: x_k is the sum of the bytes of row k times
// (x, 1 at the right-hand side), the unknowns not yet found zero in x.
template <int Registers>
void substitute512(const std::uint8_t* rows, int o, std::uint8_t* solution) {
    alignas(64) std::uint8_t known[128] = {};
    known[o] = 1;
    __m512i x0 = _mm512_load_si512(known), x1 = _mm512_load_si512(known + 64);
    for (int k = o - 1; k >= 0; --k) {
        const std::uint8_t* r = rows + static_cast<std::size_t>(k) * 64 * Registers;
        __m512i t = _mm512_gf2p8mul_epi8(_mm512_load_si512(r), x0);
        if constexpr (Registers == 2) t = _mm512_xor_si512(t, _mm512_gf2p8mul_epi8(_mm512_load_si512(r + 64), x1));
        alignas(64) std::uint8_t sums[64];
        _mm512_store_si512(sums, t);
        const __m256i half = _mm256_xor_si256(load256(sums), load256(sums + 32));
        const __m128i quarter = _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
        std::uint64_t sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(quarter)) ^
                            static_cast<std::uint64_t>(_mm_extract_epi64(quarter, 1));
        sum ^= sum >> 32;
        sum ^= sum >> 16;
        sum ^= sum >> 8;
        solution[k] = static_cast<std::uint8_t>(sum);
        const __mmask64 place = __mmask64{1} << (k % 64);
        if (k >= 64) x1 = _mm512_mask_set1_epi8(x1, place, static_cast<char>(sum));
        else x0 = _mm512_mask_set1_epi8(x0, place, static_cast<char>(sum));
    }
}

// The constant-time solver of ct_solve.hpp on rows of one or two registers,
// in a copy whose rows are whole registers (no partial load or store).
template <int Registers>
std::uint64_t solve_in_registers(const std::uint8_t* rows, int size, std::size_t row_bytes, std::uint8_t* solution) {
    constexpr std::size_t kRow = 64 * Registers;
    alignas(64) std::uint8_t work[kRow * 127];
    for (int k = 0; k < size; ++k) {
        std::memcpy(work + k * kRow, rows + k * row_bytes, row_bytes);
        std::memset(work + k * kRow + row_bytes, 0, kRow - row_bytes);
    }
    std::uint64_t singular = 0;
    for (int c = 0; c < size; ++c)
        singular |= c < 64 ? eliminate512<0, Registers>(work, size, c) : eliminate512<Registers - 1, Registers>(work, size, c);
    substitute512<Registers>(work, size, solution);
    mqkit::wipe(work, kRow * size);
    return singular;
}

std::uint64_t solve512(std::uint8_t* rows, int size, std::size_t row_bytes, std::uint8_t* solution) {
    return row_bytes <= 64 ? solve_in_registers<1>(rows, size, row_bytes, solution)
                           : solve_in_registers<2>(rows, size, row_bytes, solution);
}

}  // namespace

namespace mqkit::sign::ct {
const Kernels gfni512_kernels = {prepare, scatter, gather512, product512<Gf256x64>, solve512};
void gfni512_gf16_product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                          const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs,
                          std::size_t len) {
    product512<Gf16x64>(out, out_stride, v, v_stride, s, s_stride, count, outputs, len);
}
}
