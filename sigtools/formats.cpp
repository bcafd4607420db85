/*
 * Reads and writes the key files and the signature file as lines of text: a key line, then its
 * number or its rows of values. A reader opens a KeyFile that reports into the notices of the
 * result, reads the counts, refuses those that cannot size a key, and only then allocates and
 * fills the arrays. Early returns hand back the partly filled result with its notices, so callers
 * must look at the status before using the value. The writers emit the sections in the same order
 * as the readers ask for them, through one helper that opens the file and checks the outcome.
 */
#include "sigtools/formats.hpp"

#include <filesystem>
#include <fstream>

namespace mqkit::sigtools {

// The entries start at 0. For o = 2 and n = 3 a row holds 4 * 5 / 2 = 10 entries, so the vector
// holds 20.
RowKey::RowKey(int o_, int n_) : o(o_), n(n_), coefficients(static_cast<std::size_t>(o_) * row_length(n_)) {}

// The pointers refer to the storage of this key, so they hold only while the key lives and its
// coefficients are not resized or replaced.
std::vector<int*> RowKey::pointers() {
    std::vector<int*> rows(o);
    for (int i = 0; i < o; ++i) rows[i] = row(i);
    return rows;
}

namespace {

// The detail of counts that cannot size a key.
std::string counts_detail(const std::string& path, const std::string& counts, const char* what) {
    return path + ": " + counts + " cannot size " + what + ": each count must lie in 0 to " +
           std::to_string(kMaxCount) + ", and a key may hold at most " + std::to_string(kMaxEntries) + " entries";
}

std::string open_failure_text(std::string_view bare, OpenFailure style, const std::string& path) {
    // The bare style ends without a newline; the other adds the path and a newline.
    return style == OpenFailure::kBare ? std::string(bare) : std::string(bare) + " " + path + "\n";
}

// Reads `rows` list lines of `length` values into consecutive rows of `into`.
void read_rows(KeyFile& file, std::vector<int>& into, int rows, int length, const char* name) {
    for (int i = 0; i < rows; ++i)
        file.read_list(into.data() + static_cast<std::size_t>(i) * length, length, RowName{name, i});
}

void read_matrices(KeyFile& file, mq::PolynomialSet<int>& key) {
    // Each polynomial takes n + 1 lines of n + 1 values, the entries below the diagonal included.
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) file.read_list(key.row(k, r), key.n + 1, RowName{"matrix_PK", k, r});
}

// o and n of a driver's key file; false (with a notice) when a key of that
// size cannot be held.
bool read_driver_counts(KeyFile& file, Notices& notices, int& o, int& n, bool (*usable)(long long, long long)) {
    // Both counts are read before either is judged, so the notice can show the pair.
    o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    n = file.read_parameter("n", "Error value of n not present\n");
    // The check is passed in because a coefficient row and a full matrix need different numbers of
    // entries for the same o and n.
    if (usable(o, n)) return true;
    notices.status.counts_rejected = true;
    const std::string counts = "o = " + std::to_string(o) + " and n = " + std::to_string(n);
    notices.add("Parameters " + counts + " cannot be used: no public key is loaded\n",
                counts_detail(file.path(), counts, "a public key"));
    return false;
}

}  // namespace

Loaded<PrivateKey> read_private_key(const std::string& path) {
    Loaded<PrivateKey> loaded;
    PrivateKey& key = loaded.value;
    // The file reports into loaded.notices, so loaded is declared first and outlives it.
    KeyFile file(path, loaded.notices);
    if (!file.is_open()) {
        file.report_not_opened("Unable to open file");
        return loaded;
    }
    key.o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    key.v = file.read_parameter("v", "Error Number of Vinegar Variables not present\n");
    // This test comes before o + v and the array sizes are computed. A refusal leaves n and D at 0
    // and all the arrays empty.
    if (!private_key_counts_usable(key.o, key.v)) {
        loaded.notices.status.counts_rejected = true;
        const std::string counts = "o = " + std::to_string(key.o) + " and v = " + std::to_string(key.v);
        loaded.notices.add("Counts " + counts + " cannot be used: no private key is loaded\n",
                           counts_detail(path, counts, "a private key"));
        return loaded;
    }
    const int o = key.o, v = key.v;
    key.n = o + v;
    key.D = static_cast<int>(private_row_length(o, v));
    const int n = key.n;
    // Every array gets its full size, filled with 0, before any section is read. A section whose
    // key line is not accepted therefore leaves zeros of the right length, and the later sections
    // are still tried.
    key.mf.assign(static_cast<std::size_t>(o) * key.D, 0);
    key.coeffc.assign(static_cast<std::size_t>(o) * v, 0);
    key.coeffd.assign(static_cast<std::size_t>(o) * o, 0);
    key.coeffe.assign(o, 0);
    key.coefft.assign(static_cast<std::size_t>(n) * n, 0);
    key.coeffv.assign(n, 0);
    // The values are read only after their key line was accepted. The order MF, c, d, e, t, v is
    // the one write_private_key uses.
    if (file.read_key("MF", "Matrix MF not present\n")) read_rows(file, key.mf, o, key.D, "matrix_MF");
    if (file.read_key("c", "Coeffc not present\n")) read_rows(file, key.coeffc, o, v, "coeffc");
    if (file.read_key("d", "Coeffd not present\n")) read_rows(file, key.coeffd, o, o, "coeffd");
    if (file.read_key("e", "Coeffe not present\n")) file.read_list(key.coeffe.data(), o, RowName{"coeffe"});
    if (file.read_key("t", "Coefft not present\n")) read_rows(file, key.coefft, n, n, "coefft");
    if (file.read_key("v", "Coeffv not present\n")) file.read_list(key.coeffv.data(), n, RowName{"coeffv"});
    return loaded;
}

