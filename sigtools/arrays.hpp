#pragma once
// Cleared arrays of row pointers as the modules share them, and the limits
// within which counts read from a file may size them.

#include <string>

namespace mqkit::sigtools {

// Largest count (variables, polynomials) and largest number of entries of one
// key that a file may ask for; anything beyond is refused before allocating.
inline constexpr long long kMaxCount = 1 << 16;
inline constexpr long long kMaxEntries = 1LL << 26;

// True when 0 <= count <= kMaxCount.
bool count_usable(long long count);

// rows x columns cleared entries in one block behind rows row pointers.
// Preconditions: rows >= 0, columns >= 0.
int** new_matrix(int rows, int columns);
void delete_matrix(int** matrix, int rows);

// count such matrices.
int*** new_matrices(int count, int rows, int columns);
void delete_matrices(int*** matrices, int count, int rows);

// "" when every value lies in 0 to 255, else a sentence naming the first that
// does not, e.g. "hashvalue[3] = 300 is outside 0 to 255".
std::string out_of_range(const std::string& name, const int* values, long long count);

}  // namespace mqkit::sigtools
