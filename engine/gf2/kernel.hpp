#pragma once
// The tables of a PairSystem and the kernels that read them. Internal to
// engine/gf2. The x86 kernels are compiled with their own instruction set, so
// this header holds only plain data and declarations (no inline code that
// another translation unit could end up sharing).

#include <cstdint>

namespace mqkit::engine::gf2 {

// One table line; an entry is `slot_lines` of them, or in packed tables a
// part of one.
struct alignas(64) Line {
    std::uint64_t word[8];
};

// The tables. A row key is (row block << row_bits) | the pattern of the row
// block's bits. Table entry (row key, column block K, pattern p), for K from
// the block holding the row block's first row on, is the XOR of the
// coefficients of x_j x_k for the set bits of the row pattern (j) and of p
// (k = K*b + i), j <= k < n, for p > 0 (those of p = 0 are zero, never read,
// and not stored). Addresses count in units of `unit` bytes from `table`: the
// entry is at row_base[key] + K * group + position(p), with
//   position(p) = ((p - 1) / per_line) * line_units + ((p - 1) % per_line) * entry_units.
// Entries of whole lines (per_line = 1) are slots: unit = slot_lines * 64,
// group = 2^b - 1, position(p) = p - 1. Entries of at most 32 bytes are
// packed per_line to a line, in units of 4 bytes, none across a line's end.
struct Tables {
    int n = 0;
    int row_bits = 0;
    int block_bits = 0;    // b: state bits of a column block
    int blocks = 0;        // ceil(n / b)
    int half_words = 0;    // ceil(n / 64): words of one system's output
    int systems = 2;       // systems side by side in an entry (1 or 2)
    int slot_lines = 0;    // lines of an unpacked entry; 1 in packed tables
    int entry_dwords = 0;  // 32-bit words of an entry that hold coefficients
    int unit = 0;          // bytes
    int group = 0;         // units of one (row key, column block)
    int per_line = 1;
    int line_units = 1;
    int entry_units = 0;
    std::uint32_t divide = 0;  // i / per_line = (i * divide) >> 16 for i < 256
    const Line* table = nullptr;
    const std::int64_t* row_base = nullptr;  // per row key, in units
    const Line* constant = nullptr;          // the constant terms, from a line's start
};

// What one evaluation reads, from the state: the row keys of the row blocks
// with a set bit and the column blocks with a set bit.
struct Step {
    const std::int32_t* keys = nullptr;    // `count` of them
    const std::int32_t* begins = nullptr;  // per key: its first column
    int count = 0;
    const std::uint32_t* offsets = nullptr;  // per column: K * group + position(pattern of block K)
    int columns = 0;
};

// acc = constant XOR the entries (keys[i], column c) for every i < count and
// c from begins[i] to columns - 1 (unit row_base[keys[i]] + offsets[c]).
// begins never decreases with i. `out` (a whole slot, 64-byte aligned)
// receives at least the entry's words (bits past the entry's dwords may hold
// anything).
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
    const std::uint32_t* position = nullptr;  // per column pattern p > 0: position(p)
};

// The lists of `state` (state_words(n) words, bits at n and above ignored).
using Prepare = Step (*)(const Tables& tables, const Lists& lists, const std::uint64_t* state);

Step prepare_scalar(const Tables&, const Lists&, const std::uint64_t*);

void evaluate_portable(const Tables&, const Step&, std::uint64_t*);
#if defined(MQKIT_ENGINE_X86)
void evaluate_avx2(const Tables&, const Step&, std::uint64_t*);
void evaluate_avx512(const Tables&, const Step&, std::uint64_t*);
// Whole vectors of blocks at once; for n up to 512 (the state in one register).
Step prepare_avx512(const Tables&, const Lists&, const std::uint64_t*);
constexpr int kVectorPrepareBits = 512;
#endif

}  // namespace mqkit::engine::gf2
