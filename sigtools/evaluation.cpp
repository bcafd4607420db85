/*
 * Evaluates quadratic polynomials over GF(256) term by term, with XOR as the addition, and screens
 * the parameters of the verifications. Both evaluators visit each monomial once, row index up to
 * column index; the two checks return an empty string when they accept.
 */
#include "sigtools/evaluation.hpp"

#include "field/gf256_rule.hpp"

namespace mqkit::sigtools {

int evaluate_matrix_form(const int* const* P, int n, const int* s) {
    auto x = [&](int i) { return i == n ? 1 : s[i]; };
    int value = 0;
    for (int r = 0; r <= n; ++r)
        for (int c = r; c <= n; ++c)
            value ^= gf256::product(P[r][c], gf256::product(x(r), x(c)));
    return value;
}

int evaluate_coefficient_row(const int* row, int n, const int* s) {
    int value = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            value ^= gf256::product(row[row_position(i, j, n)], gf256::product(s[i], s[j]));
    // The linear terms follow the n(n+1)/2 quadratic ones: for n = 2 they sit at 3 and 4, and the
    // constant at 5.
    const long long linear = static_cast<long long>(n) * (n + 1) / 2;
    for (int i = 0; i < n; ++i) value ^= gf256::product(row[linear + i], s[i]);
    return value ^ row[linear + n];
}

std::string lrs_parameters_problem(int n, int o) {
    if (n < 0 || o < 0) return "n and o must not be negative";
    if (o == 0) return {};
    if (n < 1) return "n must be at least 1 when there are polynomials";
    if (n < 2 * o - 2) return "n must be at least 2*o - 2";
    return {};
}

std::string rbcyclic_parameters_problem(int n, int m, int o1, int v1, int v2) {
    if (!(1 <= v1 && v1 < v2 && v2 < n)) return "the parameters must satisfy 1 <= v1 < v2 < n";
    if (!(1 <= o1 && o1 < m)) return "the parameters must satisfy 1 <= o1 < m";
    return {};
}

}  // namespace mqkit::sigtools
