// The portable backend: 64-bit words, no instruction set assumed.

#include "engine/gf2/kernel.hpp"
#include "engine/gf2/walk.hpp"

namespace mqkit::engine::gf2 {

namespace {

inline void prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// W used words a slot; fixed W and unrolled word loops keep the accumulator
// in registers (each word is its own chain of XORs, so one accumulator is
// enough).
template <int W>
void run_fixed(const Tables& t, const Step& step, std::uint64_t* out) {
    std::uint64_t a[W];
#pragma GCC unroll 8
    for (int w = 0; w < W; ++w) a[w] = t.constant->word[w];
    for_each_entry(t, step, t.slot_lines, [&](auto, const Line* base, const Line* ahead, std::int64_t slot) {
        prefetch(ahead + slot);
        const std::uint64_t* x = base[slot].word;
#pragma GCC unroll 8
        for (int w = 0; w < W; ++w) a[w] ^= x[w];
    });
#pragma GCC unroll 8
    for (int w = 0; w < W; ++w) out[w] = a[w];
}

// Any width: the accumulator lives in `out`.
void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int used = 2 * t.half_words;
    const int lines = t.slot_lines;
    const std::uint64_t* constant = t.constant->word;
    for (int w = 0; w < used; ++w) out[w] = constant[w];
    for_each_entry(t, step, lines, [&](auto, const Line* base, const Line*, std::int64_t slot) {
        const std::uint64_t* x = base[slot].word;
        for (int w = 0; w < used; ++w) out[w] ^= x[w];
    });
}

}  // namespace

void evaluate_portable(const Tables& t, const Step& step, std::uint64_t* out) {
    switch (t.half_words) {
        case 1: return run_fixed<2>(t, step, out);
        case 2: return run_fixed<4>(t, step, out);
        case 3: return run_fixed<6>(t, step, out);
        case 4: return run_fixed<8>(t, step, out);
        default: return run_any(t, step, out);
    }
}

}  // namespace mqkit::engine::gf2
