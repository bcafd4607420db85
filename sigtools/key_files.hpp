#pragma once
// Keys held in plain containers, the readers of the verification drivers' own
// files, and writers for every file format of the signature tools.

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "sigtools/line_rules.hpp"

namespace mqkit::sigtools {

// count polynomials as upper-triangular (n+1)x(n+1) matrices.
struct MatrixKey {
    int count = 0;
    int n = 0;
    std::vector<int> entries;  // count * (n+1) * (n+1)

    MatrixKey() = default;
    MatrixKey(int count_, int n_);
    int& at(int k, int r, int c) { return entries[(static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1) + c]; }
    int at(int k, int r, int c) const { return entries[(static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1) + c]; }
    // Row pointers as the modules take them; valid while the key lives.
    struct Pointers {
        std::vector<int*> rows;
        std::vector<int**> matrices;
    };
    Pointers pointers();
    // Value of polynomial k at s by the plain evaluation.
    int value(int k, const std::vector<int>& s) const;
};

// o polynomials as coefficient rows over n variables.
struct RowKey {
    int o = 0;
    int n = 0;
    std::vector<int> coefficients;  // o * row_length(n)

    RowKey() = default;
    RowKey(int o_, int n_);
    int* row(int i);
    std::vector<int*> pointers();
    int value(int i, const std::vector<int>& s) const;
};

struct LrsKey {
    MatrixKey key;                 // count = o
    std::vector<int> connection;   // g0 .. g(o-1)
};

struct SignatureAndHash {
    std::vector<int> hash;
    std::vector<int> signature;
};

// Readers of the drivers' files. Problems are written to `out` and counted in
// `status`; the result is usable only when status.usable().
RowKey read_uov_public_key(const std::string& path, std::ostream& out, LoadStatus& status);
LrsKey read_lrs_public_key(const std::string& path, std::ostream& out, LoadStatus& status);
// The "Hashvalue" / "Signature" file with hash_count and n values.
SignatureAndHash read_signature_and_hash(const std::string& path, int hash_count, int n,
                                         std::ostream& out, LoadStatus& status);

// Writers; false (with a message on standard error) when the file cannot be
// written. Missing directories are created.
bool write_uov_public_key(const std::string& path, const RowKey& key);
bool write_lrs_public_key(const std::string& path, const LrsKey& key);
bool write_rbcyclic_public_key(const std::string& path, const MatrixKey& key, int o1, int o2,
                               int v1, int v2);
bool write_signature_and_hash(const std::string& path, const SignatureAndHash& values);
// A random private key file of o oil and v vinegar variables.
bool write_private_key(const std::string& path, int o, int v, std::mt19937& rng);

// Random keys with the structure each verification relies on.
std::vector<int> random_elements(std::mt19937& rng, int count);
RowKey random_row_key(std::mt19937& rng, int o, int n);
// Upper triangular, with every recurrence row of every polynomial continued
// by the connection polynomial past the seed columns.
LrsKey random_lrs_key(std::mt19937& rng, int o, int n);
// Upper triangular, with both cyclic blocks.
MatrixKey random_rbcyclic_key(std::mt19937& rng, int v1, int o1, int o2);

// Rewrites the entries that the structure determines from the others: the
// generated columns of the recurrence rows, or the moved block entries.
void impose_lrs_structure(MatrixKey& key, const std::vector<int>& connection);
void impose_cyclic_blocks(MatrixKey& key, int v1, int o1);

}  // namespace mqkit::sigtools
