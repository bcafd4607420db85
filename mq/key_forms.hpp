#pragma once
// Public-key forms and their verifiers, written once for any field policy F
// (Gf256, Gf31 of fields.hpp). Both benchmark programs instantiate these.
//
// A key in matrix form is `oil` upper-triangular nvar x nvar matrices
// (MP[k][i][j], i <= j, coefficient of x_i*x_j); in row form it is `oil` rows of
// D coefficients (quadratic monomials by i then j, then the nvar linear ones).
// Verifying evaluates every polynomial at the signature into hash[0..oil-1].
//
// Preconditions, checked once by the driver and trusted here: sizes are
// non-negative; the cyclic and LRS forms need vinegar >= 1 and oil >= 1, and for
// Rainbow oil1 >= 1 and oil2 >= 1; every stored value is a field element.

#include <algorithm>
#include <memory>
#include <vector>

namespace mqkit::bench {

struct Shape {
    int vinegar = 0;   // v (Rainbow: v1)
    int oil1 = 0;      // Rainbow only
    int oil2 = 0;      // Rainbow only
    int oil = 0;       // m, the number of polynomials
    int vinegar2 = 0;  // Rainbow: v1 + o1
    int nvar = 0;      // n = v + m
    int D = 0;         // row length of the row form
};

// `polys` matrices of n x n ints, zero-filled, in one block, reached through
// row pointers like a three-index array.
class MatrixKey {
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

// `rows` rows of `columns` ints in one block.
class RowKey {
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

// ---------------------------------------------------------------------------
// Building blocks

// Upper-triangle entries P[i][j], rows [r0, r1), columns max(i, c0) .. c1-1,
// drawn at random row by row.
template <class F>
void fill_random(int** P, int r0, int r1, int c0, int c1) {
    for (int i = r0; i < r1; ++i)
        for (int j = std::max(i, c0); j < c1; ++j) P[i][j] = F::random();
}

// The region rows [0, row_limit), columns i .. col_end-1 of `cur`, as the run of
// the same region of `prev` rotated right by one.
inline void rotate_region(int* const* prev, int** cur, int row_limit, int col_end) {
    cur[0][0] = prev[row_limit - 1][col_end - 1];
    for (int j = 1; j < col_end; ++j) cur[0][j] = prev[0][j - 1];
    for (int i = 1; i < row_limit; ++i) {
        cur[i][i] = prev[i - 1][col_end - 1];
        for (int j = i + 1; j < col_end; ++j) cur[i][j] = prev[i][j - 1];
    }
}

// The same region as the run 1, g, g^2, ...
template <class F>
void fill_lrs_region(int** P, int g, int row_limit, int col_end) {
    P[0][0] = 1;
    for (int j = 1; j < col_end; ++j) P[0][j] = F::mul(P[0][j - 1], g);
    for (int i = 1; i < row_limit; ++i) {
        P[i][i] = F::mul(P[i - 1][col_end - 1], g);
        for (int j = i + 1; j < col_end; ++j) P[i][j] = F::mul(P[i][j - 1], g);
    }
}

// sums[j] += P[i][j]*s[i] over rows [r0, r1) with i <= j, for columns [c0, c1).
// Walks the matrix row by row: the row factor s[i] stays fixed in the inner
// loop, so GF(256) reads stay inside one table row and P is read in order.
template <class F>
inline void add_block(int* const* P, const int* s, int r0, int r1, int c0, int c1, int* sums) {
    for (int i = r0; i < r1; ++i) {
        const int si = s[i];
        const int* row = P[i];
        for (int j = std::max(i, c0); j < c1; ++j) sums[j] = F::madd(sums[j], si, row[j]);
    }
}

// P(s) from the column sums: h plus the sum over j in [from, to) of sums[j]*s[j].
template <class F>
inline int closing_sum(const int* sums, const int* s, int from, int to, int h = 0) {
    for (int j = from; j < to; ++j) h = F::madd(h, sums[j], s[j]);
    return h;
}

// Carried sums of the previous polynomial of a rotated region, taken over:
// column j inherits column j-1's carried part; inside the row limit the new
// diagonal term is added. Walks down so that a[j-1] is still the old value.
template <class F>
inline void take_over_rotated(int* a, int* const* P, const int* s, int row_limit, int col_end) {
    for (int j = col_end - 1; j >= row_limit; --j) a[j] = a[j - 1];
    for (int j = row_limit - 1; j >= 1; --j) a[j] = F::madd(a[j - 1], P[j][j], s[j]);
    a[0] = F::mul(P[0][0], s[0]);
}

// Column sums of the LRS regions of polynomials k .. k+K-1: the part above the
// diagonal of column j is the column sum of j-1 times g, and beyond the row
// limit only that part remains. Each polynomial's running value is a chain of
// dependent table reads; running K independent chains side by side hides each
// read's latency, and g as the first factor keeps a chain inside one table row.
template <class F, int K>
inline void lrs_region_sums(int* const* sums, int** const* MP, int k, const int* Gamma, const int* s,
                            int row_limit, int col_end) {
    int run[K], g[K];
    for (int q = 0; q < K; ++q) {
        g[q] = Gamma[k + q];
        run[q] = s[0];
        sums[q][0] = run[q];
    }
    for (int i = 1; i < row_limit; ++i) {
        for (int q = 0; q < K; ++q) {
            run[q] = F::madd(F::mul(g[q], run[q]), MP[k + q][i][i], s[i]);
            sums[q][i] = run[q];
        }
    }
    for (int j = row_limit; j < col_end; ++j) {
        for (int q = 0; q < K; ++q) {
            run[q] = F::mul(g[q], run[q]);
            sums[q][j] = run[q];
        }
    }
}

// For polynomials [begin, end): their region sums in pairs, then
// finish(k, sums) adds what lies outside the region and closes polynomial k.
// `sums` holds two rows of n ints.
template <class F, class Finish>
inline void for_lrs_polynomials(int** const* MP, const int* Gamma, const int* s, int begin, int end, int row_limit,
                                int col_end, int* const* sums, Finish finish) {
    int k = begin;
    for (; k + 1 < end; k += 2) {
        lrs_region_sums<F, 2>(sums, MP, k, Gamma, s, row_limit, col_end);
        finish(k, sums[0]);
        finish(k + 1, sums[1]);
    }
    if (k < end) {
        lrs_region_sums<F, 1>(sums, MP, k, Gamma, s, row_limit, col_end);
        finish(k, sums[0]);
    }
}

using Scratch = std::unique_ptr<int[]>;
inline Scratch scratch(int n) { return Scratch(new int[n > 0 ? n : 1]); }

// ---------------------------------------------------------------------------
// Random forms

template <class F>
void generate_mpk(int** MPK, const Shape& p) {
    for (int i = 0; i < p.oil; ++i)
        for (int j = 0; j < p.D; ++j) MPK[i][j] = F::random();
}

template <class F>
void generate_mp(int*** MP, const Shape& p) {
    for (int k = 0; k < p.oil; ++k) fill_random<F>(MP[k], 0, p.nvar, 0, p.nvar);
}

// Row form: monomial products once per call, then one product per coefficient.
template <class F>
void verify_mpk(int* const* MPK, const Shape& p, const int* s, int* hash) {
    const int n = p.nvar;
    Scratch mon = scratch(p.D);
    int c = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) mon[c++] = F::mul(s[i], s[j]);
    for (int i = 0; i < n; ++i) mon[c++] = s[i];
    // Four running sums per row: in GF(31) each term's reduction lies on the
    // sum's dependency chain, and four chains overlap. They combine at the end.
    for (int k = 0; k < p.oil; ++k) {
        const int* row = MPK[k];
        int h[4] = {0, 0, 0, 0};
        int col = 0;
        for (; col + 3 < p.D; col += 4)
            for (int q = 0; q < 4; ++q) h[q] = F::madd(h[q], mon[col + q], row[col + q]);
        for (; col < p.D; ++col) h[0] = F::madd(h[0], mon[col], row[col]);
        hash[k] = F::add(F::add(h[0], h[1]), F::add(h[2], h[3]));
    }
}

// Matrix form, every column summed in full.
template <class F>
void verify_mp(int** const* MP, const Shape& p, const int* s, int* hash) {
    const int n = p.nvar;
    Scratch temp = scratch(n);
    for (int k = 0; k < p.oil; ++k) {
        std::fill_n(temp.get(), n, 0);
        add_block<F>(MP[k], s, 0, n, 0, n, temp.get());
        hash[k] = closing_sum<F>(temp.get(), s, 0, n);
    }
}

// ---------------------------------------------------------------------------
// Cyclic forms: the region run of polynomial k is that of k-1 rotated by one.

template <class F>
void generate_mpcyclic(int*** MP, const Shape& p) {
    const int n = p.nvar, v = p.vinegar;
    fill_random<F>(MP[0], 0, n, 0, n);
    for (int k = 1; k < p.oil; ++k) {
        rotate_region(MP[k - 1], MP[k], v, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
}

template <class F>
void generate_mprbcyclic(int*** MP, const Shape& p) {
    const int n = p.nvar, v = p.vinegar, v2 = p.vinegar2, o1 = p.oil1;
    fill_random<F>(MP[0], 0, n, 0, n);
    // Up to and including polynomial o1: the first-layer region rotates; the
    // random entries follow the rotation row by row, in the same draw order.
    for (int k = 1; k <= o1; ++k) {
        rotate_region(MP[k - 1], MP[k], v, v2);
        fill_random<F>(MP[k], 0, v, v2, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
    for (int k = o1 + 1; k < p.oil; ++k) {
        rotate_region(MP[k - 1], MP[k], v2, n);
        fill_random<F>(MP[k], v2, n, v2, n);
    }
}

template <class F>
void verify_cyclic(int** const* MP, const Shape& p, const int* s, int* hash) {
    const int n = p.nvar, v = p.vinegar;
    Scratch temp = scratch(n), a = scratch(n);
    // Polynomial 0 in full; a[j] keeps the vinegar rows' part of column j
    // (for j < v the whole column).
    std::fill_n(a.get(), n, 0);
    add_block<F>(MP[0], s, 0, v, 0, n, a.get());
    std::copy_n(a.get(), n, temp.get());
    add_block<F>(MP[0], s, v, n, v, n, temp.get());
    hash[0] = closing_sum<F>(temp.get(), s, 0, n);
    for (int k = 1; k < p.oil; ++k) {
        take_over_rotated<F>(a.get(), MP[k], s, v, n);
        // Below column v the carried sums are the whole columns; above it only
        // the oil rows are new.
        std::copy(a.get() + v, a.get() + n, temp.get() + v);
        add_block<F>(MP[k], s, v, n, v, n, temp.get());
        hash[k] = closing_sum<F>(temp.get(), s, v, n, closing_sum<F>(a.get(), s, 0, v));
    }
}

template <class F>
void verify_rbcyclic(int** const* MP, const Shape& p, const int* s, int* hash) {
    const int n = p.nvar, v = p.vinegar, v2 = p.vinegar2, o1 = p.oil1;
    Scratch temp = scratch(n), a = scratch(n);
    int* const t = temp.get();
    int* const c = a.get();

    // First-layer column sums: the region's columns from the carried sums,
    // columns v2.. summed in full.
    auto first_layer = [&](int k) {
        std::copy_n(c, v2, t);
        std::fill(t + v2, t + n, 0);
        add_block<F>(MP[k], s, 0, v, v2, n, t);
        add_block<F>(MP[k], s, v, n, v, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    };

    std::fill_n(c, v2, 0);
    add_block<F>(MP[0], s, 0, v, 0, v2, c);
    first_layer(0);
    for (int k = 1; k < o1; ++k) {
        take_over_rotated<F>(c, MP[k], s, v, v2);
        first_layer(k);
    }

    // Polynomial o1 continues the first-layer rotation below column v2 and
    // seeds the second layer: its carried sums become the rows-below-v2 parts.
    take_over_rotated<F>(c, MP[o1], s, v, v2);
    add_block<F>(MP[o1], s, v, v2, v, v2, c);
    std::fill(c + v2, c + n, 0);
    add_block<F>(MP[o1], s, 0, v2, v2, n, c);
    std::copy_n(c, n, t);
    add_block<F>(MP[o1], s, v2, n, v2, n, t);
    hash[o1] = closing_sum<F>(t, s, 0, n);

    for (int k = o1 + 1; k < p.oil; ++k) {
        take_over_rotated<F>(c, MP[k], s, v2, n);
        std::copy(c + v2, c + n, t + v2);
        add_block<F>(MP[k], s, v2, n, v2, n, t);
        hash[k] = closing_sum<F>(t, s, v2, n, closing_sum<F>(c, s, 0, v2));
    }
}

// ---------------------------------------------------------------------------
// LRS forms: inside each polynomial's region every entry is the one before it
// in the run times Gamma[k].

template <class F>
void generate_gamma(int* Gamma, const Shape& p) {
    for (int i = 0; i < p.oil; ++i) Gamma[i] = F::random();
}

template <class F>
void generate_mplrs(int*** MP, const Shape& p, const int* Gamma) {
    const int n = p.nvar, v = p.vinegar;
    for (int k = 0; k < p.oil; ++k) {
        fill_lrs_region<F>(MP[k], Gamma[k], v, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
}

template <class F>
void generate_mprblrs(int*** MP, const Shape& p, const int* Gamma) {
    const int n = p.nvar, v = p.vinegar, v2 = p.vinegar2;
    for (int k = 0; k < p.oil1; ++k) {
        fill_lrs_region<F>(MP[k], Gamma[k], v, v2);
        fill_random<F>(MP[k], 0, v, v2, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
    for (int k = p.oil1; k < p.oil; ++k) {
        fill_lrs_region<F>(MP[k], Gamma[k], v2, n);
        fill_random<F>(MP[k], v2, n, v2, n);
    }
}

template <class F>
void verify_lrs(int** const* MP, const Shape& p, const int* Gamma, const int* s, int* hash) {
    const int n = p.nvar, v = p.vinegar;
    Scratch temp = scratch(2 * n);
    int* const sums[2] = {temp.get(), temp.get() + n};
    for_lrs_polynomials<F>(MP, Gamma, s, 0, p.oil, v, n, sums, [&](int k, int* t) {
        add_block<F>(MP[k], s, v, n, v, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    });
}

template <class F>
void verify_rblrs(int** const* MP, const Shape& p, const int* Gamma, const int* s, int* hash) {
    const int n = p.nvar, v = p.vinegar, v2 = p.vinegar2;
    Scratch temp = scratch(2 * n);
    int* const sums[2] = {temp.get(), temp.get() + n};
    for_lrs_polynomials<F>(MP, Gamma, s, 0, p.oil1, v, v2, sums, [&](int k, int* t) {
        std::fill(t + v2, t + n, 0);
        add_block<F>(MP[k], s, 0, v, v2, n, t);  // outside the region, columns in full
        add_block<F>(MP[k], s, v, n, v, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    });
    for_lrs_polynomials<F>(MP, Gamma, s, p.oil1, p.oil, v2, n, sums, [&](int k, int* t) {
        add_block<F>(MP[k], s, v2, n, v2, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    });
}

}  // namespace mqkit::bench
