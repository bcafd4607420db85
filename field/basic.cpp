/*
 * Scalar GF(256) arithmetic read from one product table, which is also searched for pairs with
 * product 1 to fill the inverses that division multiplies by.
 */
#include "field/basic.hpp"

#include <cstdlib>

extern constexpr mqkit::gf256::ProductTable multiarray = mqkit::gf256::make_product_table();

int addTable(int a, int b) { return a ^ b; }

int mulTable(int a, int b) { return multiarray[(a << 8) + b]; }

int* divisionlookuparray() {
    // Shared by all callers and refilled with the same values on each call; never free it.
    static int divisionArray[256];
    // Visits every pair on purpose: row 0 never yields 1, so entry 0 stays 0.
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            if (mulTable(i, j) == 1) divisionArray[i] = j;
    return divisionArray;
}

// For 6 / 2, table[2] is 141 because 2 * 141 = 1, and 6 * 141 gives 3.
int divideTable(int a, int b, int* table) { return mulTable(a, table[b]); }

int singlerandomvaluegenerator() { return std::rand() % 256; }

void randvectorgenerator(int length, int* array) {
    for (int i = 0; i < length; ++i) array[i] = singlerandomvaluegenerator();
}

void randvalformatrix(int rows, int columns, int** matrix) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) matrix[i][j] = singlerandomvaluegenerator();
}
