// The vaes512 AES-128-CTR kernel: VAESENC on four blocks a 512-bit register,
// sixteen registers in flight. Compiled with -mavx512f -mavx512bw -maes -mvaes,
// called only when CPUID reports AVX-512 F and BW, AES and VAES.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/aes_ctr.hpp"

namespace mqkit::engine::detail {
namespace {
#include "engine/x86_aes_ctr.inc"

// A counter register holds four 128-bit counters, each low half first.
struct Zmm {
    using Block = __m512i;
    using Counter = __m512i;
    static constexpr std::size_t kBlocks = 4;
    // The zero-masked broadcasts: GCC 12's plain ones warn about their undefined source.
    static __m512i lanes(__m128i lane) { return _mm512_maskz_broadcast_i32x4(0xffff, lane); }
    static Block broadcast(const std::uint8_t* key) {
        return lanes(_mm_load_si128(reinterpret_cast<const __m128i*>(key)));
    }
    // n + each low half's step (high halves 0), the carry into the high half.
    static Counter add(Counter n, __m512i step) {
        const __m512i sum = _mm512_add_epi64(n, step);
        const __mmask8 carried = _mm512_cmplt_epu64_mask(sum, step);
        return _mm512_mask_sub_epi64(sum, static_cast<__mmask8>(carried << 1), sum, _mm512_set1_epi64(-1));
    }
    static Counter counters(AesCounter c) {
        const auto high = static_cast<long long>(c.high), low = static_cast<long long>(c.low);
        return add(_mm512_set4_epi64(high, low, high, low), _mm512_set_epi64(0, 3, 0, 2, 0, 1, 0, 0));
    }
    template <bool Carry>
    static Counter at(Counter n, int j) {
        const __m512i step = _mm512_set4_epi64(0, 4 * j, 0, 4 * j);
        return j == 0 ? n : Carry ? add(n, step) : _mm512_add_epi64(n, step);
    }
    static Block blocks_of(Counter n) {
        const __m512i reverse = lanes(_mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f));
        return _mm512_shuffle_epi8(n, reverse);
    }
    static Block plus(Block x, int j) { return _mm512_add_epi32(x, _mm512_set4_epi32(4 * j << 24, 0, 0, 0)); }
    static Block enc(Block x, Block key) { return _mm512_aesenc_epi128(x, key); }
    static Block last(Block x, Block key) { return _mm512_aesenclast_epi128(x, key); }
    static Block xor_(Block a, Block b) { return _mm512_xor_si512(a, b); }
    static void store(std::uint8_t* p, Block x) { _mm512_storeu_si512(p, x); }
    static void store_first(std::uint8_t* p, Block x, std::size_t count) {
        _mm512_mask_storeu_epi64(p, static_cast<__mmask8>((1u << (2 * count)) - 1), x);
    }
};

}  // namespace

// Sixteen registers in flight, the round keys in the rest: 17.0 bytes a tick
// against 14.2 with eight (235 KB of stream on AMD Zen 5).
const AesCtrKernel vaes512_ctr = kernel<Zmm, 16>("vaes512");

}  // namespace mqkit::engine::detail
