// The AVX2 backend: two 256-bit registers per slot line. Compiled with AVX2
// alone (CMakeLists.txt); called only where the processor has it.

#include <immintrin.h>

#include "engine/gf2/kernel.hpp"
#include "engine/gf2/walk.hpp"

namespace mqkit::engine::gf2 {

namespace {

// Half h sits in line h / 2, at its lower or upper 32 bytes: half 3 is 32 + 64 = 96 bytes from
// `line`. The load is an aligned one, so `line` must be at least 32-byte aligned.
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
        // Only accumulator 0 starts from the constant; in all four it would cancel out in the
        // final XOR.
        acc[1][h] = acc[2][h] = acc[3][h] = _mm256_setzero_si256();
    }
    // Offsets count whole slots here, so the unit of 64 * S bytes has to match the `unit` that
    // shape_of gave the table.
    for_each_entry(t, step, 64 * S, [&](auto lane, const char* base, const char* ahead, std::int64_t offset) {
        _mm_prefetch(ahead + offset, _MM_HINT_T0);
        const Line* entry = reinterpret_cast<const Line*>(base + offset);
        for (int h = 0; h < H; ++h) acc[lane][h] = _mm256_xor_si256(acc[lane][h], load(entry, h));
    });
    for (int h = 0; h < H; ++h)
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + 4 * h),
                           _mm256_xor_si256(_mm256_xor_si256(acc[0][h], acc[1][h]),
                                            _mm256_xor_si256(acc[2][h], acc[3][h])));
}

// With the width known only at run time, the sum lives in `out`, which must be 32-byte aligned and
// hold `slot_lines` whole lines.
void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int halves = 2 * t.slot_lines;
    __m256i* acc = reinterpret_cast<__m256i*>(out);
    for (int h = 0; h < halves; ++h) _mm256_store_si256(acc + h, load(t.constant, h));
    for_each_entry(t, step, 64 * t.slot_lines, [&](auto, const char* base, const char*, std::int64_t offset) {
        const Line* entry = reinterpret_cast<const Line*>(base + offset);
        for (int h = 0; h < halves; ++h)
            _mm256_store_si256(acc + h, _mm256_xor_si256(_mm256_load_si256(acc + h), load(entry, h)));
    });
}

// W words of a packed entry (W <= 4), never past the line's end; the words
// past the entry's last 32 bits may hold the next entry's.
template <int W>
inline __m256i load_packed(const char* entry) {
    const auto* p = reinterpret_cast<const __m128i*>(entry);
    if constexpr (W == 1) return _mm256_castsi128_si256(_mm_loadl_epi64(p));
    if constexpr (W == 2) return _mm256_castsi128_si256(_mm_loadu_si128(p));
    // Reads exactly 24 bytes. At n = 160 the third entry of a line starts at byte 40, so this ends
    // at byte 64, where a 32-byte load would run into the next line.
    if constexpr (W == 3)
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p)), _mm_loadl_epi64(p + 1), 1);
    if constexpr (W == 4) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry));
}

template <int W>
void run_packed(const Tables& t, const Step& step, std::uint64_t* out) {
    __m256i acc[4] = {load_packed<W>(reinterpret_cast<const char*>(t.constant)), _mm256_setzero_si256(),
                      _mm256_setzero_si256(), _mm256_setzero_si256()};
    // Packed offsets count 32-bit words, hence the unit of 4 bytes.
    for_each_entry(t, step, 4, [&](auto lane, const char* base, const char* ahead, std::int64_t offset) {
        _mm_prefetch(ahead + offset, _MM_HINT_T0);
        acc[lane] = _mm256_xor_si256(acc[lane], load_packed<W>(base + offset));
    });
    // Stores 32 bytes whatever W is; for W of 1 or 2 the upper half is undefined, so callers may
    // use only the entry's own words.
    _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                       _mm256_xor_si256(_mm256_xor_si256(acc[0], acc[1]), _mm256_xor_si256(acc[2], acc[3])));
}

}  // namespace

void evaluate_avx2(const Tables& t, const Step& step, std::uint64_t* out) {
    if (t.per_line > 1) {
        // 32-bit words rounded up to 64-bit ones: 5 give W = 3. shape_of packs only entries that
        // round to at most 8, so the default is W = 4.
        switch ((t.entry_dwords + 1) / 2) {
            case 1: return run_packed<1>(t, step, out);
            case 2: return run_packed<2>(t, step, out);
            case 3: return run_packed<3>(t, step, out);
            default: return run_packed<4>(t, step, out);
        }
    }
    switch (t.slot_lines) {
        case 1: return run_fixed<1>(t, step, out);
        case 2: return run_fixed<2>(t, step, out);
        default: return run_any(t, step, out);
    }
}

}  // namespace mqkit::engine::gf2
