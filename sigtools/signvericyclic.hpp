#pragma once
// Rainbow verification for public keys with the two cyclic blocks: partial
// column sums are carried from one polynomial to the next instead of being
// read and multiplied again. Stops at the first value that differs.

#include <fstream>

// Parameters defined by the driver program, set by the public key loader.
extern int n;
extern int m;
extern int o1;
extern int v1;
extern int v2;
// Filled by the public key loader.
extern int*** matrix_PK;  // m matrices of n+1 rows of n+1, upper triangular
extern int* signature;    // n
extern int* hashvalue;    // m

// Defined here.
extern int* hash_verify;  // m; 0 past the first mismatch
extern int result;
extern std::ofstream myfile_sv;

void signverificationcyclic();
void print_signatureverification(int flag);
