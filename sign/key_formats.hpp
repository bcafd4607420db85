#pragma once
// The signer's keys and signatures in the file formats of keyfiles/: which
// format each structure is written in, and the readers that give the
// signer's types back (strict: exactly what the writers write). The formats
// themselves are keyfiles/formats.hpp's; writing files safely is
// key_files.hpp's. Results are keyfiles::Checked: the value, or the problem
// naming the file (without the program's name).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "keyfiles/checked.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {

using keyfiles::Checked;
using keyfiles::Outcome;

// Largest files the readers open. The largest keys (255 variables) take about
// 13 MB (private) and 67 MB (public, whole matrices) as mqkeygen writes them;
// the bounds leave room for wider spacing and keep a file of anything else,
// such as millions of line breaks, from being read at all.
inline constexpr long long kMaxPrivateKeyBytes = 32LL << 20;
inline constexpr long long kMaxPublicKeyBytes = 192LL << 20;
inline constexpr long long kMaxSignatureBytes = 1LL << 20;

// The private key: UOV's file or Rainbow's. The public key in the format its
// verifier reads: the UOV row file (UOV plain and cyclic, Rainbow plain), the
// LRS file, the Rainbow cyclic file, the seeded key file.
void write_private_key(std::ostream& file, const PrivateKey& key);
void write_public_key(std::ostream& file, const PublicKey& key);
// The signature and hash value file.
void write_signature(std::ostream& file, const std::vector<std::uint8_t>& hash,
                     const std::vector<std::uint8_t>& signature);

// A private key file of either scheme, its central map and T checked.
Checked<PrivateKey> read_private_key_file(const std::string& path);

// A public key in any of the formats mqkeygen writes (told apart by
// keyfiles::recognise); params holds the sizes and structure the format tells.
Checked<PublicKey> read_public_key_file(const std::string& path);

// The signature (n values) of a signature and hash value file whose hash
// list holds m values; the hash values themselves are not returned.
Checked<std::vector<std::uint8_t>> read_signature_file(const std::string& path, int m, int n);

}  // namespace mqkit::sign
