// AVX2 kernels: a scalar's products with the sixteen low and the sixteen high
// nibbles are two 16-byte tables, and a chunk's product is two byte shuffles
// of them indexed by its nibbles. The tables sit in registers: a shuffle is
// not a memory access, so no address depends on a secret byte.

#include <immintrin.h>

#include "field/gf256_ct.hpp"
#include "sign/ct_kernels.hpp"

namespace {

struct Mul {
    static constexpr int kTile = 4;
    static constexpr bool kPresplit = true;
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
    static Split128 low(const Split256& x) { return {_mm256_castsi256_si128(x.lo), _mm256_castsi256_si128(x.hi)}; }
    static Table256 table256(const mqkit::sign::ct::Prepared& p) {
        const __m128i* t = reinterpret_cast<const __m128i*>(p.bytes);
        return {_mm256_broadcastsi128_si256(_mm_load_si128(t)), _mm256_broadcastsi128_si256(_mm_load_si128(t + 1))};
    }
    static Table128 narrow(const Table256& t) { return {_mm256_castsi256_si128(t.lo), _mm256_castsi256_si128(t.hi)}; }
    static Table256 halves(const Table256& t0, const Table256& t1) {
        return {_mm256_blend_epi32(t0.lo, t1.lo, 0xF0), _mm256_blend_epi32(t0.hi, t1.hi, 0xF0)};
    }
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

// Tables of the sixteen nibble values c and x^4 * c (public constants): for
// the scalars' low nibbles [lo * c | lo * x^4 c], for the high ones
// [x^4 lo * c | x^4 lo * x^4 c]. A shuffle of a scalar's nibbles gives its
// products with c (low half) and with x^4 c (high half).
struct NibbleTables {
    alignas(32) std::uint8_t low[16][32];
    alignas(32) std::uint8_t high[16][32];
};

constexpr NibbleTables make_nibble_tables() {
    NibbleTables t{};
    for (int c = 0; c < 16; ++c)
        for (int x = 0; x < 16; ++x) {
            using mqkit::gf256::ct::mul;
            const auto c4 = static_cast<std::uint8_t>(c << 4), x4 = static_cast<std::uint8_t>(x << 4);
            t.low[c][x] = mul(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(c));
            t.low[c][16 + x] = mul(static_cast<std::uint8_t>(x), c4);
            t.high[c][x] = mul(x4, static_cast<std::uint8_t>(c));
            t.high[c][16 + x] = mul(x4, c4);
        }
    return t;
}

constexpr NibbleTables kNibbleTables = make_nibble_tables();

// Sixteen scalars at once: row c holds every scalar times c (low half) and
// times x^4 c (high half); transposed, row j is scalar j's prepared form.
// Four rounds of interleaving row p with row p + 8 transpose 16 x 16 bytes
// in each half.
void prepare16(Prepared* out, const std::uint8_t* s) {
    const __m256i scalars = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_and_si256(scalars, nibble), hi = _mm256_and_si256(_mm256_srli_epi16(scalars, 4), nibble);
    __m256i rows[16], next[16];
    for (int c = 0; c < 16; ++c) {
        const __m256i tl = _mm256_load_si256(reinterpret_cast<const __m256i*>(kNibbleTables.low[c]));
        const __m256i th = _mm256_load_si256(reinterpret_cast<const __m256i*>(kNibbleTables.high[c]));
        rows[c] = _mm256_xor_si256(_mm256_shuffle_epi8(tl, lo), _mm256_shuffle_epi8(th, hi));
    }
    for (int round = 0; round < 4; ++round) {
        for (int p = 0; p < 8; ++p) {
            next[2 * p] = _mm256_unpacklo_epi8(rows[p], rows[p + 8]);
            next[2 * p + 1] = _mm256_unpackhi_epi8(rows[p], rows[p + 8]);
        }
        for (int p = 0; p < 16; ++p) rows[p] = next[p];
    }
    for (int j = 0; j < 16; ++j) _mm256_store_si256(reinterpret_cast<__m256i*>(out[j].bytes), rows[j]);
}

// Low half s * i, high half s * x^4 * i: s * i is the sum of s * x^t over the
// bits t of i, built from the doubled s in registers. Groups of sixteen (or a
// last group of at least four, padded) go through prepare16.
void prepare(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (; count >= 16; count -= 16, s += 16, out += 16) prepare16(out, s);
    if (count >= 4) {
        alignas(16) std::uint8_t padded[16] = {};
        Prepared group[16];
        std::memcpy(padded, s, count);
        prepare16(group, padded);
        std::memcpy(out, group, count * sizeof(Prepared));
        return;
    }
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
const Kernels avx2_kernels = {prepare, scatter, gather, product};
}
