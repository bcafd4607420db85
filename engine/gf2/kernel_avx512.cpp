// The AVX-512 backend: one 512-bit register per slot line. Compiled with
// AVX-512F alone (CMakeLists.txt); called only where the processor has it.

#include <immintrin.h>

#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {

namespace {

// S lines a slot; two accumulators per line so that consecutive blocks do not
// wait on one another's XOR.
template <int S>
void run_fixed(const Tables& t, const std::int32_t* keys, int count, const std::uint32_t* offsets,
               std::uint64_t* out) {
    __m512i a[S], b[S];
    for (int s = 0; s < S; ++s) {
        a[s] = _mm512_load_si512(t.constant + s);
        b[s] = _mm512_setzero_si512();
    }
    for (int i = 0; i < count; ++i) {
        const int key = keys[i];
        const Line* base = t.table + t.row_base[key] * S;
        // The entries of the row key after next lie in these column blocks too:
        // asking for them now keeps loads in flight across the ends of the
        // row blocks' loops, whose exits the processor cannot predict.
        const Line* next = t.table + t.row_base[keys[i + 2 < count ? i + 2 : count - 1]] * S;
        int k = t.first_block[key];
        for (; k + 2 <= t.blocks; k += 2) {
            const std::int64_t ox = static_cast<std::int64_t>(offsets[k]) * S;
            const std::int64_t oy = static_cast<std::int64_t>(offsets[k + 1]) * S;
            _mm_prefetch(reinterpret_cast<const char*>(next + ox), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(next + oy), _MM_HINT_T0);
            const Line* x = base + ox;
            const Line* y = base + oy;
            for (int s = 0; s < S; ++s) {
                a[s] = _mm512_xor_si512(a[s], _mm512_load_si512(x + s));
                b[s] = _mm512_xor_si512(b[s], _mm512_load_si512(y + s));
            }
        }
        if (k < t.blocks) {
            const std::int64_t ox = static_cast<std::int64_t>(offsets[k]) * S;
            _mm_prefetch(reinterpret_cast<const char*>(next + ox), _MM_HINT_T0);
            const Line* x = base + ox;
            for (int s = 0; s < S; ++s) a[s] = _mm512_xor_si512(a[s], _mm512_load_si512(x + s));
        }
    }
    for (int s = 0; s < S; ++s) _mm512_store_si512(out + 8 * s, _mm512_xor_si512(a[s], b[s]));
}

void run_any(const Tables& t, const std::int32_t* keys, int count, const std::uint32_t* offsets,
             std::uint64_t* out) {
    const int lines = t.slot_lines;
    for (int s = 0; s < lines; ++s) _mm512_store_si512(out + 8 * s, _mm512_load_si512(t.constant + s));
    for (int i = 0; i < count; ++i) {
        const int key = keys[i];
        const Line* base = t.table + t.row_base[key] * lines;
        for (int k = t.first_block[key]; k < t.blocks; ++k) {
            const Line* x = base + static_cast<std::int64_t>(offsets[k]) * lines;
            for (int s = 0; s < lines; ++s) {
                const __m512i sum = _mm512_xor_si512(_mm512_load_si512(out + 8 * s), _mm512_load_si512(x + s));
                _mm512_store_si512(out + 8 * s, sum);
            }
        }
    }
}

}  // namespace

void evaluate_avx512(const Tables& t, const std::int32_t* keys, int count, const std::uint32_t* offsets,
                     std::uint64_t* out) {
    switch (t.slot_lines) {
        case 1: return run_fixed<1>(t, keys, count, offsets, out);
        case 2: return run_fixed<2>(t, keys, count, offsets, out);
        default: return run_any(t, keys, count, offsets, out);
    }
}

}  // namespace mqkit::engine::gf2
