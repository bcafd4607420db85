#pragma once
// The compact public key: a binary file of the toolkit's own that holds only
// what a key's structure does not determine (the bytes public_key_bytes
// counts), for every structure the signer makes. All numbers little-endian:
//
//   magic      "mqkit compact public key 1\n" (27 bytes)
//   scheme     8 bytes: its word ("uov", "rainbow"), padded with zero bytes
//   structure  16 bytes: its word ("plain", "cyclic", "lrs-recurrence",
//              "seeded", "cyclic-seeded"), padded with zero bytes
//   expander   16 bytes: the seeded structures' expander ("aes128ctr",
//              "shake256"), padded; all zero for the others
//   field      2 bytes: the field's order, 256 or 16 (an element a byte)
//   v1, o1, o2 2 bytes each (UOV: v, o and 0)
//   body size  8 bytes: the number of body bytes
//   body       the structure's stored bytes (see sign/compact_keys.hpp)
//   digest     32 bytes: SHAKE256 of everything before it
//
// The reader takes exactly this: anything else (another magic, unknown
// words, sizes the signer does not take, a body size that is not the
// structure's, a file of another length, a digest that does not match) is
// refused with what was expected.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "keyfiles/checked.hpp"
#include "mq/forms.hpp"
#include "mq/seed_expander.hpp"
#include "mq/shape.hpp"

namespace mqkit::keyfiles {

inline constexpr std::string_view kCompactMagic = "mqkit compact public key 1\n";
inline constexpr std::size_t kCompactSchemeBytes = 8;
inline constexpr std::size_t kCompactWordBytes = 16;
// Magic, words, the field, three sizes and the body size.
inline constexpr std::size_t kCompactHeaderBytes =
    kCompactMagic.size() + kCompactSchemeBytes + 2 * kCompactWordBytes + 2 + 3 * 2 + 8;
inline constexpr std::size_t kCompactDigestBytes = 32;

struct CompactHead {
    mq::Scheme scheme = mq::Scheme::uov;
    mq::Structure structure = mq::Structure::plain;
    mq::Expander expander = mq::Expander::aes128ctr;  // the seeded structures' only
    int field = 256;
    int v1 = 0, o1 = 0, o2 = 0;
};

struct CompactPublicKey {
    CompactHead head;
    std::vector<std::uint8_t> body;
};

// The whole file; empty when SHAKE256 could not be had.
std::string compact_public_key_bytes(const CompactPublicKey& key);

// `layout` is given the head and gives the number of body bytes of a key of
// it, or why keys of it cannot be held; asked before the body is taken.
using CompactLayout = std::function<Checked<long long>(const CompactHead& head)>;
Checked<CompactPublicKey> parse_compact_public_key(std::string_view file, const CompactLayout& layout);

// The file at `path` (at most `limit` bytes), parsed as above.
Checked<CompactPublicKey> read_compact_public_key(const std::string& path, long long limit, const CompactLayout& layout);

}  // namespace mqkit::keyfiles
