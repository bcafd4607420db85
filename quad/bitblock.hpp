#pragma once
// The bit block of the result files and the handling of the two
// result file streams.

#include <m4ri/m4ri.h>

#include <fstream>
#include <ostream>
#include <string>

namespace mqkit::quad {

// Writes the N = vector->ncols bits of row 0 of `vector` as a bit block:
// groups of four separated by one blank, after every 120th bit a blank,
// a line break and a blank; nothing after the last bit. N = 0 writes nothing.
void print_bit_block(std::ostream& out, const mzd_t* vector);

// The same block as a string.
std::string bit_block(const mzd_t* vector);

// Attaches `file` to `path` for output with truncation. A stream that is still
// attached to a file (an earlier run in the same process) is closed first.
void attach_result_file(std::ofstream& file, const std::string& path);

}  // namespace mqkit::quad
