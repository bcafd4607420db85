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

// The tables. A row key is (row block << row_bits) | the pattern of the row
// block's bits. Table entry (row key, column block K, pattern p) is slot
// row_base[key] + K * 2^b + p, for K from the block holding the row block's
// first row on: the XOR of the slots of x_j x_k for the set bits of the row
// pattern (j) and of p (k = K*b + i), j <= k < n. Entries of p = 0 are zero.
struct Tables {
    int n = 0;
    int row_bits = 0;
    int block_bits = 0;    // b: state bits of a column block
    int blocks = 0;        // ceil(n / b)
    int half_words = 0;    // ceil(n / 64): words of one system's output
    int slot_lines = 0;    // 64-byte lines of a slot
    const Line* table = nullptr;
    const std::int64_t* row_base = nullptr;  // per row key, in slots
    const Line* constant = nullptr;          // one slot: the constant terms
};

// What one evaluation reads, from the state: the row keys of the row blocks
// with a set bit and the column blocks with a set bit.
struct Step {
    const std::int32_t* keys = nullptr;    // `count` of them
    const std::int32_t* begins = nullptr;  // per key: its first column
    int count = 0;
    const std::uint32_t* offsets = nullptr;  // per column: K * 2^b + pattern of block K
    int columns = 0;
};

// acc = constant XOR the entries (keys[i], column c) for every i < count and
// c from begins[i] to columns - 1 (slot row_base[keys[i]] + offsets[c]).
// begins never decreases with i. `out` (a whole slot, 64-byte aligned)
// receives at least the 2 * half_words used words.
using Kernel = void (*)(const Tables& tables, const Step& step, std::uint64_t* out);

// Where a step's lists are written, and what listing them needs besides the
// state: per row block the column block of its first row, and the state's
// n bits as a mask.
struct Lists {
    std::int32_t* keys = nullptr;        // per row block
    std::int32_t* begins = nullptr;      // per row block
    std::uint32_t* offsets = nullptr;    // per column block
    std::int32_t* column_of = nullptr;   // per column block: the first column from it on
    std::uint8_t* bytes = nullptr;       // state_words(n) * 8 + 1 bytes
    const std::int32_t* first_block = nullptr;
    int row_blocks = 0;
    const Line* state_mask = nullptr;    // ones at bits 0 ... n - 1 of a whole slot
};

// The lists of `state` (state_words(n) words, bits at n and above ignored).
using Prepare = Step (*)(const Tables& tables, const Lists& lists, const std::uint64_t* state);

Step prepare_scalar(const Tables&, const Lists&, const std::uint64_t*);

void evaluate_portable(const Tables&, const Step&, std::uint64_t*);
#if defined(MQKIT_GF2_X86)
void evaluate_avx2(const Tables&, const Step&, std::uint64_t*);
void evaluate_avx512(const Tables&, const Step&, std::uint64_t*);
// Whole vectors of blocks at once; for n up to 512 (the state in one register).
Step prepare_avx512(const Tables&, const Lists&, const std::uint64_t*);
constexpr int kVectorPrepareBits = 512;
#endif

}  // namespace mqkit::engine::gf2
