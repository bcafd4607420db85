#pragma once
// Every file format of the signature tools, read once: private keys, the
// Rainbow cyclic public key, the UOV and LRS public keys of the toolkit's own
// drivers, and the signature and hash file. Each reader returns the typed
// content with the notices met (see line_rules.hpp); the loaders of the
// verification modules and the drivers adapt these.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mq/polynomial_set.hpp"
#include "sigtools/limits.hpp"
#include "sigtools/line_rules.hpp"

namespace mqkit::sigtools {

// o polynomials as coefficient rows over n variables.
struct RowKey {
    int o = 0;
    int n = 0;
    std::vector<int> coefficients;  // o * row_length(n), cleared

    RowKey() = default;
    RowKey(int o_, int n_);
    int* row(int i) { return coefficients.data() + static_cast<std::size_t>(i) * row_length(n); }
    const int* row(int i) const { return coefficients.data() + static_cast<std::size_t>(i) * row_length(n); }
    std::vector<int*> pointers();
};

struct LrsKey {
    mq::PolynomialSet<int> key;                // count = o
    std::vector<int> connection;  // g0 .. g(o-1)
};

struct RainbowKey {
    int o1 = 0, o2 = 0, v1 = 0, v2 = 0, m = 0, n = 0;
    mq::PolynomialSet<int> key;  // m polynomials over n variables; empty when the counts were refused
};

// The arrays of a private key, each row after row.
struct PrivateKey {
    int o = 0, v = 0, n = 0, D = 0;
    std::vector<int> mf;      // o rows of D
    std::vector<int> coeffc;  // o rows of v
    std::vector<int> coeffd;  // o rows of o
    std::vector<int> coeffe;  // o
    std::vector<int> coefft;  // n rows of n
    std::vector<int> coeffv;  // n
};

struct SignatureAndHash {
    std::vector<int> hash;
    std::vector<int> signature;
};

// What a reader found, with the notices of the file. The content is usable
// only when notices.status.usable().
template <class T>
struct Loaded {
    T value;
    Notices notices;
};

// How a file that cannot be opened is told on standard output: the loaders'
// bare "Unable to open file", or the drivers' "Unable to open file PATH\n".
enum class OpenFailure { kBare, kWithPath };

// A private key file. Counts that cannot size the arrays are told and stop
// the reading (status.counts_rejected); o and v keep the values read.
Loaded<PrivateKey> read_private_key(const std::string& path);

// The Rainbow cyclic public key file; refused counts as for private keys.
Loaded<RainbowKey> read_rainbow_public_key(const std::string& path);

// The UOV and LRS public keys of the toolkit's own drivers.
Loaded<RowKey> read_uov_public_key(const std::string& path);
Loaded<LrsKey> read_lrs_public_key(const std::string& path);

// The "Hashvalue" / "Signature" file with hash and signature values each.
// Without counts nothing can hold the values: only the key lines are checked.
struct ValueCounts {
    int hash = 0;
    int signature = 0;
};
Loaded<SignatureAndHash> read_signature_and_hash(const std::string& path, std::optional<ValueCounts> counts,
                                                 OpenFailure open_failure);

// Writers; false, with "Cannot write PATH" on `err`, when the file cannot be
// written. Missing directories are created.
bool write_uov_public_key(const std::string& path, const RowKey& key, std::ostream& err);
bool write_lrs_public_key(const std::string& path, const LrsKey& key, std::ostream& err);
bool write_rbcyclic_public_key(const std::string& path, const RainbowKey& key, std::ostream& err);
bool write_signature_and_hash(const std::string& path, const SignatureAndHash& values, std::ostream& err);
bool write_private_key(const std::string& path, const PrivateKey& key, std::ostream& err);

}  // namespace mqkit::sigtools
