#pragma once
// The checks on the counts and values a file gives: how large a key may be
// before anything is allocated, the lengths of the rows, and the range of a
// field element.

#include <string>

#include "mq/monomial_index.hpp"

namespace mqkit::keyfiles {

// Largest count (variables, polynomials) and largest number of entries of one
// key that a file may ask for; anything beyond is refused before allocating.
inline constexpr long long kMaxCount = 1 << 16;
inline constexpr long long kMaxEntries = 1LL << 26;

// Entries of a coefficient row over n variables: quadratic, linear, constant.
constexpr long long row_length(long long n) { return quadratic_monomials(n) + n + 1; }
// Entries of one polynomial as an (n+1)x(n+1) matrix over the variables and 1.
constexpr long long matrix_entries(long long n) { return (n + 1) * (n + 1); }
// D = v(2o+v+1)/2, the length of a row of matrix_MF (the product is even).
constexpr long long private_row_length(long long o, long long v) { return v * (2 * o + v + 1) / 2; }

// Why the counts a file gives cannot size the arrays of its key: the first
// count outside 0 to kMaxCount, or the entries beyond kMaxEntries; "" when
// they can.
std::string private_key_counts_problem(long long o, long long v);
std::string rainbow_counts_problem(long long m, long long n);
std::string uov_counts_problem(long long o, long long n);
std::string lrs_counts_problem(long long o, long long n);

// Whether they can.
bool private_key_counts_usable(long long o, long long v);
bool rainbow_counts_usable(long long m, long long n);
bool uov_counts_usable(long long o, long long n);
bool lrs_counts_usable(long long o, long long n);

// A GF(256) element: 0 to 255.
constexpr bool in_field(long long value) { return 0 <= value && value <= 255; }

}  // namespace mqkit::keyfiles