Loaded<RainbowKey> read_rainbow_public_key(const std::string& path) {
    Loaded<RainbowKey> loaded;
    RainbowKey& key = loaded.value;
    KeyFile file(path, loaded.notices);
    if (!file.is_open()) {
        file.report_not_opened("Unable to open Public Key file");
        return loaded;
    }
    key.o1 = file.read_parameter("o1", "Error Number of Oil Variables(o1) not present\n");
    key.o2 = file.read_parameter("o2", "Error Number of Oil Variables(o2) not present\n");
    key.v1 = file.read_parameter("v1", "Error Number of Vinegar Variables(v1) not present\n");
    key.v2 = file.read_parameter("v2", "Error Number of Vinegar Variables(v2) not present\n");
    key.m = file.read_parameter("m", "Error Number of Oil Variables(o1+o2) not present\n");
    key.n = file.read_parameter("n", "Error value of n not present\n");
    // Only m and n size the key, so only they are tested here; o1, o2, v1 and v2 are passed on as
    // read, without a check that they agree with m and n.
    if (!rainbow_counts_usable(key.m, key.n)) {
        loaded.notices.status.counts_rejected = true;
        const std::string counts = "m = " + std::to_string(key.m) + " and n = " + std::to_string(key.n);
        loaded.notices.add("Parameters " + counts + " cannot be used: no public key is loaded\n",
                           counts_detail(path, counts, "a public key"));
        return loaded;
    }
    // For m = 2 and n = 3 this makes two 4 x 4 matrices, filled from 8 lines of 4 values.
    key.key = mq::PolynomialSet<int>(key.m, key.n);
    if (file.read_key("pk", "Matrix PK not present\n")) read_matrices(file, key.key);
    return loaded;
}

Loaded<RowKey> read_uov_public_key(const std::string& path) {
    Loaded<RowKey> loaded;
    KeyFile file(path, loaded.notices);
    if (!file.is_open()) {
        file.report_not_opened(open_failure_text("Unable to open Public Key file", OpenFailure::kWithPath, path));
        return loaded;
    }
    int o = 0, n = 0;
    if (!read_driver_counts(file, loaded.notices, o, n, uov_counts_usable)) return loaded;
    // The reference binds to loaded.value after the assignment, so the rows are read straight into
    // the result and need no copy.
    RowKey& key = loaded.value = RowKey(o, n);
    if (file.read_key("MPK", "Matrix MPK not present\n"))
        read_rows(file, key.coefficients, o, static_cast<int>(row_length(n)), "matrix_MPK");
    return loaded;
}

Loaded<LrsKey> read_lrs_public_key(const std::string& path) {
    Loaded<LrsKey> loaded;
    KeyFile file(path, loaded.notices);
    if (!file.is_open()) {
        file.report_not_opened(open_failure_text("Unable to open Public Key file", OpenFailure::kWithPath, path));
        return loaded;
    }
    int o = 0, n = 0;
    if (!read_driver_counts(file, loaded.notices, o, n, lrs_counts_usable)) return loaded;
    // The connection has o coefficients, one for each polynomial counted by o, and they stay 0
    // when its section is not accepted.
    LrsKey& lrs = loaded.value = LrsKey{mq::PolynomialSet<int>(o, n), std::vector<int>(o)};
    if (file.read_key("pk", "Matrix PK not present\n")) read_matrices(file, lrs.key);
    // This section comes after the matrices, so their lines have to be consumed first.
    if (file.read_key("ConnectionPolynomial", "Connection Polynomial not present\n"))
        file.read_list(lrs.connection.data(), o, RowName{"conn_poly_array"});
    return loaded;
}

