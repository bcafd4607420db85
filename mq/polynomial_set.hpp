#pragma once
// count polynomials in n variables, each an upper-triangular (n+1)x(n+1)
// matrix over x_0 .. x_(n-1) and the constant 1: [r][c] for r <= c < n is the
// coefficient of x_r*x_c, [r][n] that of x_r, [n][n] the constant; entries
// below the diagonal stay 0. The signature tools hold int entries (their
// verification modules take int***), the signer bytes (its loops read the
// rows, and a byte row is a quarter of the memory traffic).

#include <cstddef>
#include <vector>

namespace mqkit::mq {

template <class T>
struct PolynomialSet {
    int count = 0;
    int n = 0;
    std::vector<T> entries;  // count * (n+1) * (n+1), cleared

    PolynomialSet() = default;
    PolynomialSet(int count_, int n_)
        : count(count_), n(n_), entries(static_cast<std::size_t>(count_) * (n_ + 1) * (n_ + 1)) {}

    T* row(int k, int r) { return entries.data() + offset(k, r); }
    const T* row(int k, int r) const { return entries.data() + offset(k, r); }
    T& at(int k, int r, int c) { return row(k, r)[c]; }
    T at(int k, int r, int c) const { return row(k, r)[c]; }

    // Row pointers as the verification modules take them: matrices.data() is
    // the T***. Valid while the set lives and keeps its size.
    struct Pointers {
        std::vector<T*> rows;
        std::vector<T**> matrices;
    };
    Pointers pointers() {
        Pointers p;
        p.rows.resize(static_cast<std::size_t>(count) * (n + 1));
        for (std::size_t i = 0; i < p.rows.size(); ++i) p.rows[i] = entries.data() + i * (n + 1);
        for (int k = 0; k < count; ++k) p.matrices.push_back(p.rows.data() + static_cast<std::size_t>(k) * (n + 1));
        return p;
    }

private:
    std::size_t offset(int k, int r) const { return (static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1); }
};

}  // namespace mqkit::mq
