/*
 * Holds public keys in flat vectors, loads and saves them as text, and makes random ones. Loading
 * reads the counts, refuses a key that would be too large, then fills a zeroed key line by line;
 * messages go to the caller's stream and the outcome to the caller's LoadStatus. Saving opens the
 * file, streams the sections and confirms the result on closing. The random structured keys are
 * filled first and then partly overwritten, so that the dependent entries follow from the others.
 */
#include "sigtools/key_files.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "sigtools/arrays.hpp"
#include "sigtools/evaluation.hpp"
#include "field/gf256_rule.hpp"

namespace mqkit::sigtools {

MatrixKey::MatrixKey(int count_, int n_)
    : count(count_), n(n_), entries(static_cast<std::size_t>(count_) * (n_ + 1) * (n_ + 1)) {}

MatrixKey::Pointers MatrixKey::pointers() {
    Pointers p;
    // The row table gets its final size before any address in it is taken, because p.matrices
    // points into it and a later resize would leave those pointers dangling. The rows in turn
    // point into entries, so the key must outlive the result.
    p.rows.resize(static_cast<std::size_t>(count) * (n + 1));
    for (std::size_t i = 0; i < p.rows.size(); ++i) p.rows[i] = entries.data() + i * (n + 1);
    for (int k = 0; k < count; ++k) p.matrices.push_back(p.rows.data() + static_cast<std::size_t>(k) * (n + 1));
    return p;
}

int MatrixKey::value(int k, const std::vector<int>& s) const {
    std::vector<const int*> rows(n + 1);
    // Rows of all the polynomials lie one after another: with n = 3, row 2 of polynomial 1 starts
    // at (1 * 4 + 2) * 4 = 24.
    for (int r = 0; r <= n; ++r) rows[r] = &entries[(static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1)];
    return evaluate_matrix_form(rows.data(), n, s.data());
}

RowKey::RowKey(int o_, int n_)
    : o(o_), n(n_), coefficients(static_cast<std::size_t>(o_) * row_length(n_)) {}

int* RowKey::row(int i) { return coefficients.data() + static_cast<std::size_t>(i) * row_length(n); }

std::vector<int*> RowKey::pointers() {
    std::vector<int*> rows(o);
    for (int i = 0; i < o; ++i) rows[i] = row(i);
    return rows;
}

// Here s needs at least n values; the constant term is taken from the row itself.
int RowKey::value(int i, const std::vector<int>& s) const {
    return evaluate_coefficient_row(coefficients.data() + static_cast<std::size_t>(i) * row_length(n), n,
                                    s.data());
}

namespace {

// o and n of a driver's key file; false (with a notice) when a key of that size
// cannot be held. entries(n) is the number of entries per polynomial.
template <class Entries>
bool read_counts(KeyFile& file, int& o, int& n, Entries entries, std::ostream& out,
                 LoadStatus& status) {
    o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    n = file.read_parameter("n", "Error value of n not present\n");
    // The single counts are tested first, so the product is formed only from accepted ones. Both
    // callers' entries functions return long long, which keeps the multiplication out of int.
    if (count_usable(o) && count_usable(n) && o * entries(n) <= kMaxEntries) return true;
    status.counts_rejected = true;
    out << "Parameters o = " << o << " and n = " << n << " cannot be used: no public key is loaded\n";
    return false;
}

}  // namespace

RowKey read_uov_public_key(const std::string& path, std::ostream& out, LoadStatus& status) {
    KeyFile file(path, out, status);
    if (!file.is_open()) {
        out << "Unable to open Public Key file " << path << "\n";
        ++status.files_missing;
        // The empty key has no polynomials; the status is what tells a missing file from refused
        // counts.
        return {};
    }
    int o = 0, n = 0;
    if (!read_counts(file, o, n, [](long long nn) { return row_length(nn); }, out, status)) return {};
    RowKey key(o, n);
    // When the MPK line is not accepted, the key keeps its size and its zeros.
    if (file.read_key("MPK", "Matrix MPK not present\n"))
        for (int i = 0; i < o; ++i) file.read_list(key.row(i), static_cast<int>(row_length(n)));
    return key;
}

LrsKey read_lrs_public_key(const std::string& path, std::ostream& out, LoadStatus& status) {
    KeyFile file(path, out, status);
    if (!file.is_open()) {
        out << "Unable to open Public Key file " << path << "\n";
        ++status.files_missing;
        return {};
    }
    int o = 0, n = 0;
    // The full square is counted, not the triangle: for n = 3 that is 16 entries per polynomial,
    // against 10 in a coefficient row.
    if (!read_counts(file, o, n, [](long long nn) { return (nn + 1) * (nn + 1); }, out, status))
        return {};
    LrsKey lrs{MatrixKey(o, n), std::vector<int>(o)};
    if (file.read_key("pk", "Matrix PK not present\n"))
        for (int k = 0; k < o; ++k)
            for (int r = 0; r <= n; ++r) file.read_list(&lrs.key.at(k, r, 0), n + 1);
    if (file.read_key("ConnectionPolynomial", "Connection Polynomial not present\n"))
        file.read_list(lrs.connection.data(), o);
    return lrs;
}

SignatureAndHash read_signature_and_hash(const std::string& path, int hash_count, int n,
                                         std::ostream& out, LoadStatus& status) {
    // Both counts size vectors and must not be negative. The vectors are returned at full length,
    // holding zeros, even if the file cannot be opened.
    SignatureAndHash values{std::vector<int>(hash_count), std::vector<int>(n)};
    KeyFile file(path, out, status);
    if (!file.is_open()) {
        out << "Unable to open file " << path << "\n";
        ++status.files_missing;
        return values;
    }
    if (file.read_key("Hashvalue", "Hash Values not present\n")) file.read_list(values.hash.data(), hash_count);
    if (file.read_key("Signature", "Signature not present\n")) file.read_list(values.signature.data(), n);
    return values;
}

namespace {

// Opens path for writing, creating its directory.
bool open_for_writing(const std::string& path, std::ofstream& file) {
    std::error_code ignored;
    // A failure here is left to the opening below, which also covers a path with no directory
    // part.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Truncation discards the old content at once, so a write that fails later does not leave the
    // previous file in place.
    file.open(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) std::cerr << "Cannot write " << path << "\n";
    return file.is_open();
}

bool finish_writing(const std::string& path, std::ofstream& file) {
    // Closing flushes what is still buffered, so the test has to come after it. It also catches an
    // earlier failed write, because the stream keeps its fail state.
    file.close();
    if (file.fail()) std::cerr << "Cannot write " << path << "\n";
    return !file.fail();
}

void write_list(std::ostream& out, const int* values, long long count) {
    for (long long i = 0; i < count; ++i) out << (i > 0 ? " " : "") << values[i];
    out << "\n";
}

void write_matrices(std::ostream& out, const MatrixKey& key) {
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) write_list(out, &key.entries[(static_cast<std::size_t>(k) * (key.n + 1) + r) * (key.n + 1)], key.n + 1);
}

}  // namespace

