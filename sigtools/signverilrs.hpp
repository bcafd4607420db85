#pragma once
// UOV verification for public keys whose recurrence rows follow a linear
// recurring sequence: the sums over those rows in the later columns come from
// the recurrence instead of the key.

#include <fstream>

// Defined and filled by the driver program.
extern int n;
extern int oilvariables;       // o: polynomials, and the order of the recurrence
extern int*** matrix_PK;       // o matrices of n+1 rows of n+1, upper triangular
extern int* message;           // n
extern int* hashvalue;         // o
extern int* conn_poly_array;   // o: g0 .. g(o-1)

// Defined here.
extern int* message_vector;    // n+1: message, then 1
extern int* hash_verify;       // o
extern int result;
extern std::ofstream myfile_sv;

void signverification_LRS();
int* lfsrgenerator(int* start, int L, int N);
void print_signatureverification(int flag);
