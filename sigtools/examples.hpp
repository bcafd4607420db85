#pragma once
// Example inputs for the signature tools and the reference the tests hold
// the verifications to: random keys with the structure each verification
// relies on, and the plain evaluation of a polynomial (the writers are in
// keyfiles/formats.hpp). Used by make_sigtools_examples and the tests, not by the
// verifying programs.

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "keyfiles/formats.hpp"

namespace mqkit::sigtools {

// The plain evaluation: the value of polynomial k at s, multiplying by the
// field rule itself, not by the table the modules use.
int matrix_value(const mq::PolynomialSet<int>& key, int k, const std::vector<int>& s);
int row_value(const keyfiles::RowKey& key, int i, const std::vector<int>& s);
// Every polynomial's value at s.
std::vector<int> matrix_values(const mq::PolynomialSet<int>& key, const std::vector<int>& s);

// Random keys with the structure each verification relies on.
std::vector<int> random_elements(std::mt19937& rng, int count);
keyfiles::RowKey random_row_key(std::mt19937& rng, int o, int n);
// Upper triangular, with every recurrence row of every polynomial continued
// by the connection polynomial past the seed columns.
keyfiles::LrsKey random_lrs_key(std::mt19937& rng, int o, int n);
// Upper triangular, with both cyclic blocks.
mq::PolynomialSet<int> random_rbcyclic_key(std::mt19937& rng, int v1, int o1, int o2);

// Rewrites the entries that the structure determines from the others: the
// generated columns of the recurrence rows, or the moved block entries.
void impose_lrs_structure(mq::PolynomialSet<int>& key, const std::vector<int>& connection);
void impose_cyclic_blocks(mq::PolynomialSet<int>& key, int v1, int o1);

// A private key of o oil and v vinegar variables with random entries.
keyfiles::PrivateKey random_private_key(std::mt19937& rng, int o, int v);

}  // namespace mqkit::sigtools
