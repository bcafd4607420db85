// gfni512's GF(16) many-output product of vectors up to 32 bytes long (the
// standard UOV's OV-Is: 64 packed elements in 32 bytes) and its gather,
// compiled for AVX-512 (F, BW) and GFNI. In the product two outputs share a
// 64-byte register, output c in the low half and c + 1 in the high one,
// against the vector in both halves: their prepared matrices are adjacent, so
// one 64-byte load is both tables, and one gf2p8affineqb both products. The
// gather of 32-byte vectors takes two vectors to a register the same way, and
// of 64 bytes or more a 64-byte chunk against the scalar's matrix broadcast.
// No standard-library template here: one instantiated for AVX-512 could be
// the one the linker keeps for every file.

#include <immintrin.h>

#include <cstring>

#include "sign/ct_kernels.hpp"

namespace {

using mqkit::sign::ct::Prepared;

// Bytes [0, len) of p in both halves, len <= 32; nothing past them is read.
// (The zero-masking forms: GCC 12 warns of the others' undefined operand.)
inline __m512i both_halves(const std::uint8_t* p, std::size_t len) {
    if (len == 32) return _mm512_maskz_broadcast_i64x4(0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const __m512i x = _mm512_maskz_loadu_epi8((__mmask64{1} << len) - 1, p);
    return _mm512_maskz_shuffle_i64x2(0xFF, x, x, 0x44);
}

// out[0, len) ^= x's first len bytes.
inline void add_store(std::uint8_t* out, std::size_t len, __m256i x) {
    __m256i* o = reinterpret_cast<__m256i*>(out);
    if (len == 32) {
        _mm256_storeu_si256(o, _mm256_xor_si256(_mm256_loadu_si256(o), x));
        return;
    }
    alignas(32) std::uint8_t sum[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sum), x);
    for (std::size_t i = 0; i < len; ++i) out[i] ^= sum[i];
}

// The tables of outputs 2a and 2a + 1 of a row of scalars, or (Single) of
// output 2a alone, the high half zero.
template <bool Single>
inline __m512i tables(const Prepared* row, int a) {
    if constexpr (Single) return _mm512_maskz_loadu_epi64(0x0F, row + 2 * a);
    return _mm512_loadu_si512(row + 2 * a);
}

// P pairs of outputs and, when Odd, one more: the sums stay in registers;
// two vectors a step, their products added in one three-way xor.
template <int P, bool Odd>
void tile(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride, const Prepared* s,
          std::size_t s_stride, std::size_t count, std::size_t len) {
    constexpr int kRegisters = P + (Odd ? 1 : 0);
    if constexpr (kRegisters > 0) {
        __m512i acc[kRegisters];
        // Unrolled in full: otherwise GCC keeps the sums in memory as well.
#pragma GCC unroll 16
        for (int a = 0; a < kRegisters; ++a) acc[a] = _mm512_setzero_si512();
        std::size_t j = 0;
        for (; j + 2 <= count; j += 2, v += 2 * v_stride, s += 2 * s_stride) {
            const __m512i x0 = both_halves(v, len), x1 = both_halves(v + v_stride, len);
#pragma GCC unroll 16
            for (int a = 0; a < kRegisters; ++a) {
                const bool single = Odd && a == P;
                const __m512i t0 = single ? tables<true>(s, a) : tables<false>(s, a);
                const __m512i t1 = single ? tables<true>(s + s_stride, a) : tables<false>(s + s_stride, a);
                acc[a] = _mm512_ternarylogic_epi64(acc[a], _mm512_gf2p8affine_epi64_epi8(x0, t0, 0),
                                                   _mm512_gf2p8affine_epi64_epi8(x1, t1, 0), 0x96);
            }
        }
        if (j < count) {
            const __m512i x = both_halves(v, len);
#pragma GCC unroll 16
            for (int a = 0; a < kRegisters; ++a) {
                const __m512i t = Odd && a == P ? tables<true>(s, a) : tables<false>(s, a);
                acc[a] = _mm512_xor_si512(acc[a], _mm512_gf2p8affine_epi64_epi8(x, t, 0));
            }
        }
#pragma GCC unroll 16
        for (int a = 0; a < kRegisters; ++a) {
            add_store(out + 2 * a * out_stride, len, _mm512_maskz_extracti64x4_epi64(0x0F, acc[a], 0));
            if (!(Odd && a == P)) add_store(out + (2 * a + 1) * out_stride, len, _mm512_maskz_extracti64x4_epi64(0x0F, acc[a], 1));
        }
    }
}

constexpr int kPairs = 8;

// The last outputs, fewer than 2 * kPairs: one tile of exactly that many.
template <int P>
void rest(std::size_t outputs, std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v,
          std::size_t v_stride, const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t len) {
    if constexpr (P >= 0) {
        if (outputs / 2 != P) return rest<P - 1>(outputs, out, out_stride, v, v_stride, s, s_stride, count, len);
        if (outputs % 2) return tile<P, true>(out, out_stride, v, v_stride, s, s_stride, count, len);
        tile<P, false>(out, out_stride, v, v_stride, s, s_stride, count, len);
    }
}

// Vectors j and j + 1 (32 bytes each, stride >= 32) in the low and the high half.
inline __m512i two(const std::uint8_t* v, std::size_t stride) {
    if (stride == 32) return _mm512_loadu_si512(v);
    return _mm512_mask_loadu_epi64(_mm512_maskz_loadu_epi64(0x0F, v), 0xF0, v + stride - 32);
}

void gather32(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count) {
    __m512i acc = _mm512_setzero_si512();
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4, v += 4 * stride)
        acc = _mm512_ternarylogic_epi64(acc, _mm512_gf2p8affine_epi64_epi8(two(v, stride), tables<false>(s + j, 0), 0),
                                        _mm512_gf2p8affine_epi64_epi8(two(v + 2 * stride, stride), tables<false>(s + j + 2, 0), 0),
                                        0x96);
    if (j + 2 <= count) {
        acc = _mm512_xor_si512(acc, _mm512_gf2p8affine_epi64_epi8(two(v, stride), tables<false>(s + j, 0), 0));
        j += 2;
        v += 2 * stride;
    }
    if (j < count)
        acc = _mm512_xor_si512(acc, _mm512_gf2p8affine_epi64_epi8(both_halves(v, 32), tables<true>(s + j, 0), 0));
    add_store(out, 32, _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0x0F, acc, 0), _mm512_maskz_extracti64x4_epi64(0x0F, acc, 1)));
}

