#include "quad/polyeval.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "quad/context.hpp"
#include "quad/parameters.hpp"

namespace mqkit::quad {

namespace {

// States up to this many words are copied to the stack; wider ones (n > 4032)
// to the heap, where one allocation is nothing beside the D-bit product.
constexpr wi_t kStackStateWords = 63;

// Appends bits to a row of words, lowest bit first. Branch-free: the word in
// progress is stored on every append, and the carry into the next word is
// selected, not branched on, so that the bit pattern of the state costs no
// mispredicted branches here (the library's product has enough of those).
class WordWriter {
public:
    explicit WordWriter(word* row) : row_(row) {}

    // Appends the `count` low bits of `bits` (1 <= count <= 64; the bits of
    // `bits` above `count` are zero).
    void put(word bits, int count) {
        const word low = pending_ | (bits << fill_);
        row_[index_] = low;
        const int total = fill_ + count;     // 1 ... 127
        const int full = total >> 6;         // 1 when the word is complete
        const word high = (bits >> 1) >> (63 - fill_);  // the bits that did not fit
        pending_ = full ? high : low;
        index_ += full;
        fill_ = total & 63;
    }

    // Stores the word in progress if it holds bits not stored yet.
    void finish() {
        if (fill_ > 0) row_[index_] = pending_;
    }

private:
    word* row_;
    wi_t index_ = 0;
    int fill_ = 0;  // bits in `pending_`, 0 ... 63
    word pending_ = 0;
};

// The 64 bits of `words` from bit `position` on (the word after the last one
// that holds bits must exist and be zero).
inline word bits_from(const word* words, rci_t position) {
    const int shift = position & 63;
    const wi_t index = position >> 6;
    return (words[index] >> shift) | ((words[index + 1] << 1) << (63 - shift));
}

}  // namespace

mzd_t* monomial_vector(const mzd_t* state) {
    const rci_t variables = state->ncols;
    const wi_t width = state->width;
    // The state's words, the unused high bits of the last one cleared, and a
    // zero word after them for bits_from.
    word stack_words[kStackStateWords + 1];
    std::vector<word> heap_words;
    word* words = stack_words;
    if (width > kStackStateWords) {
        heap_words.resize(static_cast<std::size_t>(width) + 1);
        words = heap_words.data();
    }
    const word* row = mzd_row(state, 0);
    for (wi_t i = 0; i < width; ++i) words[i] = row[i];
    if (width > 0) words[width - 1] &= state->high_bitmask;
    words[width] = 0;

    const std::int64_t size = monomial_count(variables);
    mzd_t* monomials = mzd_init(1, static_cast<rci_t>(size));
    WordWriter writer(mzd_row(monomials, 0));
    for (rci_t j = 0; j < variables; ++j) {
        // Segment j holds x_j AND x_k for k = j ... n-1: the state's bits j ... n-1
        // when x_j = 1, zeros when x_j = 0.
        const word select = word{0} - ((words[j >> 6] >> (j & 63)) & 1);
        for (rci_t k = j; k < variables; k += m4ri_radix) {
            const int count = (variables - k < m4ri_radix) ? variables - k : m4ri_radix;
            const word mask = ~word{0} >> (m4ri_radix - count);
            writer.put(bits_from(words, k) & mask & select, count);
        }
    }
    writer.put(1, 1);  // the constant monomial at index D - 1
    writer.finish();
    return monomials;
}

}  // namespace mqkit::quad

mzd_t* polynomial_evaluation(const mzd_t* system, const mzd_t* state) {
    // Sized from the arguments, so systems of several sizes can be evaluated
    // in one process.
    mzd_t* monomials = mqkit::quad::monomial_vector(state);
    mzd_t* result = mzd_init(1, system->ncols);
    result = _mzd_mul_va(result, monomials, system, 1);
    mzd_free(monomials);
    return result;
}

void mqkit::quad::evaluate_with_m4ri(const Context& context, System which, const std::uint64_t* state,
                                     std::uint64_t* out) {
    mzd_t* vector = mzd_init(1, context.n);
    word* row = mzd_row(vector, 0);
    std::copy_n(state, vector->width, row);
    mzd_t* result = polynomial_evaluation(context.system(which), vector);
    std::copy_n(mzd_row(result, 0), vector->width, out);
    out[vector->width - 1] &= vector->high_bitmask;
    mzd_free(result);
    mzd_free(vector);
}
