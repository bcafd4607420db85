// The portable backend: plain C++, 64-bit words of eight byte lanes. GF(256)
// products go through masks made from the multiplier's bits, never through a
// table indexed by a value, so the time does not depend on secret data.
// Products are accumulated unreduced per multiplier bit and reduced once.

#include <cstring>

#include "engine/backends.hpp"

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
inline void store64(u8* p, u64 w) { std::memcpy(p, &w, 8); }

// Every lane times x, reduced by x^8 + x^4 + x^3 + x + 1.
inline u64 xtime(u64 w) { return ((w & kLow7) << 1) ^ (((w >> 7) & kOnes) * 0x1b); }

// All ones when bit b of a is set.
inline u64 bit_mask(unsigned a, int b) { return u64{0} - ((a >> b) & 1u); }

// Lane-wise masks of bit b of every lane of g.
inline void lane_masks(u64 g, u64* m) {
    for (int b = 0; b < 8; ++b) m[b] = ((g >> b) & kOnes) * 0xff;
}

// a times the lanes whose bit masks are m.
inline u64 mul_masks(u64 a, const u64* m) {
    u64 r = 0;
    for (int b = 0; b < 8; ++b) {
        r ^= a & m[b];
        a = xtime(a);
    }
    return r;
}

// Row i of the monomials is x_i times x[j0 ..]: from the point's multiples
// x * x^b (made once per point, lane by lane) each row costs one mask and one
// XOR per bit and word.
std::size_t monomials256(u8* mon, const u8* x, int n, const Span* spans, std::size_t count, void* work) {
    const std::size_t stride = (static_cast<std::size_t>(n) + 8 + 7) / 8 * 8;
    u8* multiples = static_cast<u8*>(work);  // 8 rows of `stride` bytes: x * x^b
    for (std::size_t o = 0; o < stride; o += 8) {
        u64 w = load64(x + o);
        for (int b = 0; b < 8; ++b) {
            store64(multiples + b * stride + o, w);
            w = xtime(w);
        }
    }
    std::size_t c = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Span& s = spans[k];
        const std::size_t len = static_cast<std::size_t>(s.j1 - s.j0);
        if (s.i < 0) {
            std::memcpy(mon + c, x + s.j0, len);
        } else {
            u64 m[8];
            for (int b = 0; b < 8; ++b) m[b] = bit_mask(x[s.i], b);
            for (std::size_t o = 0; o < len; o += 8) {
                u64 r = 0;
                for (int b = 0; b < 8; ++b) r ^= load64(multiples + b * stride + s.j0 + o) & m[b];
                store64(mon + c + o, r);
            }
        }
        c += len;
    }
    return c;
}

// acc[b][w] holds the XOR of the rows whose multiplier has bit b set; the
// result is sum over b of x^b * acc[b], by Horner from bit 7.
inline u64 fold_bits(const u64* acc, int W, int w) {
    u64 r = acc[7 * W + w];
    for (int b = 6; b >= 0; --b) r = xtime(r) ^ acc[b * W + w];
    return r;
}

// acc[b][w] ^= row[w] & mask_b(y) over `rows` rows at base + step*t with
// multipliers y = scalars[t]. WC > 0 fixes the word count at compile time.
template <int WC>
void accumulate_bits(u64* acc, int Wrt, const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows) {
    const int W = WC > 0 ? WC : Wrt;
    u64 a[8 * (WC > 0 ? WC : 1)];
    u64* A = WC > 0 ? a : acc;
    if (WC > 0) std::memset(a, 0, sizeof a);
    for (std::size_t t = 0; t < rows; ++t) {
        const unsigned y = scalars[t];
        u64 m[8];
        for (int b = 0; b < 8; ++b) m[b] = bit_mask(y, b);
        const u8* row = base + static_cast<std::ptrdiff_t>(t) * step;
        for (int w = 0; w < W; ++w) {
            const u64 r = load64(row + 8 * w);
            for (int b = 0; b < 8; ++b) A[b * W + w] ^= r & m[b];
        }
    }
    if (WC > 0) std::memcpy(acc, a, sizeof a);
}

void accumulate(u64* acc, int W, const u8* base, std::ptrdiff_t step, const u8* scalars, std::size_t rows) {
    switch (W) {
        case 1: accumulate_bits<1>(acc, W, base, step, scalars, rows); break;
        case 2: accumulate_bits<2>(acc, W, base, step, scalars, rows); break;
        case 3: accumulate_bits<3>(acc, W, base, step, scalars, rows); break;
        case 4: accumulate_bits<4>(acc, W, base, step, scalars, rows); break;
        case 5: accumulate_bits<5>(acc, W, base, step, scalars, rows); break;
        case 6: accumulate_bits<6>(acc, W, base, step, scalars, rows); break;
        default:
            std::memset(acc, 0, sizeof(u64) * 8 * static_cast<std::size_t>(W));
            accumulate_bits<0>(acc, W, base, step, scalars, rows);
    }
}

void plain256(const u8* coef, int stride, const u8* mon, std::size_t monomials, int count, u8* out, void* work) {
    const int W = (count + 7) / 8;
    u64* acc = static_cast<u64*>(work);
    accumulate(acc, W, coef, stride, mon, monomials);
    for (int w = 0; w < W; ++w) store64(out + 8 * w, fold_bits(acc, W, w));
}

// Row t is the reversed run from length - t, its multiplier monomial t.
void correlate256(const u8* reversed, std::size_t length, const u8* mon, int count, u8* out, void* work) {
    const int W = (count + 7) / 8;
    u64* acc = static_cast<u64*>(work);
    accumulate(acc, W, reversed + length, -1, mon, length);
    for (int w = 0; w < W; ++w) store64(out + 8 * w, fold_bits(acc, W, w));
}

// Blocks of 64 monomials: h = h * gamma^64 + sum over r < 64 of gamma^r *
// mon[64s + r], from the last block down. The inner sum multiplies the fixed
// rows gamma^r by the monomials, accumulated per bit like a plain block; long
// blocks leave few of the costly reductions and products by gamma^64.
void horner256(const u8* gamma, int count, const u8* mon, std::size_t length, u8* out, void* work) {
    constexpr int J = 64;
    const int W = (count + 7) / 8;
    u64* powers = static_cast<u64*>(work);  // J rows of W words: gamma^r
    u64* step = powers + J * W;             // lane masks of gamma^J, 8 per word
    u64* acc = step + 8 * W;
    u64* h = acc + 8 * W;
    for (int w = 0; w < W; ++w) {
        u64 gm[8];
        lane_masks(load64(gamma + 8 * w), gm);
        u64 p = kOnes;
        for (int r = 0; r < J; ++r) {
            powers[r * W + w] = p;
            p = mul_masks(p, gm);
        }
        lane_masks(p, step + 8 * w);
        h[w] = 0;
    }
    const std::size_t blocks = (length + J - 1) / J;
    for (std::size_t s = blocks; s-- > 0;) {
        accumulate(acc, W, reinterpret_cast<const u8*>(powers), W * 8, mon + s * J, J);
        for (int w = 0; w < W; ++w) h[w] = mul_masks(h[w], step + 8 * w) ^ fold_bits(acc, W, w);
    }
    for (int w = 0; w < W; ++w) store64(out + 8 * w, h[w]);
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

}  // namespace

const Kernels portable_gf256{monomials256, plain256, correlate256, horner256};
const Kernels portable_gf31{monomials_by_rows<scale31>, plain31, correlate31, nullptr};

}  // namespace mqkit::engine::detail