Loaded<SignatureAndHash> read_signature_and_hash(const std::string& path, std::optional<ValueCounts> counts,
                                                 OpenFailure open_failure) {
    Loaded<SignatureAndHash> loaded;
    SignatureAndHash& values = loaded.value;
    // The counts become vector sizes and must not be negative. They are applied before the file is
    // opened, so a failed opening still returns vectors of the expected lengths, filled with 0.
    // Without counts both vectors stay empty.
    if (counts) values = {std::vector<int>(counts->hash), std::vector<int>(counts->signature)};
    KeyFile file(path, loaded.notices);
    if (!file.is_open()) {
        file.report_not_opened(open_failure_text("Unable to open file", open_failure, path));
        return loaded;
    }
    if (file.read_key("Hashvalue", "Hash Values not present\n")) {
        if (counts) file.read_list(values.hash.data(), counts->hash, RowName{"hashvalue"});
        else file.discard_line();
    }
    if (file.read_key("Signature", "Signature not present\n")) {
        if (counts) file.read_list(values.signature.data(), counts->signature, RowName{"signature"});
        else file.discard_line();
    }
    return loaded;
}

// ---------------------------------------------------------------------------
// Writers: the same line rules, in the layout the readers above expect.

namespace {

// Opens `path` (making its directories), lets `contents` write the file, then
// checks that all of it was written; "Cannot write PATH" on `err` otherwise.
template <class Contents>
bool write_file(const std::string& path, std::ostream& err, Contents contents) {
    std::error_code ignored;
    // The error is ignored on purpose: a path without a directory part has an empty parent, and a
    // directory that could not be made shows up when the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    const bool opened = file.is_open();
    if (opened) {
        contents(file);
        // Closing flushes the buffer, so a failure of the last write, such as a full disk, sets
        // the fail state before it is tested below.
        file.close();
    }
    if (opened && !file.fail()) return true;
    err << "Cannot write " << path << "\n";
    return false;
}

void write_list(std::ostream& out, const int* values, long long count) {
    // The space goes before each value but the first, so a line has no trailing blank; a count of
    // 0 gives an empty line.
    for (long long i = 0; i < count; ++i) out << (i > 0 ? " " : "") << values[i];
    out << "\n";
}

void write_rows(std::ostream& out, const std::vector<int>& values, int rows, int length) {
    // The vector must hold at least rows * length values, since nothing here checks its size.
    for (int i = 0; i < rows; ++i) write_list(out, values.data() + static_cast<std::size_t>(i) * length, length);
}

void write_matrices(std::ostream& out, const mq::PolynomialSet<int>& key) {
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) write_list(out, key.row(k, r), key.n + 1);
}

}  // namespace

bool write_uov_public_key(const std::string& path, const RowKey& key, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) {
        file << "o\n" << key.o << "\nn\n" << key.n << "\nMPK\n";
        write_rows(file, key.coefficients, key.o, static_cast<int>(row_length(key.n)));
    });
}

bool write_lrs_public_key(const std::string& path, const LrsKey& lrs, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) {
        file << "o\n" << lrs.key.count << "\nn\n" << lrs.key.n << "\npk\n";
        write_matrices(file, lrs.key);
        file << "ConnectionPolynomial\n";
        // The length comes from the vector, while the reader expects as many coefficients as there
        // are polynomials, so the two must be equal.
        write_list(file, lrs.connection.data(), static_cast<long long>(lrs.connection.size()));
    });
}

bool write_rbcyclic_public_key(const std::string& path, const RainbowKey& key, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) {
        // The m and n written here are separate fields from key.key.count and key.key.n, which
        // decide how many lines follow. They must agree for the file to be read back.
        file << "o1\n" << key.o1 << "\no2\n" << key.o2 << "\nv1\n" << key.v1 << "\nv2\n" << key.v2 << "\nm\n"
             << key.m << "\nn\n" << key.n << "\npk\n";
        write_matrices(file, key.key);
    });
}

bool write_signature_and_hash(const std::string& path, const SignatureAndHash& values, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) {
        // No counts are stored in this file, so a reader must know both lengths beforehand.
        file << "Hashvalue\n";
        write_list(file, values.hash.data(), static_cast<long long>(values.hash.size()));
        file << "Signature\n";
        write_list(file, values.signature.data(), static_cast<long long>(values.signature.size()));
    });
}

bool write_private_key(const std::string& path, const PrivateKey& key, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) {
        // Neither n nor D is written: the reader derives both from o and v, so they must be
        // consistent with these two.
        file << "o\n" << key.o << "\nv\n" << key.v << "\n";
        file << "MF\n";
        write_rows(file, key.mf, key.o, key.D);
        file << "c\n";
        write_rows(file, key.coeffc, key.o, key.v);
        file << "d\n";
        write_rows(file, key.coeffd, key.o, key.o);
        file << "e\n";
        write_list(file, key.coeffe.data(), key.o);
        file << "t\n";
        write_rows(file, key.coefft, key.n, key.n);
        file << "v\n";
        write_list(file, key.coeffv.data(), key.n);
    });
}

}  // namespace mqkit::sigtools
