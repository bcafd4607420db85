#pragma once
// Plain UOV verification: each public polynomial, given as a coefficient row,
// is unpacked into an upper-triangular matrix and evaluated at `message`.

#include <fstream>

// Defined and filled by the driver program.
extern int n;
extern int oilvariables;
extern int** matrix_MPK;  // o rows of (n+1)(n+2)/2: quadratic, linear, constant
extern int* message;      // n
extern int* hashvalue;    // o

// Defined here.
extern int** matrix_sv;   // n+1 rows of n+1, the polynomial at hand
extern int* hash_verify;  // o computed values
extern int result;        // 1 when all o values equal their hash values
extern std::ofstream myfile_sv;

void generate_matrix_pk(int row);
void signverification();
void print_signatureverification(int flag);
