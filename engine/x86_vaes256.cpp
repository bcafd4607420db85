// The vaes256 AES-128-CTR kernel: VAESENC on two blocks a 256-bit register,
// eight registers in flight. Compiled with -mavx2 -maes -mvaes, called only
// when CPUID reports AVX2, AES and VAES.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/aes_ctr.hpp"

namespace mqkit::engine::detail {
namespace {
#include "engine/x86_aes_ctr.inc"

// A counter register holds two 128-bit counters, each low half first.
struct Ymm {
    using Block = __m256i;
    using Counter = __m256i;
    static constexpr std::size_t kBlocks = 2;
    static Block broadcast(const std::uint8_t* key) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(key)));
    }
    // n + each low half's step (high halves 0), the carry into the high half.
    static Counter add(Counter n, __m256i step) {
        const __m256i sum = _mm256_add_epi64(n, step);
        const __m256i sign = _mm256_set1_epi64x(static_cast<long long>(0x8000000000000000ull));
        const __m256i carried =
            _mm256_cmpgt_epi64(_mm256_xor_si256(step, sign), _mm256_xor_si256(sum, sign));  // sum < step
        return _mm256_sub_epi64(sum, _mm256_slli_si256(carried, 8));
    }
    static Counter counters(AesCounter c) {
        const auto high = static_cast<long long>(c.high), low = static_cast<long long>(c.low);
        return add(_mm256_set_epi64x(high, low, high, low), _mm256_set_epi64x(0, 1, 0, 0));
    }
    template <bool Carry>
    static Counter at(Counter n, int j) {
        const __m256i step = _mm256_set_epi64x(0, 2 * j, 0, 2 * j);
        return j == 0 ? n : Carry ? add(n, step) : _mm256_add_epi64(n, step);
    }
    static Block blocks_of(Counter n) {
        const __m256i reverse = _mm256_broadcastsi128_si256(_mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f));
        return _mm256_shuffle_epi8(n, reverse);
    }
    static Block plus(Block x, int j) {
        const int step = 2 * j << 24;
        return _mm256_add_epi32(x, _mm256_set_epi32(step, 0, 0, 0, step, 0, 0, 0));
    }
    static Block enc(Block x, Block key) { return _mm256_aesenc_epi128(x, key); }
    static Block last(Block x, Block key) { return _mm256_aesenclast_epi128(x, key); }
    static Block xor_(Block a, Block b) { return _mm256_xor_si256(a, b); }
    static void store(std::uint8_t* p, Block x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
    static void store_first(std::uint8_t* p, Block x, std::size_t count) {
        const __m256i words = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(2 * count)),
                                                 _mm256_set_epi64x(3, 2, 1, 0));
        _mm256_maskstore_epi64(reinterpret_cast<long long*>(p), words, x);
    }
};

}  // namespace

// Eight registers in flight: twelve and sixteen spill round keys and were
// slower (235 KB of stream on AMD Zen 5).
const AesCtrKernel vaes256_ctr = kernel<Ymm, 8>("vaes256");

}  // namespace mqkit::engine::detail
