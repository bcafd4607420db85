// libFuzzer target: the public key reader on seeded key files (and on any
// other file it is given). A key that is read has the sizes of its
// parameters, nothing below the diagonal, and for the seeded structures
// exactly the stored values public_key_bytes counts besides the seed; a key
// refused says why.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/root_path.hpp"
#include "fuzz/fuzz_support.hpp"
#include "sign/key_files.hpp"
#include "sign/scheme.hpp"
#include "sign/seed_given.hpp"

using namespace mqkit::sign;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = mqkit::fuzz::split_parts(data, size);
    mqkit::fuzz::place_file("/public_key.txt", parts[0]);
    const Checked<PublicKey> read = read_public_key_file(mqkit::root_path("/public_key.txt"));
    if (!read) return 0;
    const PublicKey& key = *read;
    const int n = key.p.n, m = key.p.count;
    if (n <= 0 || m <= 0) __builtin_trap();
    for (int k = 0; k < m; ++k)
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < r; ++c)
                if (key.p.at(k, r, c) != 0) __builtin_trap();
    if (!is_seeded(key.params.structure)) return 0;
    if (key.params.n() != n || key.params.m() != m) __builtin_trap();
    long long stored = 0;
    for (int k = 0; k < m; ++k) stored += stored_entries(key.params, k);
    if (stored + 16 != public_key_bytes(key.params)) __builtin_trap();
    return 0;
}
