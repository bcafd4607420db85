// The AVX-512 backend: one 512-bit register per slot line. Compiled with
// AVX-512F alone (CMakeLists.txt); called only where the processor has it.

#include <immintrin.h>

#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {

namespace {

// S lines a slot; four accumulators per line, four column blocks a turn, so
// that consecutive blocks do not wait on one another's XOR (fewer turns and
// accumulators measured 2-4% slower here).
template <int S>
void run_fixed(const Tables& t, const Step& step, std::uint64_t* out) {
    __m512i a[S], b[S], c[S], d[S];
    for (int s = 0; s < S; ++s) {
        a[s] = _mm512_load_si512(t.constant + s);
        b[s] = c[s] = d[s] = _mm512_setzero_si512();
    }
    for (int i = 0; i < step.count; ++i) {
        const int key = step.keys[i];
        const Line* base = t.table + t.row_base[key] * S;
        // The entries of the row key after next lie in these column blocks
        // too: asking for them now keeps loads in flight across the ends of
        // the row keys' loops.
        const Line* next = t.table + t.row_base[step.keys[i + 2 < step.count ? i + 2 : step.count - 1]] * S;
        int k = step.begins[i];
        auto read = [&](__m512i* acc, int block) {
            const std::int64_t o = static_cast<std::int64_t>(step.offsets[block]) * S;
            _mm_prefetch(reinterpret_cast<const char*>(next + o), _MM_HINT_T0);
            for (int s = 0; s < S; ++s) acc[s] = _mm512_xor_si512(acc[s], _mm512_load_si512(base + o + s));
        };
        for (; k + 4 <= step.columns; k += 4) {
            read(a, k);
            read(b, k + 1);
            read(c, k + 2);
            read(d, k + 3);
        }
        if (k + 2 <= step.columns) {
            read(a, k);
            read(b, k + 1);
            k += 2;
        }
        if (k < step.columns) read(c, k);
    }
    for (int s = 0; s < S; ++s)
        _mm512_store_si512(out + 8 * s, _mm512_xor_si512(_mm512_xor_si512(a[s], b[s]), _mm512_xor_si512(c[s], d[s])));
}

void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int lines = t.slot_lines;
    for (int s = 0; s < lines; ++s) _mm512_store_si512(out + 8 * s, _mm512_load_si512(t.constant + s));
    for (int i = 0; i < step.count; ++i) {
        const int key = step.keys[i];
        const Line* base = t.table + t.row_base[key] * lines;
        for (int k = step.begins[i]; k < step.columns; ++k) {
            const Line* x = base + static_cast<std::int64_t>(step.offsets[k]) * lines;
            for (int s = 0; s < lines; ++s) {
                const __m512i sum = _mm512_xor_si512(_mm512_load_si512(out + 8 * s), _mm512_load_si512(x + s));
                _mm512_store_si512(out + 8 * s, sum);
            }
        }
    }
}

}  // namespace

void evaluate_avx512(const Tables& t, const Step& step, std::uint64_t* out) {
    switch (t.slot_lines) {
        case 1: return run_fixed<1>(t, step, out);
        case 2: return run_fixed<2>(t, step, out);
        default: return run_any(t, step, out);
    }
}

}  // namespace mqkit::engine::gf2
