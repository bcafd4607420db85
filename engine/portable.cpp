// The portable backend: plain C++ on words of byte lanes (64-bit words, or
// GCC's 16-byte vectors where it builds). GF(256) products go through masks
// made from the multiplier's bits, never through a table indexed by a value,
// so the time does not depend on secret data. Products are accumulated
// unreduced per multiplier bit and reduced once.

#include <cstring>

#include "engine/backends.hpp"

// The sums' loops aligned to cache lines, and unrolled twice below: where the
// link left the one-word loop's last bytes alone in the next line, it ran
// 1.45x slower on Zen 5, the same code in another program at full speed.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("align-loops=64")
#endif

namespace mqkit::engine::detail {
namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

constexpr u64 kOnes = 0x0101010101010101ULL;
constexpr u64 kLow7 = 0x7f7f7f7f7f7f7f7fULL;

inline u64 load64(const u8* p) {
    u64 w;
    std::memcpy(&w, p, 8);
    return w;
}

// GF(16) (elements are nibbles): every nibble times x, reduced by x^4 + x + 1;
// the top bit comes back as x + 1 and never crosses into the next nibble.
constexpr u64 kNibbleLow3 = 0x7777777777777777ULL;
constexpr u64 kNibbleOnes = 0x1111111111111111ULL;

// The sums of products below run on Word: two 64-bit words of byte lanes in
// one vector of the compiler's baseline instruction set where GCC or Clang
// has one (SSE2 on x86-64, NEON on AArch64), one 64-bit word otherwise. The same masks and XORs either way; the vector
// halves the instructions.
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON))
#define MQKIT_PORTABLE_VECTOR 1
typedef u64 Word __attribute__((vector_size(16)));
typedef std::int32_t Lanes32 __attribute__((vector_size(16)));
#else
using Word = u64;
// All ones when bit b of a is set.
inline u64 bit_mask(unsigned a, int b) { return u64{0} - ((a >> b) & 1u); }
#endif
constexpr int kWordBytes = sizeof(Word);

