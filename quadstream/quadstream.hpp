#pragma once
// quadstream: QUAD's keystream from a key file, an IV and a seed file, as
// bytes on standard output or XORed into standard input. A research cipher,
// not for protecting data.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/program.hpp"

namespace mqkit {

int run_quadstream(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);

namespace quadstream {

// The four systems' bytes: SHAKE256 of `seed`, 4 * D * ceil(n/8) bytes (P, Q,
// S0, S1, each row by row in monomial order, ceil(n/8) bytes a row).
std::vector<std::uint8_t> expand_seed(const std::vector<std::uint8_t>& seed, int n);

}  // namespace quadstream

}  // namespace mqkit