bool write_uov_public_key(const std::string& path, const RowKey& key) {
    std::ofstream file;
    if (!open_for_writing(path, file)) return false;
    file << "o\n" << key.o << "\nn\n" << key.n << "\nMPK\n";
    for (int i = 0; i < key.o; ++i)
        write_list(file, key.coefficients.data() + static_cast<std::size_t>(i) * row_length(key.n), row_length(key.n));
    return finish_writing(path, file);
}

bool write_lrs_public_key(const std::string& path, const LrsKey& lrs) {
    std::ofstream file;
    if (!open_for_writing(path, file)) return false;
    file << "o\n" << lrs.key.count << "\nn\n" << lrs.key.n << "\npk\n";
    write_matrices(file, lrs.key);
    file << "ConnectionPolynomial\n";
    write_list(file, lrs.connection.data(), static_cast<long long>(lrs.connection.size()));
    return finish_writing(path, file);
}

bool write_rbcyclic_public_key(const std::string& path, const MatrixKey& key, int o1, int o2,
                               int v1, int v2) {
    std::ofstream file;
    if (!open_for_writing(path, file)) return false;
    file << "o1\n" << o1 << "\no2\n" << o2 << "\nv1\n" << v1 << "\nv2\n" << v2 << "\nm\n"
         << key.count << "\nn\n" << key.n << "\npk\n";
    write_matrices(file, key);
    return finish_writing(path, file);
}

bool write_signature_and_hash(const std::string& path, const SignatureAndHash& values) {
    std::ofstream file;
    if (!open_for_writing(path, file)) return false;
    file << "Hashvalue\n";
    write_list(file, values.hash.data(), static_cast<long long>(values.hash.size()));
    file << "Signature\n";
    write_list(file, values.signature.data(), static_cast<long long>(values.signature.size()));
    return finish_writing(path, file);
}