inline Word load_word(const u8* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline void store_word(u8* p, Word w) { std::memcpy(p, &w, sizeof w); }

// Every lane times x, by shifts alone (no 64-bit vector product in SSE2).
inline Word xtime_word(Word w) {
    const Word high = (w >> 7) & kOnes;
    return ((w & kLow7) << 1) ^ high ^ (high << 1) ^ (high << 3) ^ (high << 4);
}

// m[b] is all ones where bit b of y (below 2^Bits) is set.
template <int Bits>
inline void bit_masks(unsigned y, Word* m) {
#if defined(MQKIT_PORTABLE_VECTOR)
    Lanes32 top = Lanes32{} + static_cast<std::int32_t>(y << (32 - Bits));
    // Keeps the splat a vector: GCC would otherwise make each mask on the
    // scalar side and splat it, five instructions instead of two.
#if defined(__SSE2__)
    __asm__("" : "+x"(top));
#elif defined(__ARM_NEON)
    __asm__("" : "+w"(top));
#endif
#pragma GCC unroll 8
    for (int b = 0; b < Bits; ++b) m[b] = reinterpret_cast<Word>((top << (Bits - 1 - b)) >> 31);
#else
    for (int b = 0; b < Bits; ++b) m[b] = bit_mask(y, b);
#endif
}

// Lane-wise masks of bits 0 .. Bits-1 of every lane of g (x * 255 as
// (x << 8) - x). A signed compare of bit b shifted to the top makes the same
// masks in fewer instructions, yet the sums after it ran 1.45x slower on Zen 5.
template <int Bits>
inline void lane_masks(Word g, Word* m) {
#pragma GCC unroll 8
    for (int b = 0; b < Bits; ++b) {
        const Word bit = (g >> b) & kOnes;
        m[b] = (bit << 8) - bit;
    }
}

inline void lane_masks_word(Word g, Word* m) { lane_masks<8>(g, m); }

inline Word mul_masks_word(Word a, const Word* m) {
    Word r = a & m[0];
    for (int b = 1; b < 8; ++b) {
        a = xtime_word(a);
        r ^= a & m[b];
    }
    return r;
}

// acc[b][w] holds the XOR of the rows whose multiplier has bit b set; the
// result is sum over b of x^b * acc[b], by Horner from bit 7.
inline Word fold_bits(const Word* acc, int W, int w) {
    Word r = acc[7 * W + w];
    for (int b = 6; b >= 0; --b) r = xtime_word(r) ^ acc[b * W + w];
    return r;
}

// acc[b][w] ^= row[w] & mask_b(y) over `rows` rows at base + step*t with
// multipliers y = scalars[t]. WC > 0 fixes the word count at compile time.
template <int WC>
void accumulate_bits(Word* acc, int Wrt, const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows) {
    const int W = WC > 0 ? WC : Wrt;
    Word a[8 * (WC > 0 ? WC : 1)] = {};
    Word* A = WC > 0 ? a : acc;
    for (std::size_t t = 0; t < rows; ++t) {
        Word m[8];
        bit_masks<8>(scalars[t], m);
        const u8* row = base + static_cast<std::ptrdiff_t>(t) * step;
#pragma GCC unroll 8
        for (int w = 0; w < W; ++w) {
            const Word r = load_word(row + kWordBytes * w);
#pragma GCC unroll 8
            for (int b = 0; b < 8; ++b) A[b * W + w] ^= r & m[b];
        }
    }
    if (WC > 0) std::memcpy(acc, a, sizeof a);
}

void accumulate(Word* acc, int W, const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows) {
    switch (W) {
        case 1: accumulate_bits<1>(acc, W, base, step, scalars, rows); break;
        case 2: accumulate_bits<2>(acc, W, base, step, scalars, rows); break;
        case 3: accumulate_bits<3>(acc, W, base, step, scalars, rows); break;
        case 4: accumulate_bits<4>(acc, W, base, step, scalars, rows); break;
        case 5: accumulate_bits<5>(acc, W, base, step, scalars, rows); break;
        case 6: accumulate_bits<6>(acc, W, base, step, scalars, rows); break;
        default:
            for (int i = 0; i < 8 * W; ++i) acc[i] = Word{};
            accumulate_bits<0>(acc, W, base, step, scalars, rows);
    }
}

int words_for(int count) { return (count + kWordBytes - 1) / kWordBytes; }

// Sums by columns: the lanes of a word are kWordBytes consecutive rows of one
// polynomial's column, so the masks of a block of rows are made once and
// serve every polynomial, and the eight sums of a column stay in registers.
// A column's lanes are XORed together at the end.

// The word at p with its byte lanes in reverse order.
inline Word load_reversed(const u8* p) {
#if defined(MQKIT_PORTABLE_VECTOR)
    Word w = {__builtin_bswap64(load64(p + 8)), __builtin_bswap64(load64(p))};
    return w;
#else
    u8 r[8];
    for (int i = 0; i < 8; ++i) r[i] = p[7 - i];
    return load64(r);
#endif
}

// The XOR of the byte lanes of w.
inline unsigned xor_lanes(Word w) {
#if defined(MQKIT_PORTABLE_VECTOR)
    u64 h = w[0] ^ w[1];
#else
    u64 h = w;
#endif
    h ^= h >> 32;
    h ^= h >> 16;
    h ^= h >> 8;
    return static_cast<unsigned>(h & 0xff);
}

// sum over b of x^b * s[b], one byte, by Horner from bit 7.
inline u8 fold_byte(const unsigned* s) {
    unsigned r = s[7];
    for (int b = 6; b >= 0; --b) r = (((r << 1) ^ (0x1bu & (0u - (r >> 7)))) & 0xffu) ^ s[b];
    return static_cast<u8>(r);
}

constexpr std::size_t kChunkBlocks = 64;  // blocks of rows whose masks are made at once (8 KB)

// out[d] = sum over t < rows of y(t) * column_d[t], column_d = base + d * dstep
// read upwards, for d < count; rows is a multiple of kWordBytes. Reverse:
// y(t) = scalars[rows - 1 - t], else scalars[t].
template <bool Reverse>
void column_sums(const u8* base, std::ptrdiff_t dstep, const u8* scalars, std::size_t rows, int count, u8* out,
                 void* work) {
    const std::size_t blocks = rows / kWordBytes;
    Word* masks = static_cast<Word*>(work);
    Word* acc = masks + 8 * kChunkBlocks;  // 8 sums per column, between chunks
    for (int i = 0; i < 8 * count; ++i) acc[i] = Word{};
    for (std::size_t c0 = 0; c0 < blocks; c0 += kChunkBlocks) {
        const std::size_t c1 = blocks - c0 < kChunkBlocks ? blocks : c0 + kChunkBlocks;
        for (std::size_t k = c0; k < c1; ++k) {
            const Word y = Reverse ? load_reversed(scalars + rows - kWordBytes * (k + 1))
                                   : load_word(scalars + kWordBytes * k);
            lane_masks_word(y, masks + 8 * (k - c0));
        }
        for (int d = 0; d < count; ++d) {
            Word a[8];
#pragma GCC unroll 8
            for (int b = 0; b < 8; ++b) a[b] = acc[8 * d + b];
            const u8* column = base + d * dstep + static_cast<std::ptrdiff_t>(kWordBytes * c0);
            const Word* m = masks;
            for (std::size_t k = c0; k < c1; ++k, column += kWordBytes, m += 8) {
                const Word r = load_word(column);
#pragma GCC unroll 8
                for (int b = 0; b < 8; ++b) a[b] ^= r & m[b];
            }
#pragma GCC unroll 8
            for (int b = 0; b < 8; ++b) acc[8 * d + b] = a[b];
        }
    }
    for (int d = 0; d < count; ++d) {
        unsigned s[8];
        for (int b = 0; b < 8; ++b) s[b] = xor_lanes(acc[8 * d + b]);
        out[d] = fold_byte(s);
    }
}

// Plain blocks by columns: byte j of every monomial's row (GF(256): polynomial
// j, with nibble sums besides, below; GF(16): polynomials 2j and 2j+1) in lanes of consecutive monomials, so
// that the masks of a block of monomials serve every column. The copy holds
// the columns of a chunk of kChunkBlocks blocks one after another, chunk after
// chunk: the sums read it in order.
void arrange_columns(const u8* coef, int S, std::size_t monomials, u8* out) {
    const std::size_t stride = static_cast<std::size_t>(S), chunk = kChunkBlocks * kWordBytes;
    for (std::size_t t0 = 0; t0 < monomials; t0 += chunk) {
        const std::size_t rows = monomials - t0 < chunk ? monomials - t0 : chunk;
        u8* base = out + t0 * stride;
        for (std::size_t t = 0; t < rows; ++t)
            for (std::size_t j = 0; j < stride; ++j) base[j * rows + t] = coef[(t0 + t) * stride + j];
    }
}

// GF(256) plain blocks by Karatsuba on nibbles: with a = aL + x^4 aH and
// y = yL + x^4 yH, a * y = L + x^4 (M + L + H) + x^8 H for L = aL yL,
// H = aH yH, M = (aL + aH)(yL + yH), sums of such products alike. One AND
// with masks of yL's bit b in the low nibbles and yH's in the high ones gives
// bit b of L and H at once; M runs on the nibbles aL + aH of two polynomials a
// byte, made once in the arranged copy. 12 operations per 16 coefficients
// instead of 16, for a copy of 1.5 times the block.
std::size_t pair_columns(int S) { return (static_cast<std::size_t>(S) + 1) / 2; }

std::size_t arranged_bytes256(int S, std::size_t monomials) {
    return (static_cast<std::size_t>(S) + pair_columns(S)) * monomials;
}

inline u8 nibble_sum(u8 a) { return static_cast<u8>((a ^ (a >> 4)) & 15); }

// Per chunk: the S byte columns as arrange_columns makes them, then column p
// of pairs: nibble_sum of polynomial 2p's coefficient, and 2p + 1's above it.
void arrange256(const u8* coef, int S, std::size_t monomials, u8* out) {
    const std::size_t stride = static_cast<std::size_t>(S), columns = stride + pair_columns(S);
    const std::size_t chunk = kChunkBlocks * kWordBytes;
    for (std::size_t t0 = 0; t0 < monomials; t0 += chunk) {
        const std::size_t rows = monomials - t0 < chunk ? monomials - t0 : chunk;
        u8* base = out + t0 * columns;
        for (std::size_t t = 0; t < rows; ++t) {
            const u8* row = coef + (t0 + t) * stride;
            for (std::size_t j = 0; j < stride; ++j) base[j * rows + t] = row[j];
            for (std::size_t p = 0; 2 * p < stride; ++p) {
                const u8 high = 2 * p + 1 < stride ? nibble_sum(row[2 * p + 1]) : 0;
                base[(stride + p) * rows + t] = static_cast<u8>(nibble_sum(row[2 * p]) | (high << 4));
            }
        }
    }
}

constexpr u64 kLowNibbles = 0x0f0f0f0f0f0f0f0fULL;

// acc[b] ^= column word k & m[Step * k + b], b < 4, over the k1 words of a column.
template <int Step>
inline void sums4(const u8* column, const Word* m, std::size_t k1, Word* acc) {
    Word a[4];
#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b) a[b] = acc[b];
#pragma GCC unroll 2
    for (std::size_t k = 0; k < k1; ++k, column += kWordBytes, m += Step) {
        const Word r = load_word(column);
#pragma GCC unroll 4
        for (int b = 0; b < 4; ++b) a[b] ^= r & m[b];
    }
#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b) acc[b] = a[b];
}

void plain256(const u8* coef, int S, const u8* mon, std::size_t monomials, int count, u8* out, void* work) {
    const std::size_t blocks = monomials / kWordBytes, stride = static_cast<std::size_t>(S);
    const std::size_t columns = stride + pair_columns(S), pairs = (static_cast<std::size_t>(count) + 1) / 2;
    Word* masks = static_cast<Word*>(work);  // per block: 4 masks for L and H, 4 for M
    Word* acc = masks + 8 * kChunkBlocks;    // 4 sums per polynomial, then 4 per pair, between chunks
    Word* pair_acc = acc + 4 * count;
    for (std::size_t i = 0; i < 4 * (static_cast<std::size_t>(count) + pairs); ++i) acc[i] = Word{};
    const u8* chunk = coef;
    for (std::size_t c0 = 0; c0 < blocks; c0 += kChunkBlocks) {
        const std::size_t k1 = blocks - c0 < kChunkBlocks ? blocks - c0 : kChunkBlocks;
        for (std::size_t k = 0; k < k1; ++k) {
            const Word y = load_word(mon + kWordBytes * (c0 + k));
            Word m[8];
            lane_masks<8>(y, m);
            Word* out_masks = masks + 8 * k;
            for (int b = 0; b < 4; ++b) out_masks[b] = (m[b] & kLowNibbles) | (m[b + 4] & ~kLowNibbles);
            lane_masks<4>((y ^ (y >> 4)) & kLowNibbles, out_masks + 4);
        }
        for (int d = 0; d < count; ++d) sums4<8>(chunk + static_cast<std::size_t>(d) * k1 * kWordBytes, masks, k1, acc + 4 * d);
        for (std::size_t p = 0; p < pairs; ++p)
            sums4<8>(chunk + (stride + p) * k1 * kWordBytes, masks + 4, k1, pair_acc + 4 * p);
        chunk += columns * k1 * kWordBytes;
    }
    for (int d = 0; d < count; ++d) {
        unsigned low = 0, high = 0, mid = 0;
        for (int b = 0; b < 4; ++b) {
            const unsigned both = xor_lanes(acc[4 * d + b]);
            low ^= (both & 15u) << b;
            high ^= (both >> 4) << b;
            mid ^= ((xor_lanes(pair_acc[4 * (d / 2) + b]) >> (4 * (d % 2))) & 15u) << b;
        }
        unsigned r = low ^ ((mid ^ low ^ high) << 4) ^ (high << 8);  // degree 14 at most
        for (int k = 14; k >= 8; --k) r ^= (0u - ((r >> k) & 1u)) & (0x11bu << (k - 8));
        out[d] = static_cast<u8>(r);
    }
}

// Monomial t of polynomial d has the coefficient reversed[length - t + d]:
// taken from the last padded row down (t = padded - 1 - u), column d runs
// upwards from reversed + length - padded + 1 + d (the rows from length on
// have zero monomials; they may reach 15 bytes before the run).
void correlate256(const u8* reversed, std::size_t length, const u8* mon, int count, u8* out, void* work) {
    const std::size_t padded = (length + kWordBytes - 1) / kWordBytes * kWordBytes;
    const u8* base = reversed + static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(padded) + 1;
    column_sums<true>(base, 1, mon, padded, count, out, work);
}

// Blocks of 64 monomials: h = h * gamma^64 + sum over r < 64 of gamma^r *
// mon[64s + r], from the last block down. The inner sum multiplies the fixed
// rows gamma^r by the monomials, accumulated per bit like a plain block; long
// blocks leave few of the costly reductions and products by gamma^64.
void horner256(const u8* gamma, int count, const u8* mon, std::size_t length, u8* out, void* work) {
    constexpr int J = 64;
    const int W = words_for(count);
    Word* powers = static_cast<Word*>(work);  // J rows of W words: gamma^r
    Word* step = powers + J * W;              // lane masks of gamma^J, 8 per word
    Word* acc = step + 8 * W;
    Word* h = acc + 8 * W;
    for (int w = 0; w < W; ++w) {
        Word gm[8];
        lane_masks_word(load_word(gamma + kWordBytes * w), gm);
        Word p = Word{} + kOnes;
        for (int r = 0; r < J; ++r) {
            powers[r * W + w] = p;
            p = mul_masks_word(p, gm);
        }
        lane_masks_word(p, step + 8 * w);
        h[w] = Word{};
    }
    const std::size_t blocks = (length + J - 1) / J;
    for (std::size_t s = blocks; s-- > 0;) {
        accumulate(acc, W, reinterpret_cast<const u8*>(powers), W * kWordBytes, mon + s * J, J);
        for (int w = 0; w < W; ++w) h[w] = mul_masks_word(h[w], step + 8 * w) ^ fold_bits(acc, W, w);
    }
    for (int w = 0; w < W; ++w) store_word(out + kWordBytes * w, h[w]);
}

// GF(31): 32-bit sums of products (each at most 900), reduced at the end and
// every 2^20 terms, far below overflow.
constexpr std::size_t kGf31Run = std::size_t{1} << 20;

void scale31(u8* dst, u8 a, const u8* src, std::size_t len) {
    const unsigned y = a;
    for (std::size_t j = 0; j < len; ++j) dst[j] = static_cast<u8>(y * src[j] % 31);
}

void sums31(const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows, int count, u8* out, void* work) {
    std::uint32_t* acc = static_cast<std::uint32_t*>(work);
    for (int d = 0; d < count; ++d) acc[d] = 0;
    for (std::size_t t0 = 0; t0 < rows; t0 += kGf31Run) {
        const std::size_t t1 = rows - t0 < kGf31Run ? rows : t0 + kGf31Run;
        for (std::size_t t = t0; t < t1; ++t) {
            const std::uint32_t y = scalars[t];
            const u8* row = base + static_cast<std::ptrdiff_t>(t) * step;
            for (int d = 0; d < count; ++d) acc[d] += y * row[d];
        }
        for (int d = 0; d < count; ++d) acc[d] %= 31;
    }
    for (int d = 0; d < count; ++d) out[d] = static_cast<u8>(acc[d]);
}

void plain31(const u8* coef, int stride, const u8* mon, std::size_t monomials, int count, u8* out, void* work) {
    sums31(coef, stride, mon, monomials, count, out, work);
}

void correlate31(const u8* reversed, std::size_t length, const u8* mon, int count, u8* out, void* work) {
    sums31(reversed + length, -1, mon, length, count, out, work);
}

// GF(16): elements are nibbles; a plain block's rows hold two per byte, the
// monomials, runs and multipliers one per byte. The same masks serve both.
inline Word xtime16_word(Word w) {
    const Word high = (w >> 3) & kNibbleOnes;
    return ((w & kNibbleLow3) << 1) ^ high ^ (high << 1);
}

void plain16(const u8* coef, int S, const u8* mon, std::size_t monomials, int count, u8* out, void* work) {
    const std::size_t blocks = monomials / kWordBytes, stride = static_cast<std::size_t>(S);
    const int columns = (count + 1) / 2;
    Word* masks = static_cast<Word*>(work);
    Word* acc = masks + 4 * kChunkBlocks;  // 4 sums per byte column, between chunks
    for (int i = 0; i < 4 * columns; ++i) acc[i] = Word{};
    const u8* chunk = coef;
    for (std::size_t c0 = 0; c0 < blocks; c0 += kChunkBlocks) {
        const std::size_t k1 = blocks - c0 < kChunkBlocks ? blocks - c0 : kChunkBlocks;
        for (std::size_t k = 0; k < k1; ++k) lane_masks<4>(load_word(mon + kWordBytes * (c0 + k)), masks + 4 * k);
        for (int j = 0; j < columns; ++j) sums4<4>(chunk + static_cast<std::size_t>(j) * k1 * kWordBytes, masks, k1, acc + 4 * j);
        chunk += stride * k1 * kWordBytes;
    }
    for (int j = 0; j < columns; ++j) {
        Word r = acc[4 * j + 3];
        for (int b = 2; b >= 0; --b) r = xtime16_word(r) ^ acc[4 * j + b];
        const unsigned both = xor_lanes(r);  // XOR keeps each nibble in its place
        out[2 * j] = static_cast<u8>(both & 15);
        if (2 * j + 1 < count) out[2 * j + 1] = static_cast<u8>(both >> 4);
    }
}

// Row i of the monomials is x_i times x[j0 ..]: from the point's multiples
// x * x^b (made once per point, lane by lane) each row costs one mask and one
// XOR per bit and word. Bits: the field's degree; Times: its product by x.
template <int Bits, Word (*Times)(Word)>
std::size_t monomials_by_masks(u8* mon, const u8* x, int n, const Span* spans, std::size_t count, void* work) {
    // A row's last word starts before n: it reads at most kWordBytes - 1 past it.
    const std::size_t stride = (static_cast<std::size_t>(n) + 2 * kWordBytes - 1) / kWordBytes * kWordBytes;
    u8* multiples = static_cast<u8*>(work);  // Bits rows of `stride` bytes: x * x^b
    for (std::size_t o = 0; o < stride; o += kWordBytes) {
        Word w = load_word(x + o);
        for (int b = 0; b < Bits; ++b) {
            store_word(multiples + b * stride + o, w);
            w = Times(w);
        }
    }
    std::size_t c = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Span& s = spans[k];
        const std::size_t len = static_cast<std::size_t>(s.j1 - s.j0);
        if (s.i < 0) {
            std::memcpy(mon + c, x + s.j0, len);
        } else {
            Word m[Bits];
            bit_masks<Bits>(x[s.i], m);
            for (std::size_t o = 0; o < len; o += kWordBytes) {
                Word r = Word{};
#pragma GCC unroll 8
                for (int b = 0; b < Bits; ++b) r ^= load_word(multiples + b * stride + s.j0 + o) & m[b];
                store_word(mon + c + o, r);
            }
        }
        c += len;
    }
    return c;
}

}  // namespace

const Kernels portable_gf256{monomials_by_masks<8, xtime_word>, plain256, correlate256, horner256, false,
                             arrange256, arranged_bytes256};
const Kernels portable_gf31{monomials_by_rows<scale31>, plain31, correlate31, nullptr};
const Kernels portable_gf16{monomials_by_masks<4, xtime16_word>, plain16, gf16_by_gf256::correlate<correlate256>,
                            gf16_by_gf256::horner<horner256>, false, arrange_columns};

}  // namespace mqkit::engine::detail
