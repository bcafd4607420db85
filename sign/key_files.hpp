#pragma once
// The files of mqkeygen and mqsign. Public keys, UOV private keys and
// signatures are written by the signature tools' format writers; the Rainbow
// private key has a format of its own under the same line rules:
//
//   rainbow           key line that tells it from a UOV private key ("o")
//   v1, o1, o2        each a key line and a value line
//   MF                m lines: polynomial k's quadratic coefficients x_i*x_j, row
//                     by row (i, then j from i): layer 1 (k < o1) i < v1, j < v2;
//                     layer 2 i < v2, j < n
//   linear            m lines of n values: x_0 .. x_(n-1) (layer 1: 0 from v2 on)
//   e                 one line of m constants
//   t                 n lines of n values: the matrix t of T(s) = t*s + c
//   c                 one line of n values
//
// The UOV private key file: "o", "v", "MF" (o lines: x_i*x_j for i < v, j from
// i to n-1), "c" (o lines: the vinegar linear terms), "d" (o lines: the oil
// linear terms), "e" (the constants), "t" (n lines), "v" (the vector c).

#include <ostream>
#include <string>

#include "sign/scheme.hpp"

namespace mqkit::sign {

inline constexpr const char* kPrivateKeyFile = "private_key.txt";
inline constexpr const char* kPublicKeyFile = "public_key.txt";
inline constexpr const char* kSignatureFile = "signature_and_hash.txt";

// Writes DIR/private_key.txt (owner-only, created so) and DIR/public_key.txt,
// each under a temporary name first and then renamed, so that a failure
// leaves no complete-looking file. False with a message on `err`.
bool write_key_files(const std::string& dir, const KeyPair& pair, std::ostream& err);

// Reads a private key file of either scheme; "" in `problem` when usable.
PrivateKey read_private_key_file(const std::string& path, std::string& problem);

// Writes DIR/signature_and_hash.txt (temporary name, then renamed).
bool write_signature_file(const std::string& dir, const std::vector<std::uint8_t>& hash,
                          const std::vector<std::uint8_t>& signature, std::ostream& err);

}  // namespace mqkit::sign