bool write_private_key(const std::string& path, int o, int v, std::mt19937& rng) {
    std::ofstream file;
    if (!open_for_writing(path, file)) return false;
    const int n = o + v;
    // This is v * o + v * (v + 1) / 2. For o = 2 and v = 3 it gives 3 * 8 / 2 = 12, that is 6 + 6;
    // the product is always even, so the division is exact.
    const int d = v * (2 * o + v + 1) / 2;
    // Each row is drawn and written at once, so the key is never held whole in memory. The order
    // of the calls below fixes both the file layout and which random values each section gets.
    auto lines = [&](const char* key, int count, int length) {
        file << key << "\n";
        for (int i = 0; i < count; ++i) {
            const std::vector<int> row = random_elements(rng, length);
            write_list(file, row.data(), length);
        }
    };
    file << "o\n" << o << "\nv\n" << v << "\n";
    lines("MF", o, d);
    lines("c", o, v);
    lines("d", o, o);
    lines("e", 1, o);
    lines("t", n, n);
    lines("v", 1, n);
    return finish_writing(path, file);
}

std::vector<int> random_elements(std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> element(0, 255);
    // A count of 0 or less gives an empty vector and draws nothing from the engine.
    std::vector<int> values(count > 0 ? count : 0);
    for (int& v : values) v = element(rng);
    return values;
}

namespace {
// Random entries on and above the diagonal of every polynomial, 0 elsewhere.
void fill_upper_triangles(std::mt19937& rng, MatrixKey& key) {
    std::uniform_int_distribution<int> element(0, 255);
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r)
            for (int c = r; c <= key.n; ++c) key.at(k, r, c) = element(rng);
}
}  // namespace

RowKey random_row_key(std::mt19937& rng, int o, int n) {
    RowKey key(o, n);
    key.coefficients = random_elements(rng, static_cast<int>(key.coefficients.size()));
    return key;
}

void impose_lrs_structure(MatrixKey& key, const std::vector<int>& connection) {
    const int o = key.count;
    const int n = key.n;
    // Columns from split to n - 1 are generated in rows 0 to b. With o = 3 and n = 9, split is 7
    // and b is 4. The furthest column read is split - o = b, so even row b reads no entry below
    // the diagonal.
    const int split = (2 * o + n - 1) / 2;
    const int b = split - o;
    for (int k = 0; k < o; ++k)
        for (int r = 0; r <= b; ++r)
            for (int c = split; c < n; ++c) {
                int value = 0;
                for (int j = 0; j < o; ++j) value ^= gf256::product(connection[j], key.at(k, r, c - 1 - j));
                key.at(k, r, c) = value;
            }
}

void impose_cyclic_blocks(MatrixKey& key, int v1, int o1) {
    const int v2 = v1 + o1;
    // Ascending order matters, since each polynomial copies the already final entries of the one
    // before, shifted one column to the right. The diagonal has no source and keeps its random
    // values.
    for (int k = 1; k < key.count; ++k) {
        for (int r = 0; r < v1; ++r)
            for (int c = r + 1; c < v2; ++c) key.at(k, r, c) = key.at(k - 1, r, c - 1);
        // Polynomial o1 keeps its own entries outside the first block; the ones after it copy the
        // wider block of v2 rows and n columns from it in turn.
        if (k > o1)
            for (int r = 0; r < v2; ++r)
                for (int c = r + 1; c < key.n; ++c) key.at(k, r, c) = key.at(k - 1, r, c - 1);
    }
}

LrsKey random_lrs_key(std::mt19937& rng, int o, int n) {
    LrsKey lrs{MatrixKey(o, n), random_elements(rng, o)};
    fill_upper_triangles(rng, lrs.key);
    impose_lrs_structure(lrs.key, lrs.connection);
    return lrs;
}

MatrixKey random_rbcyclic_key(std::mt19937& rng, int v1, int o1, int o2) {
    // There are o1 + o2 polynomials in v1 + o1 + o2 variables, matching the header that
    // write_rbcyclic_public_key writes.
    MatrixKey key(o1 + o2, v1 + o1 + o2);
    fill_upper_triangles(rng, key);
    impose_cyclic_blocks(key, v1, o1);
    return key;
}

}  // namespace mqkit::sigtools
