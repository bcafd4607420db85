// Writes valid example inputs for every signature tool under the root:
// keys with the structure each verification relies on, a random signature
// and the true hash values.
// Usage: make_sigtools_examples [SEED]

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "sigtools/key_files.hpp"
#include "sigtools/paths.hpp"
#include "common/root_path.hpp"

namespace {

using namespace mqkit::sigtools;

// Sizes of the examples.
constexpr int kRainbowV1 = 10, kRainbowO1 = 8, kRainbowO2 = 8;
constexpr int kUovO = 8, kUovN = 24;
constexpr int kLrsO = 8, kLrsN = 24;
constexpr int kPrivateO = 4, kPrivateV = 8;

bool written = true;

void note(const std::string& path, bool ok) {
    written = written && ok;
    if (ok) std::cout << "wrote " << path << "\n";
}

SignatureAndHash true_values(const MatrixKey& key, std::mt19937& rng) {
    SignatureAndHash values{{}, random_elements(rng, key.n)};
    for (int k = 0; k < key.count; ++k) values.hash.push_back(key.value(k, values.signature));
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: make_sigtools_examples [SEED]\n";
        return 2;
    }
    if (argc == 2) seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    std::mt19937 rng(seed);
    std::cout << "seed " << seed << ", root " << mqkit::root_directory() << "\n";

    const MatrixKey rainbow = random_rbcyclic_key(rng, kRainbowV1, kRainbowO1, kRainbowO2);
    std::string path = mqkit::root_path(paths::kRainbowPublicKey);
    note(path, write_rbcyclic_public_key(path, rainbow, kRainbowO1, kRainbowO2, kRainbowV1,
                                         kRainbowV1 + kRainbowO1));
    path = mqkit::root_path(paths::kRainbowSignatureAndHash);
    note(path, write_signature_and_hash(path, true_values(rainbow, rng)));

    const RowKey uov = random_row_key(rng, kUovO, kUovN);
    path = mqkit::root_path(paths::kUovPublicKey);
    note(path, write_uov_public_key(path, uov));
    SignatureAndHash uov_values{{}, random_elements(rng, kUovN)};
    for (int i = 0; i < kUovO; ++i) uov_values.hash.push_back(uov.value(i, uov_values.signature));
    path = mqkit::root_path(paths::kUovSignatureAndHash);
    note(path, write_signature_and_hash(path, uov_values));

    const LrsKey lrs = random_lrs_key(rng, kLrsO, kLrsN);
    path = mqkit::root_path(paths::kLrsPublicKey);
    note(path, write_lrs_public_key(path, lrs));
    path = mqkit::root_path(paths::kLrsSignatureAndHash);
    note(path, write_signature_and_hash(path, true_values(lrs.key, rng)));

    for (const char* below : {paths::kPrivateKeyCyclic, paths::kPrivateKeyLrs, paths::kPrivateKeyUov}) {
        path = mqkit::root_path(below);
        note(path, write_private_key(path, kPrivateO, kPrivateV, rng));
    }
    return written ? 0 : 2;
}
