// AVX2 kernels: a scalar's products with the sixteen low and the sixteen high
// nibbles are two 16-byte tables, and a chunk's product is two byte shuffles
// of them indexed by its nibbles. The tables sit in registers: a shuffle is
// not a memory access, so no address depends on a secret byte.

#include <immintrin.h>

#include "sign/ct_kernels.hpp"

namespace {

struct Mul {
    struct Split256 {
        __m256i lo, hi;
    };
    struct Split128 {
        __m128i lo, hi;
    };
    struct Table256 {
        __m256i lo, hi;
    };
    struct Table128 {
        __m128i lo, hi;
    };
    static Split256 split(__m256i x) {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        return {_mm256_and_si256(x, nibble), _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)};
    }
    static Split128 split(__m128i x) {
        const __m128i nibble = _mm_set1_epi8(0x0F);
        return {_mm_and_si128(x, nibble), _mm_and_si128(_mm_srli_epi16(x, 4), nibble)};
    }
    static Table256 table256(const mqkit::sign::ct::Prepared& p) {
        const __m128i* t = reinterpret_cast<const __m128i*>(p.bytes);
        return {_mm256_broadcastsi128_si256(_mm_load_si128(t)), _mm256_broadcastsi128_si256(_mm_load_si128(t + 1))};
    }
    static Table128 narrow(const Table256& t) { return {_mm256_castsi256_si128(t.lo), _mm256_castsi256_si128(t.hi)}; }
    static __m256i mul(const Split256& a, const Table256& t) {
        return _mm256_xor_si256(_mm256_shuffle_epi8(t.lo, a.lo), _mm256_shuffle_epi8(t.hi, a.hi));
    }
    static __m128i mul(const Split128& a, const Table128& t) {
        return _mm_xor_si128(_mm_shuffle_epi8(t.lo, a.lo), _mm_shuffle_epi8(t.hi, a.hi));
    }
};

}  // namespace

#include "sign/ct_x86.inc"

namespace {

// Every byte times x: doubled, and 0x1B added where the top bit was set.
inline __m256i times_x(__m256i a) {
    const __m256i top = _mm256_cmpgt_epi8(_mm256_setzero_si256(), a);
    return _mm256_xor_si256(_mm256_add_epi8(a, a), _mm256_and_si256(top, _mm256_set1_epi8(0x1B)));
}

// Byte i of both halves: all ones when bit `bit` of i is set.
inline __m256i index_bit(int bit) {
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                                           0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i b = _mm256_set1_epi8(static_cast<char>(1 << bit));
    return _mm256_cmpeq_epi8(_mm256_and_si256(index, b), b);
}

// Low half s * i, high half s * x^4 * i: s * i is the sum of s * x^t over the
// bits t of i, built from the doubled s in registers.
void prepare(Prepared* out, const std::uint8_t* s, std::size_t count) {
    const __m256i bit0 = index_bit(0), bit1 = index_bit(1), bit2 = index_bit(2), bit3 = index_bit(3);
    for (std::size_t j = 0; j < count; ++j) {
        const __m256i v = _mm256_set1_epi8(static_cast<char>(s[j]));
        __m256i w = _mm256_blend_epi32(v, times_x(times_x(times_x(times_x(v)))), 0xF0);
        __m256i t = _mm256_and_si256(w, bit0);
        w = times_x(w);
        t = _mm256_xor_si256(t, _mm256_and_si256(w, bit1));
        w = times_x(w);
        t = _mm256_xor_si256(t, _mm256_and_si256(w, bit2));
        w = times_x(w);
        t = _mm256_xor_si256(t, _mm256_and_si256(w, bit3));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[j].bytes), t);
    }
}

}  // namespace

namespace mqkit::sign::ct {
const Kernels avx2_kernels = {prepare, scatter, gather};
}
