#pragma once
// Constant-time solution of a square linear system over GF(256) or GF(16): the same
// operations run whatever the entries, and singularity is detected exactly
// (every pivot checked), so a rank-deficient system is never "solved".

#include <cstddef>
#include <cstdint>

#include "sign/ct_gf256.hpp"

namespace mqkit::sign::ct {

// rows: `size` rows of `row_bytes` bytes (a multiple of 16, above size), row k
// the coefficients of the unknowns 0 .. size-1 then the right-hand side at
// byte `size`; overwritten. Writes the solution to solution[0 .. size).
// Returns all ones when the system is singular (the solution then means
// nothing), else 0. Over GF(16) (field 16) the kernels are the GF(16) ones
// and every entry a value 0..15.
std::uint64_t solve(const Kernels& kernels, std::uint8_t* rows, int size, std::size_t row_bytes,
                    std::uint8_t* solution, int field = 256);

}  // namespace mqkit::sign::ct
