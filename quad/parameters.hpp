#pragma once
// The process-wide size parameters `n` and `D`, the limits that the driver
// checks before a run, and the fixed paths of the result files.
//
// `n` and `D` would belong to the module `basic`; they live in this module of
// quad/ instead because the signature tools' driver programs define a global
// `n` of their own and link field/basic.

#include <cstdint>
#include <string>

#include "common/memory_budget.hpp"

// Number of state bits, variables, polynomials per system, and bits per
// keystream block: the n of process_context (context.hpp). Zero until the
// driver sets it.
extern int& n;
// Number of monomials of a quadratic polynomial in n variables over GF(2), the
// constant included: D = n(n+1)/2 + 1. Set by the driver before the set-up;
// the cipher's functions derive it from n themselves.
extern int D;

namespace mqkit::quad {

// n(n+1)/2 + 1 computed in 64 bits (no overflow for any int n >= 0).
std::int64_t monomial_count(std::int64_t n_value);

// Bytes that M4RI takes for a rows x cols matrix: the words of the rows
// (a row of w words is stored in w or w + 1 words) and the row pointers.
std::uint64_t matrix_bytes(std::int64_t rows, std::int64_t cols);

// Peak memory of a run that holds everything at once: the four D x n systems,
// the monomial vector, and six vectors of n*L bits (message, ciphertext, the
// two keystreams, the decrypted message, and the copy that one append to a
// keystream makes while the old keystream still exists).
std::uint64_t systems_bytes(std::int64_t n_value);
std::uint64_t run_bytes(std::int64_t n_value, std::int64_t L_value);

// Checks of the driver's input. Each returns an empty string when the value is
// acceptable and otherwise a message (one line, no trailing line break) that
// says what is wrong; a run larger than `budget` is refused with its words.
std::string check_n(std::int64_t n_value, const MemoryBudget& budget);
std::string check_L(std::int64_t n_value, std::int64_t L_value, const MemoryBudget& budget);

// The fixed paths below the root (mqkit::root_path).
std::string quad_directory();         // <root>/quad
std::string output_directory();       // <root>/quad/quad_output
std::string result_directory();       // <root>/quad/quad_output/quad_GF2
std::string encryption_file_path();   // <root>/quad/quad_output/quad_GF2/encryption.txt
std::string decryption_file_path();   // <root>/quad/quad_output/quad_GF2/decryption.txt

// Creates the three directories above (mode 0777 less the umask; existing
// ones are kept) and makes sure a file can be created in the last one by
// creating and removing a probe file there. Empty when all went well, else a
// message (one line, no line break) naming the path and the system's reason.
std::string prepare_result_directories();

// What would keep prepare_result_directories from working below `root`, as
// far as can be seen without making anything: the nearest of the result
// directory and its parents up to `root` that exists is not a directory, or
// cannot take entries, or none exists. A message as above, or "".
std::string result_directories_obstacle(const std::string& root);

}  // namespace mqkit::quad
