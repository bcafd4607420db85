#pragma once
// Evaluation of a quadratic system over GF(2) at an n-bit state.

#include <m4ri/m4ri.h>

// The n output bits of `system` at `state` as a new 1 x n vector owned by the
// caller (n = system->ncols); neither argument is changed. Preconditions (the
// driver checks n and the set-up makes the shapes): n >= 1, `system` is
// D x n with D = n(n+1)/2 + 1, row r for monomial r, column c for polynomial
// c and the constant terms in the last row, and `state` is 1 x n.
mzd_t* polynomial_evaluation(const mzd_t* system, const mzd_t* state);

namespace mqkit::quad {

// The monomial vector of `state` (1 x n, n = state->ncols) as a new 1 x D
// vector owned by the caller: index j*n - j(j-1)/2 + (k - j) holds
// x_j AND x_k for 0 <= j <= k < n, index D - 1 holds 1. Every bit of the row
// is written, so the result does not depend on what the new vector held.
//
// It is built a row segment at a time: the monomials x_j x_j ... x_j x_(n-1)
// are the state's bits j ... n-1 when x_j = 1 and zeros otherwise, so each
// segment is copied from the state up to 64 bits at a time into whole words.
mzd_t* monomial_vector(const mzd_t* state);

}  // namespace mqkit::quad
