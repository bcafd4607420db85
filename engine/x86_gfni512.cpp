// The gfni512 backend: GF2P8MULB on 64-byte vectors (GFNI with AVX-512
// F/BW/VL/VBMI). Compiled with those flags, called only when CPUID reports
// them. Nothing here is shared with other files' code: the kernels are
// instantiated inside this file's anonymous namespace.

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <cstdint>

#include "engine/backends.hpp"
#include "field/gf16.hpp"

#define MQKIT_X86_GFNI
#define MQKIT_X86_512

namespace mqkit::engine::detail {
namespace {
using u8 = std::uint8_t;
#include "engine/x86_vectors.inc"
#include "engine/x86_gfni.inc"
#include "engine/x86_gf31.inc"
#include "engine/x86_gf16.inc"

// Smallest multiple of 4 at least `count` whose 64-byte chunk pattern repeats
// after at most 16 chunks, and whose coefficients of one superchunk lie in a
// 128-byte window of the reversed run (0 if none).
int dense_stride(int count) {
    for (int s = (count + 3) / 4 * 4; s <= 128; s += 4) {
        int g = 64;
        while (s % g != 0) g /= 2;
        if (s / g <= 16 && s + 64 / g - 2 <= 127) return s;
    }
    return 0;
}

// The cyclic region as a plain block whose coefficients come from the
// reversed run instead of memory: superchunk s covers monomials Gs .. Gs+G-1,
// chunk r's lane holds monomial j and polynomial d (as in gfni_plain_dense),
// whose coefficient reversed[length - Gs - j + d] is byte d - j + G - 1 of the
// 128-byte window at length - Gs - (G - 1): one VPERMT2B per chunk.
template <int R>
void correlate_dense(const u8* reversed, std::size_t length, const u8* mon, int S, int count, u8* out, void* work) {
    using T = __m512i;
    constexpr int W = 64;
    int g = W;
    while (S % g != 0) g /= 2;
    const int G = W / g;
    T pattern[R], index[R], acc[R];
    // Monomial indices, then window indices d - j + G - 1, R chunks each.
    const u8* bytes = cached_patterns(work, 2, S, [&](u8* out) {
        for (int r = 0; r < R; ++r) {
            int j = r * W / S, d = r * W % S;
            for (int p = 0; p < W; ++p) {
                out[r * W + p] = static_cast<u8>(j);
                out[(R + r) * W + p] = static_cast<u8>(d - j + G - 1);
                if (++d == S) d = 0, ++j;
            }
        }
    });
    for (int r = 0; r < R; ++r) {
        pattern[r] = V512::load(bytes + r * W);
        index[r] = V512::load(bytes + (R + r) * W);
        acc[r] = V512::zero();
    }
    const std::size_t superchunks = (length + G - 1) / G;
    // Window start modulo the run's period, kept non-negative.
    const long long L = static_cast<long long>(length);
    long long start = L - (G - 1);
    while (start < 0) start += L;
    for (std::size_t s = 0; s < superchunks; ++s) {
        const T lo = V512::load(reversed + start), hi = V512::load(reversed + start + W);
        const T m = V512::bcast_lane(mon + s * G);
        for (int r = 0; r < R; ++r) {
            const T coef = _mm512_permutex2var_epi8(lo, index[r], hi);
            acc[r] = V512::x(acc[r], V512::gmul(coef, V512::shuffle(m, pattern[r])));
        }
        start -= G;
        while (start < 0) start += L;
    }
    u8* buf = static_cast<u8*>(work);
    for (int r = 0; r < R; ++r) V512::store(buf + r * W, acc[r]);
    fold_superchunk<V512>(buf, S, G, count, out);
}

void correlate512(const u8* reversed, std::size_t length, const u8* mon, int count, u8* out, void* work) {
    const int S = dense_stride(count);
    int g = 64;
    while (S != 0 && S % g != 0) g /= 2;
    switch (S == 0 ? 0 : S / g) {
#define MQKIT_CASE(R) \
    case R: return correlate_dense<R>(reversed, length, mon, S, count, out, work);
        MQKIT_CASE(1) MQKIT_CASE(2) MQKIT_CASE(3) MQKIT_CASE(4) MQKIT_CASE(5) MQKIT_CASE(6) MQKIT_CASE(7)
        MQKIT_CASE(8) MQKIT_CASE(9) MQKIT_CASE(10) MQKIT_CASE(11) MQKIT_CASE(12) MQKIT_CASE(13)
        MQKIT_CASE(14) MQKIT_CASE(15) MQKIT_CASE(16)
#undef MQKIT_CASE
        default: return gfni_correlate<V512>(reversed, length, mon, count, out, work);
    }
}

}  // namespace

const Kernels gfni512_gf256{monomials_by_rows<gfni_scale<V512>>, gfni_plain<V512>, correlate512, gfni_horner<V512>};
const Kernels gfni512_gf31{monomials_by_rows<gf31_scale<V512>>, gf31_plain<V512>, gf31_correlate<V512>, nullptr};
const Kernels gfni512_gf16{monomials_by_rows<gf16_scale<V512>>, gf16_plain512, gf16_by_gf256::correlate<correlate512>,
                            gf16_by_gf256::horner<gfni_horner<V512>>, false,
                            gf16_arrange8};

}  // namespace mqkit::engine::detail
