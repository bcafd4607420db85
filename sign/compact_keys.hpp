#pragma once
// The signer's keys in the compact public key file (keyfiles/compact_key.hpp):
// its body is exactly the public_key_bytes(p) bytes the structure stores,
//   the connection polynomial g0 .. g(m-1)   (lrs-recurrence)
//   the 16-byte seed                         (the seeded structures)
//   then polynomial by polynomial, row by row of its upper-triangular
//   (n+1) x (n+1) matrix over the variables and 1 (row r: columns r to n),
//   every entry its structure does not give: the rotated runs of a cyclic
//   key (per layer, from polynomial 1 on), the generated columns of an LRS
//   key, the entries the seed gives (sign/seed_given.hpp).
// The reader rebuilds the rest by the structure's rule, so the key read
// follows its structure by construction. Over GF(16) each element is a byte
// of 0 to 15, as in memory.

#include <ostream>
#include <string>

#include "keyfiles/checked.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {

using keyfiles::Checked;

// DIR/public_key.mqk, which mqkeygen --compact writes beside public_key.txt.
inline constexpr const char* kCompactPublicKeyFile = "public_key.mqk";

// True when polynomial k's entry (r, c), c >= r, follows from other entries
// of the key by its structure's rule (and so is not stored).
bool structure_gives(const Parameters& p, int k, int r, int c);

// The compact file's bytes; empty when SHAKE256 could not be had.
std::string compact_public_key(const PublicKey& key);

// A compact public key file, its sizes and structure those of its header.
// Refusals name what was expected (without the path: the caller adds it).
Checked<PublicKey> read_compact_public_key(const std::string& path, long long limit);
// The same of the file's bytes.
Checked<PublicKey> parse_compact_public_key(std::string_view file);

}  // namespace mqkit::sign
