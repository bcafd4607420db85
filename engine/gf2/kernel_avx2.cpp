// The AVX2 backend: two 256-bit registers per slot line. Compiled with AVX2
// alone (CMakeLists.txt); called only where the processor has it.

#include <immintrin.h>

#include "engine/gf2/kernel.hpp"
#include "engine/gf2/walk.hpp"

namespace mqkit::engine::gf2 {

namespace {

inline __m256i load(const Line* line, int half) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(line->word + 4 * (half & 1)) + 2 * (half >> 1));
}

// S lines a slot, H = 2S registers; four accumulators per register.
template <int S>
void run_fixed(const Tables& t, const Step& step, std::uint64_t* out) {
    constexpr int H = 2 * S;
    __m256i acc[4][H];
    for (int h = 0; h < H; ++h) {
        acc[0][h] = load(t.constant, h);
        acc[1][h] = acc[2][h] = acc[3][h] = _mm256_setzero_si256();
    }
    for_each_entry(t, step, S, [&](auto lane, const Line* base, const Line* ahead, std::int64_t slot) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + slot), _MM_HINT_T0);
        for (int h = 0; h < H; ++h) acc[lane][h] = _mm256_xor_si256(acc[lane][h], load(base + slot, h));
    });
    for (int h = 0; h < H; ++h)
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + 4 * h),
                           _mm256_xor_si256(_mm256_xor_si256(acc[0][h], acc[1][h]),
                                            _mm256_xor_si256(acc[2][h], acc[3][h])));
}

void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int halves = 2 * t.slot_lines;
    __m256i* acc = reinterpret_cast<__m256i*>(out);
    for (int h = 0; h < halves; ++h) _mm256_store_si256(acc + h, load(t.constant, h));
    for_each_entry(t, step, t.slot_lines, [&](auto, const Line* base, const Line*, std::int64_t slot) {
        for (int h = 0; h < halves; ++h)
            _mm256_store_si256(acc + h, _mm256_xor_si256(_mm256_load_si256(acc + h), load(base + slot, h)));
    });
}

}  // namespace

void evaluate_avx2(const Tables& t, const Step& step, std::uint64_t* out) {
    switch (t.slot_lines) {
        case 1: return run_fixed<1>(t, step, out);
        case 2: return run_fixed<2>(t, step, out);
        default: return run_any(t, step, out);
    }
}

}  // namespace mqkit::engine::gf2
