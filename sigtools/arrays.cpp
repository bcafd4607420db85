/*
 * Allocates zeroed int matrices as row pointers into one contiguous block, and frees them again.
 */
#include "sigtools/arrays.hpp"

#include <cstddef>

namespace mqkit::sigtools {

int** new_matrix(int rows, int columns) {
    int** matrix = new int*[rows];
    if (rows > 0) {
        // The cast keeps the product out of int, where it could overflow.
        int* block = new int[static_cast<std::size_t>(rows) * columns]();
        for (int r = 0; r < rows; ++r) matrix[r] = block + static_cast<std::size_t>(r) * columns;
    }
    return matrix;
}

void delete_matrix(int** matrix, int rows) {
    if (matrix == nullptr) return;
    // Row 0 is the start of the block; with no rows there is no block and no matrix[0] to read.
    if (rows > 0) delete[] matrix[0];
    delete[] matrix;
}

int*** new_matrices(int count, int rows, int columns) {
    int*** matrices = new int**[count];
    for (int k = 0; k < count; ++k) matrices[k] = new_matrix(rows, columns);
    return matrices;
}

void delete_matrices(int*** matrices, int count, int rows) {
    if (matrices == nullptr) return;
    for (int k = 0; k < count; ++k) delete_matrix(matrices[k], rows);
    delete[] matrices;
}

}  // namespace mqkit::sigtools
