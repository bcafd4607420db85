#include "sigtools/loadkeysignhash.hpp"

#include <algorithm>
#include <iostream>
#include <optional>

#include "common/root_path.hpp"
#include "sigtools/arrays.hpp"
#include "keyfiles/formats.hpp"
#include "sigtools/paths.hpp"

int*** matrix_PK = nullptr;
int* hashvalue = nullptr;
int* signature = nullptr;

namespace mqkit::sigtools {
namespace {

keyfiles::LoadStatus status;
// Sizes of the arrays now held.
int held_m = 0;
int held_n = 0;

}  // namespace

void release_public_key() {
    delete_matrices(matrix_PK, held_m, held_n + 1);
    delete[] hashvalue;
    delete[] signature;
    matrix_PK = nullptr;
    hashvalue = signature = nullptr;
    held_m = held_n = 0;
}

namespace {

// initialize's work; false (and nothing held) when m and n cannot size arrays.
bool allocate_public_key(int mm, int nn) {
    release_public_key();
    if (!keyfiles::rainbow_counts_usable(mm, nn)) return false;
    matrix_PK = new_matrices(mm, nn + 1, nn + 1);
    hashvalue = new int[mm]();
    signature = new int[nn]();
    held_m = mm;
    held_n = nn;
    return true;
}

// Takes over the public key file's content; whether arrays are now held.
bool hold_public_key(const keyfiles::Loaded<keyfiles::RainbowKey>& loaded) {
    if (loaded.notices.status.files_missing > 0) return matrix_PK != nullptr;  // an earlier load still stands
    const keyfiles::RainbowKey& key = loaded.value;
    o1 = key.o1;
    o2 = key.o2;
    v1 = key.v1;
    v2 = key.v2;
    m = key.m;
    n = key.n;
    if (!allocate_public_key(m, n)) return false;
    for (int k = 0; k < m; ++k)
        for (int r = 0; r <= n; ++r) std::copy_n(key.key.row(k, r), n + 1, matrix_PK[k][r]);
    return true;
}

}  // namespace

void load_key_sign_hash_from(const std::string& key_path, const std::string& values_path,
                             keyfiles::NoticeWriter& notices) {
    const keyfiles::Loaded<keyfiles::RainbowKey> key = keyfiles::read_rainbow_public_key(key_path);
    notices.write(key.notices);
    status = key.notices.status;
    const bool key_held = hold_public_key(key);

    // Without a public key there is nowhere to store the values: the file is
    // still checked, and the user is told that nothing was kept.
    std::optional<keyfiles::ValueCounts> counts;
    if (key_held) counts = keyfiles::ValueCounts{held_m, held_n};
    const keyfiles::Loaded<keyfiles::SignatureAndHash> values =
        keyfiles::read_signature_and_hash(values_path, counts, keyfiles::OpenFailure::kBare);
    notices.write(values.notices);
    status.add(values.notices.status);
    if (values.notices.status.files_missing > 0) return;
    if (key_held) {
        std::copy(values.value.hash.begin(), values.value.hash.end(), hashvalue);
        std::copy(values.value.signature.begin(), values.value.signature.end(), signature);
        return;
    }
    status.values_not_stored = true;
    notices.text(std::string(status.files_missing > 0 ? "\n" : "") +
                 "No public key is loaded: the hash values and the signature are not stored\n");
}

const keyfiles::LoadStatus& public_key_status() { return status; }

}  // namespace mqkit::sigtools

void load_key_sign_hash() {
    mqkit::keyfiles::NoticeWriter notices(std::cout, std::cerr);
    mqkit::sigtools::load_key_sign_hash_from(mqkit::root_path(mqkit::sigtools::paths::kRainbowPublicKey),
                                             mqkit::root_path(mqkit::sigtools::paths::kRainbowSignatureAndHash),
                                             notices);
}

void initialize(int m, int n) { mqkit::sigtools::allocate_public_key(m, n); }
