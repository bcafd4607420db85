// The portable backend: 64-bit words, no instruction set assumed.

#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {

namespace {

// W used words a slot; fixed W keeps the accumulators in registers.
template <int W>
void run_fixed(const Tables& t, const std::int32_t* rows, int count, const std::uint32_t* offsets,
               std::uint64_t* out) {
    const int lines = t.slot_lines;
    std::uint64_t a[W], b[W];
    for (int w = 0; w < W; ++w) {
        a[w] = t.constant->word[w];
        b[w] = 0;
    }
    for (int i = 0; i < count; ++i) {
        const int j = rows[i];
        const Line* base = t.table + t.row_base[j] * lines;
        int k = j / t.block_bits;
        for (; k + 2 <= t.blocks; k += 2) {
            const std::uint64_t* x = base[static_cast<std::int64_t>(offsets[k]) * lines].word;
            const std::uint64_t* y = base[static_cast<std::int64_t>(offsets[k + 1]) * lines].word;
            for (int w = 0; w < W; ++w) {
                a[w] ^= x[w];
                b[w] ^= y[w];
            }
        }
        if (k < t.blocks) {
            const std::uint64_t* x = base[static_cast<std::int64_t>(offsets[k]) * lines].word;
            for (int w = 0; w < W; ++w) a[w] ^= x[w];
        }
    }
    for (int w = 0; w < W; ++w) out[w] = a[w] ^ b[w];
}

// Any width: the accumulator lives in `out`.
void run_any(const Tables& t, const std::int32_t* rows, int count, const std::uint32_t* offsets,
             std::uint64_t* out) {
    const int used = 2 * t.half_words;
    const int lines = t.slot_lines;
    const std::uint64_t* constant = t.constant->word;
    for (int w = 0; w < used; ++w) out[w] = constant[w];
    for (int i = 0; i < count; ++i) {
        const int j = rows[i];
        const Line* base = t.table + t.row_base[j] * lines;
        for (int k = j / t.block_bits; k < t.blocks; ++k) {
            const std::uint64_t* x = base[static_cast<std::int64_t>(offsets[k]) * lines].word;
            for (int w = 0; w < used; ++w) out[w] ^= x[w];
        }
    }
}

}  // namespace

void evaluate_portable(const Tables& t, const std::int32_t* rows, int count, const std::uint32_t* offsets,
                       std::uint64_t* out) {
    switch (t.half_words) {
        case 1: return run_fixed<2>(t, rows, count, offsets, out);
        case 2: return run_fixed<4>(t, rows, count, offsets, out);
        case 3: return run_fixed<6>(t, rows, count, offsets, out);
        case 4: return run_fixed<8>(t, rows, count, offsets, out);
        default: return run_any(t, rows, count, offsets, out);
    }
}

}  // namespace mqkit::engine::gf2
