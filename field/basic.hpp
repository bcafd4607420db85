#pragma once
// The module `basic`: GF(256) scalar arithmetic over the constant product table,
// the inverse table and random field elements. Elements are ints 0..255.

#include "field/gf256_rule.hpp"

// 256 x 256 products, entry a*256 + b = a*b. Constant-initialised data: it is in
// the executable's read-only image, nothing computes it at start-up. The
// benchmark's `lookup` is another name for this same array.
extern const mqkit::gf256::ProductTable multiarray;

int addTable(int a, int b);   // a + b (exclusive or)
int mulTable(int a, int b);   // a * b; a, b in 0..255, unchecked
int* divisionlookuparray();   // fills and returns the process-wide inverse table
int divideTable(int a, int b, int* table);  // a / b via table; b = 0 gives 0
int singlerandomvaluegenerator();           // rand() % 256
void randvectorgenerator(int length, int* array);
void randvalformatrix(int rows, int columns, int** matrix);
