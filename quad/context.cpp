/*
 * Manages the ownership of the cipher's matrices and runs the keystream schedule between M4RI
 * vectors. derive_initial_state produces the state vector and generate_blocks continues from it.
 * Each call builds its own Keystream, so the caller's state vector is all that carries progress
 * from one to the next. Vectors and matrices are exchanged through replace_vector, which frees the
 * old one.
 */
#include "quad/context.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "quad/keystream.hpp"

namespace mqkit::quad {

// Constant-initialised, so the process-wide references into it are bound
// before any other initialisation runs.
constinit Context process_context;

// The pointers are exchanged for null so that the destructor of `other` does not free them again;
// n, L, iv and the evaluator are merely copied.
Context::Context(Context&& other) noexcept
    : n(other.n), L(other.L), P(std::exchange(other.P, nullptr)), Q(std::exchange(other.Q, nullptr)),
      S0(std::exchange(other.S0, nullptr)), S1(std::exchange(other.S1, nullptr)),
      key(std::exchange(other.key, nullptr)), evaluator(other.evaluator), prepared(std::move(other.prepared)) {
    for (int i = 0; i < 80; ++i) iv[i] = other.iv[i];
}

Context& Context::operator=(Context&& other) noexcept {
    // Without this test, self-assignment would release the very matrices it is about to take.
    if (this != &other) {
        release();
        n = other.n;
        L = other.L;
        P = std::exchange(other.P, nullptr);
        Q = std::exchange(other.Q, nullptr);
        S0 = std::exchange(other.S0, nullptr);
        S1 = std::exchange(other.S1, nullptr);
        key = std::exchange(other.key, nullptr);
        for (int i = 0; i < 80; ++i) iv[i] = other.iv[i];
        evaluator = other.evaluator;
        prepared = std::move(other.prepared);
    }
    return *this;
}

Context::~Context() { release(); }

const mzd_t* Context::system(System which) const {
    switch (which) {
        case System::P: return P;
        case System::Q: return Q;
        case System::S0: return S0;
        case System::S1: return S1;
    }
    return nullptr;
}

void Context::release() {
    prepared.reset();
    // Leaves nulls behind, so the destructor may call this again after an explicit release.
    for (mzd_t** matrix : {&P, &Q, &S0, &S1, &key}) replace_vector(*matrix, nullptr);
}

void replace_vector(mzd_t*& variable, mzd_t* replacement) {
    mzd_t* previous = variable;
    variable = replacement;
    // Passing the vector already held must not free it, as `variable` still points to it.
    if (previous != nullptr && previous != replacement) mzd_free(previous);
}

int state_words(int n) { return (n + 63) / 64; }

namespace {

// A new 1 x n vector of the state words.
mzd_t* vector_of(const std::uint64_t* words, int n) {
    mzd_t* vector = mzd_init(1, n);
    std::copy_n(words, vector->width, mzd_row(vector, 0));
    return vector;
}

// ORs the n-bit block (state words) into `row` from bit `at` on; the row
// has `width` words and room for the block.
void put_block(word* row, wi_t width, rci_t at, const std::uint64_t* block, int words) {
    // For at = 40 and a 40-bit block, the shift is 40: the low 24 bits go to word 0 and the other
    // 16 to word 1.
    const int shift = at % m4ri_radix;
    const wi_t first = at / m4ri_radix;
    for (int w = 0; w < words; ++w) {
        row[first + w] |= block[w] << shift;
        // A shift of 0 would mean shifting right by 64, which is undefined. The width test keeps
        // the last block from writing past the row.
        if (shift != 0 && first + w + 1 < width) row[first + w + 1] |= block[w] >> (m4ri_radix - shift);
    }
}

}  // namespace

void derive_initial_state(const Context& context, mzd_t*& state) {
    Keystream run(context);
    run.start();
    replace_vector(state, vector_of(run.state(), context.n));
}

void generate_blocks(const Context& context, mzd_t*& state, mzd_t*& keystream) {
    Keystream run(context);
    std::vector<std::uint64_t> block(mzd_row(state, 0), mzd_row(state, 0) + state->width);
    // Clears the bits from n on, which state words require to be zero.
    if (!block.empty()) block.back() &= state->high_bitmask;
    run.resume(block.data());
    const int L = std::max(context.L, 1);  // the first block comes before the count is looked at
    // put_block only ORs bits in, so it relies on this row starting out clear.
    mzd_t* blocks = mzd_init(1, context.n * L);  // zeros
    word* row = mzd_row(blocks, 0);
    for (int t = 0; t < L; ++t) {
        run.next_block(block.data());
        put_block(row, blocks->width, t * context.n, block.data(), run.words());
    }
    replace_vector(keystream, blocks);
    std::copy_n(run.state(), run.words(), mzd_row(state, 0));
}

}  // namespace mqkit::quad
