// The aesni AES-128-CTR kernel: AESENC on one block a register, eight blocks
// in flight; and the key schedule of every x86 kernel (AESKEYGENASSIST).
// Compiled with -maes alone, called only when CPUID reports AES.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/aes_ctr.hpp"

namespace mqkit::engine::detail {
namespace {
#include "engine/x86_aes_ctr.inc"

struct Xmm {
    using Block = __m128i;
    using Counter = AesCounter;
    static constexpr std::size_t kBlocks = 1;
    static Block broadcast(const std::uint8_t* key) { return _mm_load_si128(reinterpret_cast<const __m128i*>(key)); }
    static Counter counters(AesCounter c) { return c; }
    template <bool>
    static Counter at(Counter c, int j) {
        advance(c, static_cast<std::uint64_t>(j));
        return c;
    }
    static Block blocks_of(Counter c) {
        return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(c.low)),
                              static_cast<long long>(__builtin_bswap64(c.high)));
    }
    static Block plus(Block x, int j) { return _mm_add_epi32(x, _mm_set_epi32(j << 24, 0, 0, 0)); }
    static Block enc(Block x, Block key) { return _mm_aesenc_si128(x, key); }
    static Block last(Block x, Block key) { return _mm_aesenclast_si128(x, key); }
    static Block xor_(Block a, Block b) { return _mm_xor_si128(a, b); }
    static void store(std::uint8_t* p, Block x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
    static void store_first(std::uint8_t* p, Block x, std::size_t) { store(p, x); }
};

// The next round key from the last: its words XORed cumulatively, then each
// with SubWord(RotWord(last word)) ^ Rcon.
template <int Rcon>
__m128i next_round_key(__m128i key) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(key, Rcon), 0xff);
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    return _mm_xor_si128(key, assist);
}

}  // namespace

void aesni_expand(const std::uint8_t* key, AesRoundKeys& keys) {
    __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    int round = 0;
    auto keep = [&](__m128i next) {
        _mm_store_si128(reinterpret_cast<__m128i*>(keys.bytes[round++]), next);
        return next;
    };
    k = keep(k);
    k = keep(next_round_key<0x01>(k));
    k = keep(next_round_key<0x02>(k));
    k = keep(next_round_key<0x04>(k));
    k = keep(next_round_key<0x08>(k));
    k = keep(next_round_key<0x10>(k));
    k = keep(next_round_key<0x20>(k));
    k = keep(next_round_key<0x40>(k));
    k = keep(next_round_key<0x80>(k));
    k = keep(next_round_key<0x1b>(k));
    keep(next_round_key<0x36>(k));
}

// Eight blocks in flight: twelve and sixteen were no faster (235 KB of stream on
// AMD Zen 5).
const AesCtrKernel aesni_ctr = kernel<Xmm, 8>("aesni");

}  // namespace mqkit::engine::detail
