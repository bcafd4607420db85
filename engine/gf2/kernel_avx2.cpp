// The AVX2 backend: two 256-bit registers per slot line. Compiled with AVX2
// alone (CMakeLists.txt); called only where the processor has it.

#include <immintrin.h>

#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {

namespace {

inline __m256i load(const Line* line, int half) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(line->word + 4 * (half & 1)) + 2 * (half >> 1));
}

// S lines a slot, H = 2S registers. Row keys two at a time, as in the
// AVX-512 kernel: one offset serves both keys' reads. Two accumulators per
// register and key.
template <int S>
void run_fixed(const Tables& t, const Step& step, std::uint64_t* out) {
    constexpr int H = 2 * S;
    __m256i a[H], b[H], c[H], d[H];
    for (int h = 0; h < H; ++h) {
        a[h] = load(t.constant, h);
        b[h] = c[h] = d[h] = _mm256_setzero_si256();
    }
    const int last = step.count - 1;
    auto base_of = [&](int i) { return t.table + t.row_base[step.keys[i < last ? i : last]] * S; };
    auto offset = [&](int column) { return static_cast<std::int64_t>(step.offsets[column]) * S; };
    // Entries of the key three on, asked for ahead (see the AVX-512 kernel).
    auto read = [&](__m256i* acc, const Line* base, const Line* ahead, std::int64_t o) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + o), _MM_HINT_T0);
        for (int h = 0; h < H; ++h) acc[h] = _mm256_xor_si256(acc[h], load(base + o, h));
    };
    int i = 0;
    for (; i + 2 <= step.count; i += 2) {
        const Line* first = base_of(i);
        const Line* second = base_of(i + 1);
        const Line* first_ahead = base_of(i + 3);
        const Line* second_ahead = base_of(i + 4);
        int k = step.begins[i];
        for (; k < step.begins[i + 1]; ++k) read(c, first, first_ahead, offset(k));
        for (; k + 2 <= step.columns; k += 2) {
            const std::int64_t o = offset(k), p = offset(k + 1);
            read(a, first, first_ahead, o);
            read(b, second, second_ahead, o);
            read(c, first, first_ahead, p);
            read(d, second, second_ahead, p);
        }
        if (k < step.columns) {
            const std::int64_t o = offset(k);
            read(a, first, first_ahead, o);
            read(b, second, second_ahead, o);
        }
    }
    if (i < step.count) {
        const Line* only = base_of(i);
        for (int k = step.begins[i]; k < step.columns; ++k) read(a, only, only, offset(k));
    }
    for (int h = 0; h < H; ++h)
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + 4 * h),
                           _mm256_xor_si256(_mm256_xor_si256(a[h], b[h]), _mm256_xor_si256(c[h], d[h])));
}

void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int halves = 2 * t.slot_lines;
    __m256i* acc = reinterpret_cast<__m256i*>(out);
    for (int h = 0; h < halves; ++h) _mm256_store_si256(acc + h, load(t.constant, h));
    for (int i = 0; i < step.count; ++i) {
        const int key = step.keys[i];
        const Line* base = t.table + t.row_base[key] * t.slot_lines;
        for (int k = step.begins[i]; k < step.columns; ++k) {
            const Line* x = base + static_cast<std::int64_t>(step.offsets[k]) * t.slot_lines;
            for (int h = 0; h < halves; ++h)
                _mm256_store_si256(acc + h, _mm256_xor_si256(_mm256_load_si256(acc + h), load(x, h)));
        }
    }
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
