#pragma once
// Public key loader: the Rainbow public key file with its partially cyclic
// key, then the signature and hash file.

#include <ostream>

#include "sigtools/line_rules.hpp"

// Defined by the driver program; assigned by the loader from the file.
extern int o1;
extern int o2;
extern int v1;
extern int v2;
extern int m;
extern int n;

// Defined here.
extern int*** matrix_PK;  // m matrices of n+1 rows of n+1
extern int* hashvalue;    // m
extern int* signature;    // n

void load_key_sign_hash();
void initialize(int m, int n);

namespace mqkit::sigtools {
void load_key_sign_hash_to(std::ostream& out);
// Frees the arrays of the last load, as if no key had been loaded.
void release_public_key();
const LoadStatus& public_key_status();
}  // namespace mqkit::sigtools
