#pragma once
// Cleared arrays of row pointers as the modules share them. How large they may
// be is decided by limits.hpp before anything is allocated.

namespace mqkit::sigtools {

// rows x columns cleared entries in one block behind rows row pointers.
// Preconditions: rows >= 0, columns >= 0.
int** new_matrix(int rows, int columns);
void delete_matrix(int** matrix, int rows);

// count such matrices.
int*** new_matrices(int count, int rows, int columns);
void delete_matrices(int*** matrices, int count, int rows);

}  // namespace mqkit::sigtools
