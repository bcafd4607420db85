// The AVX-512 backend: one 512-bit register per slot line. Compiled with
// AVX-512F alone (CMakeLists.txt); called only where the processor has it.

#include <immintrin.h>

#include "engine/gf2/kernel.hpp"
#include "engine/gf2/walk.hpp"

namespace mqkit::engine::gf2 {

namespace {

// S lines a slot, four accumulators per line.
template <int S>
void run_fixed(const Tables& t, const Step& step, std::uint64_t* out) {
    __m512i acc[4][S];
    for (int s = 0; s < S; ++s) {
        acc[0][s] = _mm512_load_si512(t.constant + s);
        acc[1][s] = acc[2][s] = acc[3][s] = _mm512_setzero_si512();
    }
    for_each_entry(t, step, 64 * S, [&](auto lane, const char* base, const char* ahead, std::int64_t offset) {
        _mm_prefetch(ahead + offset, _MM_HINT_T0);
        const Line* entry = reinterpret_cast<const Line*>(base + offset);
        for (int s = 0; s < S; ++s) acc[lane][s] = _mm512_xor_si512(acc[lane][s], _mm512_load_si512(entry + s));
    });
    for (int s = 0; s < S; ++s)
        _mm512_store_si512(out + 8 * s, _mm512_xor_si512(_mm512_xor_si512(acc[0][s], acc[1][s]),
                                                          _mm512_xor_si512(acc[2][s], acc[3][s])));
}

// Every lane. The unmasked forms of the shifts and permutes start from an
// undefined register in GCC 12's headers, which -Wmaybe-uninitialized flags.
constexpr __mmask16 kAll = 0xFFFF;

// Lane i: the `mask` bits of the state from bit pos[i] on (pos[i] < 512).
inline __m512i fields(__m512i state, __m512i pos, __m512i mask) {
    const __m512i word = _mm512_maskz_srli_epi32(kAll, pos, 5);
    const __m512i shift = _mm512_and_si512(pos, _mm512_set1_epi32(31));
    const __m512i low = _mm512_maskz_permutexvar_epi32(kAll, word, state);
    // The word after the last reads as zero rather than wrapping round.
    const __mmask16 inside = _mm512_cmplt_epi32_mask(word, _mm512_set1_epi32(15));
    const __m512i high = _mm512_maskz_permutexvar_epi32(inside, _mm512_add_epi32(word, _mm512_set1_epi32(1)), state);
    const __m512i bits =
        _mm512_or_si512(_mm512_maskz_srlv_epi32(kAll, low, shift),
                        _mm512_maskz_sllv_epi32(kAll, high, _mm512_sub_epi32(_mm512_set1_epi32(32), shift)));
    return _mm512_and_si512(bits, mask);
}

// Per lane, the number of set lanes of `set` below it.
inline __m512i lanes_below(__mmask16 set) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_maskz_mov_epi32(set, _mm512_set1_epi32(1));
    __m512i sum = _mm512_add_epi32(one, _mm512_maskz_alignr_epi32(0xFFFE, one, zero, 15));
    sum = _mm512_add_epi32(sum, _mm512_maskz_alignr_epi32(0xFFFC, sum, zero, 14));
    sum = _mm512_add_epi32(sum, _mm512_maskz_alignr_epi32(0xFFF0, sum, zero, 12));
    sum = _mm512_add_epi32(sum, _mm512_maskz_alignr_epi32(0xFF00, sum, zero, 8));
    return _mm512_sub_epi32(sum, one);
}

void run_any(const Tables& t, const Step& step, std::uint64_t* out) {
    const int lines = t.slot_lines;
    for (int s = 0; s < lines; ++s) _mm512_store_si512(out + 8 * s, _mm512_load_si512(t.constant + s));
    for_each_entry(t, step, 64 * lines, [&](auto, const char* base, const char*, std::int64_t offset) {
        const Line* entry = reinterpret_cast<const Line*>(base + offset);
        for (int s = 0; s < lines; ++s) {
            const __m512i sum = _mm512_xor_si512(_mm512_load_si512(out + 8 * s), _mm512_load_si512(entry + s));
            _mm512_store_si512(out + 8 * s, sum);
        }
    });
}

// Sixteen blocks of `bits` state bits from block `first` on (of `total`):
// their indices, their patterns, and which of them are set.
struct Lanes {
    __m512i block;
    __m512i pattern;
    __mmask16 valid;  // the blocks below `total`
    __mmask16 set;
};

Lanes lanes_of(__m512i state, int first, int total, int bits) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i block = _mm512_add_epi32(lane, _mm512_set1_epi32(first));
    const __mmask16 valid = _mm512_cmplt_epi32_mask(block, _mm512_set1_epi32(total));
    const __m512i pattern =
        fields(state, _mm512_mullo_epi32(block, _mm512_set1_epi32(bits)), _mm512_set1_epi32((1 << bits) - 1));
    return {block, pattern, valid, _mm512_mask_test_epi32_mask(valid, pattern, pattern)};
}

