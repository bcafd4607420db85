#include "sigtools/loadkeysignhash.hpp"

#include <iostream>

#include "sigtools/arrays.hpp"
#include "sigtools/paths.hpp"
#include "common/root_path.hpp"

int*** matrix_PK = nullptr;
int* hashvalue = nullptr;
int* signature = nullptr;

namespace mqkit::sigtools {
namespace {

LoadStatus status;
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

bool counts_usable(long long mm, long long nn) {
    return count_usable(mm) && count_usable(nn) && mm * (nn + 1) * (nn + 1) + mm + nn <= kMaxEntries;
}

// initialize's work; false (and nothing held) when m and n cannot size arrays.
bool allocate_public_key(int mm, int nn) {
    release_public_key();
    if (!counts_usable(mm, nn)) return false;
    matrix_PK = new_matrices(mm, nn + 1, nn + 1);
    hashvalue = new int[mm]();
    signature = new int[nn]();
    held_m = mm;
    held_n = nn;
    return true;
}

// Returns whether the public key arrays now match m and n.
bool read_public_key_file(std::ostream& out) {
    KeyFile file(root_path(paths::kRainbowPublicKey), out, status);
    if (!file.is_open()) {
        out << "Unable to open Public Key file";
        ++status.files_missing;
        return matrix_PK != nullptr;  // an earlier load still stands
    }
    o1 = file.read_parameter("o1", "Error Number of Oil Variables(o1) not present\n");
    o2 = file.read_parameter("o2", "Error Number of Oil Variables(o2) not present\n");
    v1 = file.read_parameter("v1", "Error Number of Vinegar Variables(v1) not present\n");
    v2 = file.read_parameter("v2", "Error Number of Vinegar Variables(v2) not present\n");
    m = file.read_parameter("m", "Error Number of Oil Variables(o1+o2) not present\n");
    n = file.read_parameter("n", "Error value of n not present\n");
    if (!allocate_public_key(m, n)) {
        status.counts_rejected = true;
        out << "Parameters m = " << m << " and n = " << n
            << " cannot be used: no public key is loaded\n";
        return false;
    }
    if (file.read_key("pk", "Matrix PK not present\n"))
        for (int i = 0; i < m; ++i)
            for (int r = 0; r <= n; ++r) file.read_list(matrix_PK[i][r], n + 1);
    return true;
}

}  // namespace

void load_key_sign_hash_to(std::ostream& out) {
    status = LoadStatus{};
    const bool key_held = read_public_key_file(out);
    KeyFile file(root_path(paths::kRainbowSignatureAndHash), out, status);
    if (!file.is_open()) {
        out << "Unable to open file";
        ++status.files_missing;
        return;
    }
    // Without a public key there is nowhere to store the values: the file is
    // still checked, and the user is told that nothing was kept.
    if (file.read_key("Hashvalue", "Hash Values not present\n")) {
        if (key_held) file.read_list(hashvalue, m);
        else file.discard_line();
    }
    if (file.read_key("Signature", "Signature not present\n")) {
        if (key_held) file.read_list(signature, n);
        else file.discard_line();
    }
    if (!key_held) {
        status.values_not_stored = true;
        out << (status.files_missing > 0 ? "\n" : "")
            << "No public key is loaded: the hash values and the signature are not stored\n";
    }
}

const LoadStatus& public_key_status() { return status; }

}  // namespace mqkit::sigtools

void load_key_sign_hash() { mqkit::sigtools::load_key_sign_hash_to(std::cout); }

void initialize(int m, int n) { mqkit::sigtools::allocate_public_key(m, n); }
