#pragma once
// The programs' side for the standard UOV's binary files (uov/):
// mqkeygen --variant writes DIR/secret_key.bin and DIR/public_key.bin,
// mqsign with such a secret key DIR/signature.bin (s || salt), checked with
// the public key (public_key.bin beside the secret key by default), mqverify
// checks it. The entries of programs.cpp call these once they have parsed
// their command lines.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "common/program.hpp"
#include "sign/random.hpp"

namespace mqkit::sign {

// Whether the command line names a standard variant (--variant).
bool names_standard_variant(const Arguments& args);

// Whether the file at `path` is one of the standard's binary keys (secret or
// public): none of the toolkit's text formats, and a size a variant gives
// that kind, or a zero byte among the first 4 KiB of a file no larger than
// the largest such key (a binary key of a wrong size is then told by its size). The text formats are recognised first, so
// a text key is never taken for a binary one.
bool standard_file(const std::string& path, bool secret);

int standard_keygen(const std::string& variant, const std::string& dir, std::optional<std::uint64_t> seed,
                    bool force, std::ostream& out, std::ostream& err);
int standard_sign(const std::string& key_path, const std::optional<std::string>& variant,
                  const std::string& message_path, const std::string& dir, std::string public_path, bool force,
                  RandomSource& random, std::ostream& out, std::ostream& err);
int standard_verify(const std::string& key_path, const std::optional<std::string>& variant,
                    const std::string& message_path, const std::string& signature_path, std::ostream& out,
                    std::ostream& err);

}  // namespace mqkit::sign
