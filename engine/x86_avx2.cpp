// The avx2 backend: 32-byte vectors without GFNI. Compiled with -mavx2 alone
// and called only when CPUID reports AVX2; its kernels are this file's own.
//
// GF(256): a product by a known byte splits the other factor into nibbles,
// each looked up by VPSHUFB in the 16-entry products of that byte. Long sums
// of products (plain blocks, the cyclic correlation) first XOR every row into
// the bucket of its multiplier and multiply only the 255 bucket sums; the LRS
// Horner steps multiply by a fixed lane vector through its bit masks.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/backends.hpp"
#include "field/gf16.hpp"

namespace mqkit::engine::detail {
namespace {
using u8 = std::uint8_t;
#include "engine/x86_vectors.inc"
#include "engine/x86_gf31.inc"
#include "engine/x86_gf16.inc"

using T = __m256i;

constexpr int product(int a, int b) {
    int r = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) r ^= a;
        a <<= 1;
        if (a & 0x100) a ^= 0x11B;
    }
    return r;
}

// lo[a][i] = a * i and hi[a][i] = a * (16 i).
struct NibbleProducts {
    u8 lo[256][16];
    u8 hi[256][16];
};

constexpr NibbleProducts make_nibble_products() {
    NibbleProducts t{};
    for (int a = 0; a < 256; ++a)
        for (int i = 0; i < 16; ++i) {
            t.lo[a][i] = static_cast<u8>(product(a, i));
            t.hi[a][i] = static_cast<u8>(product(a, i << 4));
        }
    return t;
}

alignas(64) constexpr NibbleProducts kNibbles = make_nibble_products();

inline T mul_byte(T v, unsigned a) {
    const T lo = V256::bcast_lane(kNibbles.lo[a]);
    const T hi = V256::bcast_lane(kNibbles.hi[a]);
    const T nib = _mm256_set1_epi8(0x0f);
    return _mm256_xor_si256(_mm256_shuffle_epi8(lo, _mm256_and_si256(v, nib)),
                            _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(v, 4), nib)));
}

inline T xtime(T v) {
    const T high = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
    return _mm256_xor_si256(_mm256_add_epi8(v, v), _mm256_and_si256(high, _mm256_set1_epi8(0x1b)));
}

// Masks of bit b of every lane of g.
inline void lane_masks(T g, T* m) {
    for (int b = 0; b < 8; ++b) {
        const T bit = _mm256_set1_epi8(static_cast<char>(1 << b));
        m[b] = _mm256_cmpeq_epi8(_mm256_and_si256(g, bit), bit);
    }
}

inline T mul_masks(T a, const T* m) {
    T r = _mm256_setzero_si256();
    for (int b = 0; b < 8; ++b) {
        r = _mm256_xor_si256(r, _mm256_and_si256(a, m[b]));
        a = xtime(a);
    }
    return r;
}

void scale256(u8* dst, u8 a, const u8* src, std::size_t len) {
    for (std::size_t o = 0; o < len; o += 32) V256::store(dst + o, mul_byte(V256::load(src + o), a));
}

// Every row XORed into the bucket of its multiplier. C > 0 fixes the
// bucket's 32-byte columns at compile time; Half: the last column holds at
// most 16 polynomials and is added by 16 bytes (the stores bound this loop).
template <int C, bool Half>
void add_rows(u8* buckets, const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows,
              std::size_t width, int columns) {
    const int cols = C > 0 ? C : columns;
    const int full = Half ? cols - 1 : cols;
    for (std::size_t t = 0; t < rows; ++t) {
        // Zero multipliers add nothing; skipping them also spares a chain of
        // stores and reloads of one bucket at points with many zeros.
        if (scalars[t] == 0) continue;
        u8* b = buckets + scalars[t] * width;
        const u8* row = base + static_cast<std::ptrdiff_t>(t) * step;
        for (int c = 0; c < full; ++c)
            V256::store(b + 32 * c, _mm256_xor_si256(V256::load(b + 32 * c), V256::load(row + 32 * c)));
        if (Half) {
            auto* last = reinterpret_cast<__m128i*>(b + 32 * full);
            const auto* add = reinterpret_cast<const __m128i*>(row + 32 * full);
            _mm_storeu_si128(last, _mm_xor_si128(_mm_loadu_si128(last), _mm_loadu_si128(add)));
        }
    }
}

