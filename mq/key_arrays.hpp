#pragma once
// The raw arrays of a public key, as the benchmark programs hold them:
//   MP[k][i][j]  matrix form, m upper-triangular n x n matrices (i <= j: the
//                coefficient of x_i*x_j; zero below the diagonal)
//   MPK[k][c]    row form, m rows of D coefficients in monomial_index order,
//                then the n linear ones
//   Gamma[k]     LRS multipliers, one per polynomial
// and their storage: each in one block, reached through row pointers.

#include <cstddef>
#include <vector>

#include "mq/shape.hpp"

namespace mqkit::mq {

// `polys` matrices of n x n ints, zero-filled.
class MatrixArrays {
public:
    int*** allocate(int polys, int n) {
        const std::size_t cells = static_cast<std::size_t>(polys) * n * n;
        cells_.assign(cells, 0);
        rows_.resize(static_cast<std::size_t>(polys) * n);
        polys_.resize(polys);
        for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] = cells_.data() + r * n;
        for (int k = 0; k < polys; ++k) polys_[k] = rows_.data() + static_cast<std::size_t>(k) * n;
        return polys_.data();
    }

private:
    std::vector<int> cells_;
    std::vector<int*> rows_;
    std::vector<int**> polys_;
};

// `rows` rows of `columns` ints, zero-filled.
class RowArrays {
public:
    int** allocate(int rows, int columns) {
        cells_.assign(static_cast<std::size_t>(rows) * columns, 0);
        rows_.resize(rows);
        for (int r = 0; r < rows; ++r) rows_[r] = cells_.data() + static_cast<std::size_t>(r) * columns;
        return rows_.data();
    }

private:
    std::vector<int> cells_;
    std::vector<int*> rows_;
};

// The arrays of one key; a form uses the ones it needs, the others stay null.
struct KeyArrays {
    int*** MP = nullptr;
    int** MPK = nullptr;
    int* Gamma = nullptr;
};

// Which arrays a form fills.
enum class Layout { rows, matrices, matrices_and_multipliers };

// A key that owns its arrays.
class Key {
public:
    // Zero-filled arrays of `layout` for `p`; those of an earlier layout go.
    const KeyArrays& allocate(Layout layout, const Shape& p) {
        arrays_ = {};
        if (layout == Layout::rows) {
            rows(p);
        } else {
            if (layout == Layout::matrices_and_multipliers) multipliers(p);
            matrices(p);
        }
        return arrays_;
    }
    int*** matrices(const Shape& p) { return arrays_.MP = matrices_.allocate(p.m, p.n); }
    int** rows(const Shape& p) { return arrays_.MPK = rows_.allocate(p.m, p.D); }
    int* multipliers(const Shape& p) {
        gamma_.assign(p.m > 0 ? p.m : 1, 0);
        return arrays_.Gamma = gamma_.data();
    }

    const KeyArrays& arrays() const { return arrays_; }

private:
    MatrixArrays matrices_;
    RowArrays rows_;
    std::vector<int> gamma_;
    KeyArrays arrays_;
};

}  // namespace mqkit::mq
