#pragma once
// The message hash as the message streams: SHAKE256 fed in pieces, so that a
// message of any length is hashed in bounded memory. The same bytes as
// message_hash (sign/scheme.hpp) on the whole message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mqkit::sign {

class StreamingHash {
public:
    StreamingHash();
    ~StreamingHash();
    StreamingHash(const StreamingHash&) = delete;
    StreamingHash& operator=(const StreamingHash&) = delete;

    // False when the hash could not take the bytes (the library failed).
    bool add(const std::uint8_t* bytes, std::size_t size);
    // The first m bytes of output; empty when the library failed. Once only.
    std::vector<std::uint8_t> finish(int m);
    // The first `size` bytes of output into `out` (a secret's caller buffer);
    // false when the library failed. Once only.
    bool finish(std::uint8_t* out, std::size_t size);

private:
    struct Context;
    Context* context_;
    bool ok_;
};

// The hash values (m bytes; over GF(16) m nibbles, as message_hash takes
// them) of the message file at `path`, read in pieces.
// Only a regular file is taken: a directory, a device such as /dev/zero or a
// pipe is refused, since a signature is of a file that can be read again to
// verify it, and a device may never end. A file whose size changes while it
// is read is refused too. Empty, with the reason in `problem`, when refused.
std::vector<std::uint8_t> message_file_hash(const std::string& path, int m, std::string& problem, int field = 256);

}  // namespace mqkit::sign
