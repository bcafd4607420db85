#pragma once
// The files of mqkeygen and mqsign, in the formats of keyfiles/formats.hpp:
// the public key in the format its verifier reads, the private key (UOV or
// Rainbow), the signature and hash file. This part makes them safe to write
// (temporary names, owner-only private keys) and checks what is read.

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