// block << bits | pattern: a row key.
__m512i key_of(const Lanes& lanes, int bits) {
    return _mm512_or_si512(_mm512_maskz_sll_epi32(kAll, lanes.block, _mm_cvtsi32_si128(bits)), lanes.pattern);
}

// A column block's offset: block * group + position(pattern) (Tables); any
// value for a pattern of zero, which is not read.
__m512i offset_of(const Tables& t, const Lanes& lanes) {
    const __m512i pattern = _mm512_sub_epi32(lanes.pattern, _mm512_set1_epi32(1));
    const __m512i line =
        _mm512_maskz_srli_epi32(kAll, _mm512_mullo_epi32(pattern, _mm512_set1_epi32(static_cast<int>(t.divide))), 16);
    const __m512i within = _mm512_sub_epi32(pattern, _mm512_mullo_epi32(line, _mm512_set1_epi32(t.per_line)));
    const __m512i position = _mm512_add_epi32(_mm512_mullo_epi32(line, _mm512_set1_epi32(t.line_units)),
                                              _mm512_mullo_epi32(within, _mm512_set1_epi32(t.entry_units)));
    return _mm512_add_epi32(_mm512_mullo_epi32(lanes.block, _mm512_set1_epi32(t.group)), position);
}

}  // namespace

// The lists of prepare_scalar, sixteen blocks at a time: patterns by
// permutes and shifts of the state in one register, the set ones stored by
// compression. Runs on the critical path of every step (each state is the
// previous step's output), where the scalar loops took a tenth of a step.
Step prepare_avx512(const Tables& t, const Lists& lists, const std::uint64_t* state) {
    const __mmask8 words = static_cast<__mmask8>((1u << t.half_words) - 1);
    const __m512i x = _mm512_and_si512(_mm512_maskz_loadu_epi64(words, state), _mm512_load_si512(lists.state_mask));

    int columns = 0;
    for (int K = 0; K < t.blocks; K += 16) {
        const Lanes lanes = lanes_of(x, K, t.blocks, t.block_bits);
        _mm512_mask_compressstoreu_epi32(lists.offsets + columns, lanes.set, offset_of(t, lanes));
        const __m512i first = _mm512_add_epi32(lanes_below(lanes.set), _mm512_set1_epi32(columns));
        _mm512_mask_storeu_epi32(lists.column_of + K, lanes.valid, first);
        columns += __builtin_popcount(lanes.set);
    }

    int count = 0;
    for (int I = 0; I < lists.row_blocks; I += 16) {
        const Lanes lanes = lanes_of(x, I, lists.row_blocks, t.row_bits);
        const __m512i first_block = _mm512_maskz_loadu_epi32(lanes.set, lists.first_block + I);
        const __m512i begin =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes.set, first_block, lists.column_of, 4);
        _mm512_mask_compressstoreu_epi32(lists.keys + count, lanes.set, key_of(lanes, t.row_bits));
        _mm512_mask_compressstoreu_epi32(lists.begins + count, lanes.set, begin);
        count += __builtin_popcount(lanes.set);
    }
    return Step{lists.keys, lists.begins, count, lists.offsets, columns};
}

void evaluate_avx512(const Tables& t, const Step& step, std::uint64_t* out) {
    switch (t.slot_lines) {
        case 1: return run_fixed<1>(t, step, out);
        case 2: return run_fixed<2>(t, step, out);
        default: return run_any(t, step, out);
    }
}

}  // namespace mqkit::engine::gf2