template <bool Half>
void add_rows_any(u8* buckets, const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows,
                  std::size_t width, int cols) {
    switch (cols) {
        case 1: return add_rows<1, Half>(buckets, base, step, scalars, rows, width, cols);
        case 2: return add_rows<2, Half>(buckets, base, step, scalars, rows, width, cols);
        case 3: return add_rows<3, Half>(buckets, base, step, scalars, rows, width, cols);
        case 4: return add_rows<4, Half>(buckets, base, step, scalars, rows, width, cols);
        default: return add_rows<0, Half>(buckets, base, step, scalars, rows, width, cols);
    }
}

// out[d] = sum over t < rows of scalars[t] * base[t * step + d] (step may be negative).
void bucket_sums(const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows, int count, u8* out,
                 void* work) {
    const int cols = (count + 31) / 32;
    const std::size_t width = static_cast<std::size_t>(cols) * 32;
    u8* buckets = static_cast<u8*>(work);
    for (std::size_t o = 0; o < 256 * width; o += 32) V256::store(buckets + o, _mm256_setzero_si256());
    if (count - 32 * (cols - 1) <= 16)
        add_rows_any<true>(buckets, base, step, scalars, rows, width, cols);
    else
        add_rows_any<false>(buckets, base, step, scalars, rows, width, cols);
    // Bucket v = 16h + l: the sum is x^4 * sum_h h * (row h's XOR) plus
    // sum_l l * (column l's XOR), each by bit planes and Horner.
    for (int c = 0; c < cols; ++c) {
        T column[16], rowsum[16];
        for (int l = 0; l < 16; ++l) column[l] = _mm256_setzero_si256();
        for (int h = 0; h < 16; ++h) {
            T r = _mm256_setzero_si256();
            for (int l = 0; l < 16; ++l) {
                const T v = V256::load(buckets + (16 * h + l) * width + 32 * c);
                r = _mm256_xor_si256(r, v);
                column[l] = _mm256_xor_si256(column[l], v);
            }
            rowsum[h] = r;
        }
        T planes[8];
        for (int b = 0; b < 4; ++b) {
            T p = _mm256_setzero_si256(), q = _mm256_setzero_si256();
            for (int i = 0; i < 16; ++i)
                if ((i >> b) & 1) {
                    p = _mm256_xor_si256(p, column[i]);
                    q = _mm256_xor_si256(q, rowsum[i]);
                }
            planes[b] = p;
            planes[b + 4] = q;
        }
        T r = planes[7];
        for (int b = 6; b >= 0; --b) r = _mm256_xor_si256(xtime(r), planes[b]);
        V256::store(out + 32 * c, r);
    }
}

void plain256(const u8* coef, int stride, const u8* mon, std::size_t monomials, int count, u8* out, void* work) {
    bucket_sums(coef, stride, mon, monomials, count, out, work);
}

void correlate256(const u8* reversed, std::size_t length, const u8* mon, int count, u8* out, void* work) {
    bucket_sums(reversed + length, -1, mon, length, count, out, work);
}

// Blocks of 64 monomials: h = h * gamma^64 + sum over r of gamma^r * mon[64s + r]
// (long blocks: few products by a lane vector, the costly ones here).
void horner256(const u8* gamma, int count, const u8* mon, std::size_t length, u8* out, void*) {
    constexpr int J = 64;
    const std::size_t blocks = (length + J - 1) / J;
    for (int c0 = 0; c0 < count; c0 += 32) {
        T masks[8], power[J + 1];
        lane_masks(V256::load(gamma + c0), masks);
        power[0] = _mm256_set1_epi8(1);
        for (int r = 0; r < J; ++r) power[r + 1] = mul_masks(power[r], masks);
        T step[8];
        lane_masks(power[J], step);
        T h = _mm256_setzero_si256();
        for (std::size_t s = blocks; s-- > 0;) {
            const u8* m = mon + s * J;
            T acc = mul_masks(h, step);
            for (int r = 0; r < J; ++r) acc = _mm256_xor_si256(acc, mul_byte(power[r], m[r]));
            h = acc;
        }
        V256::store(out + c0, h);
    }
}

}  // namespace

const Kernels avx2_gf256{monomials_by_rows<scale256>, plain256, correlate256, horner256};
const Kernels avx2_gf31{monomials_by_rows<gf31_scale<V256>>, gf31_plain<V256>, gf31_correlate<V256>, nullptr};
const Kernels avx2_gf16{monomials_by_rows<gf16_scale<V256>>, gf16_plain, gf16_by_gf256::correlate<correlate256>,
                        gf16_by_gf256::horner<horner256>};

}  // namespace mqkit::engine::detail
