#pragma once
// Writing the files of mqkeygen and mqsign safely: staged under a hidden
// name created O_EXCL, written through its descriptor, synced and renamed
// into place. What they hold, and reading them back, is key_formats.hpp's.
// Problems come back as text without the program's name; they name final
// files, never temporary ones.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sign/key_formats.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {

inline constexpr const char* kPrivateKeyFile = "private_key.txt";
inline constexpr const char* kPublicKeyFile = "public_key.txt";
inline constexpr const char* kSignatureFile = "signature_and_hash.txt";

// The standard UOV's binary files (uov/), written by mqkeygen --variant and
// mqsign with such a key: the bytes the standard gives them, nothing else.
inline constexpr const char* kStandardPublicKeyFile = "public_key.bin";
inline constexpr const char* kStandardSecretKeyFile = "secret_key.bin";
inline constexpr const char* kStandardSignatureFile = "signature.bin";

// The files of one kind of key pair and its signature.
struct PairNames {
    const char* secret;
    const char* public_key;
    const char* signature;
};
inline constexpr PairNames kToolkitPair{kPrivateKeyFile, kPublicKeyFile, kSignatureFile};
inline constexpr PairNames kStandardPair{kStandardSecretKeyFile, kStandardPublicKeyFile, kStandardSignatureFile};

// Writes DIR/private_key.txt (owner-only) and DIR/public_key.txt. DIR and
// its parents, when made here, are owner-only whatever the umask; an
// existing DIR that others may write into is told in `notes`. Each file is
// created under a fresh temporary name with O_EXCL, written through that
// descriptor, synced and renamed into place; a temporary file replaced
// meanwhile is refused. With `replace` an existing pair is replaced as a
// unit (see tidy_key_folder), unless a file of it is read-only; without, an
// existing key pair (either file) is kept and refused. Interrupting signals wait until the files are placed or
// removed, and a file size limit is a failure, not a signal. Refused with the
// reason; nothing of the new pair is left then.
Outcome write_key_files(const std::string& dir, const KeyPair& pair, bool replace,
                        std::vector<std::string>* notes = nullptr);

// What a run stopped midway (SIGKILL, power loss) left in DIR, put right:
// hidden partial files of dead processes are removed, and a
// pair such a run was replacing is restored from the old files it had set
// aside. One note for each thing done. write_key_files and
// write_signature_file call it first.
std::vector<std::string> tidy_key_folder(const std::string& dir);

// "" when DIR/NAME may be written: nothing is there, or with `replace`
// anything but a read-only regular file; else the refusal ("DIR/NAME already
// exists; not replaced without --force", "DIR/NAME is read-only; it is kept
// as it is ..."). The writers below check it again as they write.
std::string file_kept(const std::string& dir, const char* name, bool replace);

// file_kept of the pair's secret key, else of its public key.
std::string key_pair_kept(const std::string& dir, const PairNames& names, bool replace);

// Writes DIR/signature_and_hash.txt the same way. An existing one is kept
// and refused ("... already exists; not replaced without --force") unless
// `replace`; then it is replaced keeping its permissions, but a read-only
// one is kept and refused all the same.
Outcome write_signature_file(const std::string& dir, const std::vector<std::uint8_t>& hash,
                             const std::vector<std::uint8_t>& signature, bool replace,
                             std::vector<std::string>* notes = nullptr);

// Writes DIR/secret_key.bin (owner-only) and DIR/public_key.bin, the
// standard UOV's bytes, as write_key_files writes its pair (and replaces one).
Outcome write_standard_key_files(const std::string& dir, std::span<const std::uint8_t> public_key,
                                 std::span<const std::uint8_t> secret_key, bool replace,
                                 std::vector<std::string>* notes = nullptr);

// Writes DIR/signature.bin (s || salt) as write_signature_file writes its file.
Outcome write_standard_signature_file(const std::string& dir, std::span<const std::uint8_t> signature, bool replace,
                                      std::vector<std::string>* notes = nullptr);

// Writes DIR/public_key.mqk, the compact public key (sign/compact_keys.hpp),
// staged and placed as the pair's files are: over an existing one when
// `replace` (unless it is read-only), else refused when one is there.
Outcome write_compact_key_file(const std::string& dir, const PublicKey& key, bool replace);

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
