#pragma once
// The order of the quadratic monomials in a coefficient row: x_i*x_j for
// i <= j, by i then j, then the n linear monomials (and, where a form has one,
// the constant). The GF(2) systems of the cipher use the same order.

namespace mqkit {

// Position of x_i*x_j (0 <= i <= j < n) in a row over n variables.
constexpr long long monomial_index(long long i, long long j, long long n) {
    return i * n - i * (i - 1) / 2 + (j - i);
}

// Number of quadratic monomials over n variables: n(n+1)/2.
constexpr long long quadratic_monomials(long long n) { return n * (n + 1) / 2; }

}  // namespace mqkit
