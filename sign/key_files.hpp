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

// Writes DIR/private_key.txt (owner-only) and DIR/public_key.txt. DIR and
// its parents, when made here, are owner-only whatever the umask; an
// existing DIR that others may write into is told in `notes`. Each file is
// created under a fresh temporary name with O_EXCL, written through that
// descriptor, synced and renamed into place; a temporary file replaced
// meanwhile is refused. With `replace` an existing pair is replaced as a
// unit (see tidy_key_folder); without, an existing key pair (either file) is
// kept and refused. Interrupting signals wait until the files are placed or
// removed, and a file size limit is a failure, not a signal. False with the
// reason in `problem`; nothing of the new pair is left then.
bool write_key_files(const std::string& dir, const KeyPair& pair, bool replace, std::string& problem,
                     std::vector<std::string>* notes = nullptr);

// What a run stopped midway (SIGKILL, power loss) left in DIR, put right:
// hidden partial files of processes that no longer run are removed, and a
// pair such a run was replacing is restored from the old files it had set
// aside. One note for each thing done. write_key_files and
// write_signature_file call it first.
std::vector<std::string> tidy_key_folder(const std::string& dir);

// "" when DIR holds neither file of a key pair, else the first one's
// refusal ("DIR/private_key.txt already exists; ...").
std::string key_pair_present(const std::string& dir);

// Writes DIR/signature_and_hash.txt the same way (replacing an old one).
bool write_signature_file(const std::string& dir, const std::vector<std::uint8_t>& hash,
                          const std::vector<std::uint8_t>& signature, std::string& problem,
                          std::vector<std::string>* notes = nullptr);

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
// Called at each step of placing a key pair: 0 both files written under
// their temporary names; replacing, 1 and 2 the old public and private key
// set aside, 3 and 4 the new private and public key placed, 5 the old
// private key removed. For tests that stop the process there.
void set_step_hook(void (*hook)(int step));
}  // namespace hooks

}  // namespace mqkit::sign
