#pragma once
// The cipher on M4RI's product, as quadcipher computes it (monomial vector
// times system with _mzd_mul_va), written here bit by bit for the monomial
// vector so that it shares no code with the engine.

#include <m4ri/m4ri.h>

#include <cstdint>
#include <random>
#include <vector>

namespace gf2test {

struct Matrix {
    mzd_t* m = nullptr;
    Matrix() = default;
    explicit Matrix(mzd_t* matrix) : m(matrix) {}
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
    Matrix(Matrix&& other) noexcept : m(other.m) { other.m = nullptr; }
    Matrix& operator=(Matrix&& other) noexcept {
        std::swap(m, other.m);
        return *this;
    }
    ~Matrix() {
        if (m != nullptr) mzd_free(m);
    }
};

// rows x cols with every bit drawn from `random`.
inline Matrix random_matrix(int rows, int cols, std::mt19937_64& random) {
    Matrix result(mzd_init(rows, cols));
    for (int r = 0; r < rows; ++r) {
        word* row = mzd_row(result.m, r);
        for (wi_t w = 0; w < result.m->width; ++w) row[w] = random();
        row[result.m->width - 1] &= result.m->high_bitmask;
    }
    return result;
}

inline Matrix evaluate(const mzd_t* system, const mzd_t* state) {
    const int n = state->ncols;
    Matrix monomials(mzd_init(1, system->nrows));
    int index = 0;
    for (int j = 0; j < n; ++j)
        for (int k = j; k < n; ++k)
            mzd_write_bit(monomials.m, 0, index++, mzd_read_bit(state, 0, j) & mzd_read_bit(state, 0, k));
    mzd_write_bit(monomials.m, 0, index, 1);
    Matrix result(mzd_init(1, n));
    _mzd_mul_va(result.m, monomials.m, system, 1);
    return result;
}

// The keystream of `blocks` blocks as bits.
inline std::vector<int> keystream(const mzd_t* P, const mzd_t* Q, const mzd_t* S0, const mzd_t* S1,
                                  const mzd_t* key, const bool iv[80], int blocks) {
    Matrix state(mzd_copy(nullptr, key));
    for (int i = 0; i < 80; ++i) state = evaluate(iv[i] ? S1 : S0, state.m);
    for (int i = 0; i < 80; ++i) state = evaluate(P, state.m);
    std::vector<int> bits;
    for (int t = 0; t < blocks; ++t) {
        if (t > 0) state = evaluate(P, state.m);
        Matrix block = evaluate(Q, state.m);
        for (int c = 0; c < key->ncols; ++c) bits.push_back(mzd_read_bit(block.m, 0, c));
    }
    return bits;
}

}  // namespace gf2test
