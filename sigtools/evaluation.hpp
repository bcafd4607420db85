#pragma once
// The plain evaluation of a public polynomial, against which the structured
// verifications are measured, and the parameter ranges they need.

#include <string>

namespace mqkit::sigtools {

// Position of the monomial x_i*x_j (i <= j < n) in a coefficient row.
inline long long row_position(long long i, long long j, long long n) {
    return i * n - i * (i - 1) / 2 + (j - i);
}
// Entries of a coefficient row over n variables: quadratic, linear, constant.
inline long long row_length(long long n) { return (n + 1) * (n + 2) / 2; }

// Sum of P[r][c]*x_r*x_c over r <= c <= n with x = (s_0 .. s_(n-1), 1): the
// value of an upper-triangular (n+1)x(n+1) polynomial. Multiplies by the
// field rule itself, not by the table the modules use.
int evaluate_matrix_form(const int* const* P, int n, const int* s);

// Value of a coefficient row (quadratic terms, linear terms, constant last).
int evaluate_coefficient_row(const int* row, int n, const int* s);

// "" when the LRS verification can run on o polynomials in n variables,
// else the reason it cannot.
std::string lrs_parameters_problem(int n, int o);

// "" when the Rainbow cyclic verification can run, else the reason.
std::string rbcyclic_parameters_problem(int n, int m, int o1, int v1, int v2);

}  // namespace mqkit::sigtools
