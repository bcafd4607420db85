// libFuzzer target: the compact public key reader. Each input is read as it
// is and again with its last 32 bytes replaced by the digest of the rest, so
// that the checks after the digest's are reached too. A key that is read has
// the header's sizes, nothing below the diagonal, and written again gives the
// bytes read (its structure's entries follow from the stored ones); the same
// bytes as a file read through mqverify's reader give the same key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/root_path.hpp"
#include "fuzz/fuzz_support.hpp"
#include "keyfiles/compact_key.hpp"
#include "sign/compact_keys.hpp"
#include "sign/key_formats.hpp"

using namespace mqkit::sign;

namespace {

void check(const std::string& bytes) {
    const Checked<PublicKey> read = parse_compact_public_key(bytes);
    if (!read) {
        if (read.problem().empty()) __builtin_trap();
        return;
    }
    const PublicKey& key = *read;
    const int n = key.p.n, m = key.p.count;
    if (n != key.params.n() || m != key.params.m() || n <= 0 || m <= 0) __builtin_trap();
    for (int k = 0; k < m; ++k)
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < r; ++c)
                if (key.p.at(k, r, c) != 0) __builtin_trap();
    if (compact_public_key(key) != bytes) __builtin_trap();
    mqkit::fuzz::place_file("/public_key.mqk", bytes);
    const Checked<PublicKey> file = read_public_key_file(mqkit::root_path("/public_key.mqk"));
    if (!file || file->p.entries != key.p.entries || file->connection != key.connection) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    constexpr std::size_t digest = mqkit::keyfiles::kCompactDigestBytes;
    if (size < digest) return 0;
    if (!mqkit::mq::shake256_of(data, size - digest, reinterpret_cast<std::uint8_t*>(bytes.data()) + size - digest,
                                digest))
        return 0;
    check(bytes);
    return 0;
}