// Bytes [0, bytes) of 64 at p, the rest zero; nothing past them is read.
inline __m512i load512(const std::uint8_t* p, std::size_t bytes) {
    return _mm512_maskz_loadu_epi8(bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1, p);
}

// A chunk of up to 64 bytes: the sum over the vectors, two a step in one
// three-way xor, each scalar's matrix broadcast from its prepared form.
void gather_chunk(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count,
                  std::size_t bytes) {
    __m512i acc = _mm512_setzero_si512();
    auto matrix = [&](std::size_t j) {
        std::uint64_t m;
        std::memcpy(&m, s[j].bytes, sizeof m);
        return _mm512_set1_epi64(static_cast<long long>(m));
    };
    std::size_t j = 0;
    for (; j + 2 <= count; j += 2, v += 2 * stride)
        acc = _mm512_ternarylogic_epi64(acc, _mm512_gf2p8affine_epi64_epi8(load512(v, bytes), matrix(j), 0),
                                        _mm512_gf2p8affine_epi64_epi8(load512(v + stride, bytes), matrix(j + 1), 0), 0x96);
    if (j < count) acc = _mm512_xor_si512(acc, _mm512_gf2p8affine_epi64_epi8(load512(v, bytes), matrix(j), 0));
    if (bytes == 64) {
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), acc));
        return;
    }
    alignas(64) std::uint8_t sum[64];
    _mm512_store_si512(sum, acc);
    for (std::size_t i = 0; i < bytes; ++i) out[i] ^= sum[i];
}

}  // namespace

namespace mqkit::sign::ct {

void gfni512_gf16_gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s,
                         std::size_t count, std::size_t len) {
    if (len == 32 && stride >= 32) return gather32(out, v, stride, s, count);
    if (len < 64) return gfni256_gf16_kernels.gather(out, v, stride, s, count, len);
    for (std::size_t off = 0; off < len; off += 64)
        gather_chunk(out + off, v + off, stride, s, count, len - off < 64 ? len - off : 64);
}

void gfni512_gf16_short_product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v,
                                std::size_t v_stride, const Prepared* s, std::size_t s_stride, std::size_t count,
                                std::size_t outputs, std::size_t len) {
    std::size_t c = 0;
    for (; c + 2 * kPairs <= outputs; c += 2 * kPairs)
        tile<kPairs, false>(out + c * out_stride, out_stride, v, v_stride, s + c, s_stride, count, len);
    rest<kPairs - 1>(outputs - c, out + c * out_stride, out_stride, v, v_stride, s + c, s_stride, count, len);
}

}  // namespace mqkit::sign::ct
