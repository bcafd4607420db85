#pragma once
// The files of mqkeygen, mqsign and mqverify, in the formats of
// keyfiles/formats.hpp: the public key in the format its verifier reads, the
// private key (UOV or Rainbow), the signature and hash file. This part makes
// them safe to write and checks what is read. Problems come back as text
// without the program's name; they name final files, never temporary ones.

#include <cstdint>
#include <string>
#include <vector>

#include "sign/scheme.hpp"

namespace mqkit::sign {

inline constexpr const char* kPrivateKeyFile = "private_key.txt";
inline constexpr const char* kPublicKeyFile = "public_key.txt";
inline constexpr const char* kSignatureFile = "signature_and_hash.txt";

// Largest files the readers open. The largest keys (255 variables) take about
// 13 MB (private) and 67 MB (public, whole matrices) as mqkeygen writes them;
// the bounds leave room for wider spacing and keep a file of anything else,
// such as millions of line breaks, from being read at all.
inline constexpr long long kMaxPrivateKeyBytes = 32LL << 20;
inline constexpr long long kMaxPublicKeyBytes = 192LL << 20;
inline constexpr long long kMaxSignatureBytes = 1LL << 20;

// Writes DIR/private_key.txt (owner-only) and DIR/public_key.txt. DIR, when
// made here, is owner-only whatever the umask. Each file is created under a
// fresh temporary name with O_EXCL, written through that descriptor, synced
// and renamed into place; a temporary file replaced meanwhile is refused.
// Interrupting signals wait until the files are placed or removed, and a
// file size limit is a failure, not a signal. Without `replace` an existing
// key pair (either file) is kept and refused. False with the reason in
// `problem`; nothing of the pair is left then.
bool write_key_files(const std::string& dir, const KeyPair& pair, bool replace, std::string& problem);

// "" when DIR holds neither file of a key pair, else the first one's
// refusal ("DIR/private_key.txt already exists; ...").
std::string key_pair_present(const std::string& dir);

// Writes DIR/signature_and_hash.txt the same way (replacing an old one).
bool write_signature_file(const std::string& dir, const std::vector<std::uint8_t>& hash,
                          const std::vector<std::uint8_t>& signature, std::string& problem);

// Reads a private key file of either scheme; "" in `problem` when usable.
PrivateKey read_private_key_file(const std::string& path, std::string& problem);

// Reads a public key in any of the formats mqkeygen writes (told apart by
// their key lines); params holds n and m only. "" in `problem` when usable.
PublicKey read_public_key_file(const std::string& path, std::string& problem);

// The signature (n values) of a signature and hash value file whose hash
// list holds m values; the hash values themselves are not returned.
std::vector<std::uint8_t> read_signature_file(const std::string& path, int m, int n, std::string& problem);

namespace hooks {
// Called with the temporary file's path right after it is created, before
// anything is written; for tests that replace the file at that moment.
void set_after_create_hook(void (*hook)(const std::string& temporary_path));
}  // namespace hooks

}  // namespace mqkit::sign
