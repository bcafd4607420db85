#pragma once
// The tables of a PairSystem and the kernels that read them. Internal to
// engine/gf2. The x86 kernels are compiled with their own instruction set, so
// this header holds only plain data and declarations (no inline code that
// another translation unit could end up sharing).

#include <cstdint>

namespace mqkit::engine::gf2 {

// One table line; a slot is `slot_lines` of them.
struct alignas(64) Line {
    std::uint64_t word[8];
};

// What one evaluation reads. A row key is (row block << row_bits) | the
// pattern of the row block's bits. Table entry (row key, column block K,
// pattern p) is slot row_base[key] + K * 2^b + p, for K from first_block[key]
// to blocks - 1: the XOR of the slots of x_j x_k for the set bits of the row
// pattern (j) and of p (k = K*b + i), j <= k < n.
struct Tables {
    int n = 0;
    int row_bits = 0;
    int block_bits = 0;    // b: state bits of a column block
    int blocks = 0;        // ceil(n / b)
    int half_words = 0;    // ceil(n / 64): words of one system's output
    int slot_lines = 0;    // 64-byte lines of a slot
    const Line* table = nullptr;
    const std::int64_t* row_base = nullptr;     // per row key, in slots
    const std::int32_t* first_block = nullptr;  // per row key
    const Line* constant = nullptr;             // one slot: the constant terms
};

// acc = constant XOR the entries (keys[i], K, pattern of block K) for every
// i < count and K from first_block[keys[i]] to blocks - 1, where offsets[K] =
// K * 2^b + pattern of block K. `out` (a whole slot, 64-byte aligned)
// receives at least the 2 * half_words used words.
using Kernel = void (*)(const Tables& tables, const std::int32_t* keys, int count, const std::uint32_t* offsets,
                        std::uint64_t* out);

void evaluate_portable(const Tables&, const std::int32_t*, int, const std::uint32_t*, std::uint64_t*);
#if defined(MQKIT_GF2_X86)
void evaluate_avx2(const Tables&, const std::int32_t*, int, const std::uint32_t*, std::uint64_t*);
void evaluate_avx512(const Tables&, const std::int32_t*, int, const std::uint32_t*, std::uint64_t*);
#endif

}  // namespace mqkit::engine::gf2
