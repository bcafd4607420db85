// The portable backend: 64-bit words, no instruction set assumed.

#include <cstring>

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

// W words an entry at offsets in units of U bytes; fixed W and unrolled word
// loops keep the accumulator in registers (each word is its own chain of
// XORs, so one accumulator is enough). Packed entries are read whole words at
// a time: a word past an entry's last 32 bits holds the next entry's (or
// zero), never past the line's end.
template <int W, int U>
void run_fixed(const Tables& t, const Step& step, std::uint64_t* out) {
    std::uint64_t a[W];
#pragma GCC unroll 8
    for (int w = 0; w < W; ++w) a[w] = t.constant->word[w];
    for_each_entry(t, step, U, [&](auto, const char* base, const char* ahead, std::int64_t offset) {
        prefetch(ahead + offset);
        const char* entry = base + offset;
#pragma GCC unroll 8
        for (int w = 0; w < W; ++w) {
            std::uint64_t x;
            std::memcpy(&x, entry + 8 * w, sizeof x);
            a[w] ^= x;
        }
    });
#pragma GCC unroll 8
    for (int w = 0; w < W; ++w) out[w] = a[w];
}

// Any width: the accumulator lives in `out`.
void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int used = (t.entry_dwords + 1) / 2;
    const int lines = t.slot_lines;
    const std::uint64_t* constant = t.constant->word;
    for (int w = 0; w < used; ++w) out[w] = constant[w];
    for_each_entry(t, step, 64 * lines, [&](auto, const char* base, const char*, std::int64_t offset) {
        const std::uint64_t* x = reinterpret_cast<const Line*>(base + offset)->word;
        for (int w = 0; w < used; ++w) out[w] ^= x[w];
    });
}

}  // namespace

void evaluate_portable(const Tables& t, const Step& step, std::uint64_t* out) {
    if (t.per_line > 1) {
        switch ((t.entry_dwords + 1) / 2) {
            case 1: return run_fixed<1, 4>(t, step, out);
            case 2: return run_fixed<2, 4>(t, step, out);
            case 3: return run_fixed<3, 4>(t, step, out);
            default: return run_fixed<4, 4>(t, step, out);
        }
    }
    switch ((t.entry_dwords + 1) / 2) {
        case 2: return run_fixed<2, 64>(t, step, out);
        case 4: return run_fixed<4, 64>(t, step, out);
        case 6: return run_fixed<6, 64>(t, step, out);
        case 8: return run_fixed<8, 64>(t, step, out);
        default: return run_any(t, step, out);
    }
}

}  // namespace mqkit::engine::gf2
