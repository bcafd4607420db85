/*
 * Reads and writes text key files made of keywords followed by lists of numbers, and converts
 * between polynomial matrices and flat coefficient rows. The key readers go in a fixed order:
 * open, read the counts, have them judged, allocate, then read the sections in file order. Most
 * readers report through the Notices returned beside the value; the Rainbow private key reader
 * hands back one problem text instead. Each layout is written by a stream function, which a path
 * function wraps in write_file. List lengths are not stored in the files but follow from the
 * counts or from the caller, so a reader and its writer must change together.
 */
#include "keyfiles/formats.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "common/secret_memory.hpp"

namespace mqkit::keyfiles {

// One zeroed block holds all o rows end to end; the cast widens the product before it is taken, so
// it is not computed in int.
RowKey::RowKey(int o_, int n_) : o(o_), n(n_), coefficients(static_cast<std::size_t>(o_) * row_length(n_)) {}

// The pointers lead into this key's own storage, so they must not outlive it or a resize of the
// coefficients.
std::vector<int*> RowKey::pointers() {
    std::vector<int*> rows(o);
    for (int i = 0; i < o; ++i) rows[i] = row(i);
    return rows;
}

namespace {

// Tells that counts cannot size a key, and why: `intro` "Counts" or
// "Parameters", `kind` "private" or "public".
void refuse_counts(Notices& notices, const std::string& path, const char* intro, const std::string& counts,
                   const std::string& kind, const std::string& problem) {
    // The flag lets a caller tell refused counts from other notices without searching the text.
    // Two wordings follow: one says that no key is loaded, the other names the file and the
    // reason.
    notices.status.counts_rejected = true;
    notices.add(intro + (" " + counts) + " cannot be used: no " + kind + " key is loaded\n",
                path + ": " + counts + " cannot size a " + kind + " key: " + problem);
}

// The bare style returns the text exactly as given, without a line end; the other style adds the
// path and a newline.
std::string open_failure_text(std::string_view bare, OpenFailure style, const std::string& path) {
    return style == OpenFailure::kBare ? std::string(bare) : std::string(bare) + " " + path + "\n";
}

// Reads `rows` list lines of `length` values into consecutive rows of `into`.
void read_rows(LineReader& file, std::vector<int>& into, int rows, int length, const char* name) {
    // Row i starts at i * length, so `into` must already hold rows * length values; nothing here
    // grows it.
    for (int i = 0; i < rows; ++i)
        file.read_list(into.data() + static_cast<std::size_t>(i) * length, length, RowName{name, i});
}

// A polynomial in n variables takes n + 1 lines of n + 1 values, the extra row and column holding
// the linear and constant terms. With n = 2 that is three lines of three values for each k.
void read_matrices(LineReader& file, mq::PolynomialSet<int>& key) {
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) file.read_list(key.row(k, r), key.n + 1, RowName{"matrix_PK", k, r});
}

// o and n of a driver's key file; false (with a notice) when the file cannot
// be opened or a key of that size cannot be held.
bool read_driver_counts(LineReader& file, Notices& notices, int& o, int& n,
                        std::string (*counts_problem)(long long, long long)) {
    if (!file.is_open()) {
        file.report_not_opened(open_failure_text("Unable to open Public Key file", OpenFailure::kWithPath, file.path()));
        return false;
    }
    o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    n = file.read_parameter("n", "Error value of n not present\n");
    // The problem function is passed in because UOV and LRS keys have different limits. It judges
    // the counts before either caller allocates from them, and an empty text means they are
    // usable.
    const std::string problem = counts_problem(o, n);
    if (problem.empty()) return true;
    refuse_counts(notices, file.path(), "Parameters", "o = " + std::to_string(o) + " and n = " + std::to_string(n),
                  "public", problem);
    return false;
}

}  // namespace

// Each section is looked for by its keyword in the order write_private_key writes them. A section
// whose keyword is not found is skipped and the later ones are still tried, so a returned key may
// be incomplete and the caller has to consult the notices.
Loaded<PrivateKey> read_private_key(const std::string& path) {
    Loaded<PrivateKey> loaded;
    PrivateKey& key = loaded.value;
    LineReader file(path, loaded.notices);
    if (!file.is_open()) {
        file.report_not_opened("Unable to open file");
        return loaded;
    }
    key.o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    key.v = file.read_parameter("v", "Error Number of Vinegar Variables not present\n");
    // The counts come from the file, so they are judged before they size anything. On refusal o
    // and v keep the values read, while the arrays are not sized.
    if (const std::string problem = private_key_counts_problem(key.o, key.v); !problem.empty()) {
        refuse_counts(loaded.notices, path, "Counts",
                      "o = " + std::to_string(key.o) + " and v = " + std::to_string(key.v), "private", problem);
        return loaded;
    }
    const int o = key.o, v = key.v;
    key.n = o + v;
    // D is the length of one MF row. It is not stored in the file, so it must be derived here by
    // the same rule that uov_private_arrays uses.
    key.D = static_cast<int>(private_row_length(o, v));
    const int n = key.n;
    // Zero filling gives every array its full size even when its section is missing, so code that
    // indexes by o, v, n and D stays within bounds.
    key.mf.assign(static_cast<std::size_t>(o) * key.D, 0);
    key.coeffc.assign(static_cast<std::size_t>(o) * v, 0);
    key.coeffd.assign(static_cast<std::size_t>(o) * o, 0);
    key.coeffe.assign(o, 0);
    key.coefft.assign(static_cast<std::size_t>(n) * n, 0);
    key.coeffv.assign(n, 0);
    if (file.read_key("MF", "Matrix MF not present\n")) read_rows(file, key.mf, o, key.D, "matrix_MF");
    // Sections c and d are the linear coefficients of one polynomial per row, split into the first
    // v variables and the last o; e holds the constants.
    if (file.read_key("c", "Coeffc not present\n")) read_rows(file, key.coeffc, o, v, "coeffc");
    if (file.read_key("d", "Coeffd not present\n")) read_rows(file, key.coeffd, o, o, "coeffd");
    if (file.read_key("e", "Coeffe not present\n")) file.read_list(key.coeffe.data(), o, RowName{"coeffe"});
    if (file.read_key("t", "Coefft not present\n")) read_rows(file, key.coefft, n, n, "coefft");
    // The keyword v occurs twice in this file, first as the count and here as the section for
    // coeffv. Only the reading order tells them apart.
    if (file.read_key("v", "Coeffv not present\n")) file.read_list(key.coeffv.data(), n, RowName{"coeffv"});
    return loaded;
}

Loaded<RainbowKey> read_rainbow_public_key(const std::string& path) {
    Loaded<RainbowKey> loaded;
    RainbowKey& key = loaded.value;
    LineReader file(path, loaded.notices);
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
    // Only m and n size the matrices, so only they are judged; o1, o2, v1 and v2 are handed on as
    // read.
    if (const std::string problem = rainbow_counts_problem(key.m, key.n); !problem.empty()) {
        refuse_counts(loaded.notices, path, "Parameters",
                      "m = " + std::to_string(key.m) + " and n = " + std::to_string(key.n), "public", problem);
        return loaded;
    }
    // The sized set replaces the default one only after the counts pass, so a refused file leaves
    // key.key as it was constructed.
    key.key = mq::PolynomialSet<int>(key.m, key.n);
    if (file.read_key("pk", "Matrix PK not present\n")) read_matrices(file, key.key);
    return loaded;
}

Loaded<RowKey> read_uov_public_key(const std::string& path) {
    Loaded<RowKey> loaded;
    LineReader file(path, loaded.notices);
    int o = 0, n = 0;
    if (!read_driver_counts(file, loaded.notices, o, n, uov_counts_problem)) return loaded;
    // `key` refers to the value inside `loaded`, so the rows are read straight into the result.
    // After a refusal above, the result still holds a default RowKey.
    RowKey& key = loaded.value = RowKey(o, n);
    if (file.read_key("MPK", "Matrix MPK not present\n"))
        read_rows(file, key.coefficients, o, static_cast<int>(row_length(n)), "matrix_MPK");
    return loaded;
}

Loaded<LrsKey> read_lrs_public_key(const std::string& path) {
    Loaded<LrsKey> loaded;
    LineReader file(path, loaded.notices);
    int o = 0, n = 0;
    if (!read_driver_counts(file, loaded.notices, o, n, lrs_counts_problem)) return loaded;
    // The connection polynomial has o values, one for each polynomial of the key, and starts as
    // zeros in case its section is missing.
    LrsKey& lrs = loaded.value = LrsKey{mq::PolynomialSet<int>(o, n), std::vector<int>(o)};
    if (file.read_key("pk", "Matrix PK not present\n")) read_matrices(file, lrs.key);
    if (file.read_key("ConnectionPolynomial", "Connection Polynomial not present\n"))
        file.read_list(lrs.connection.data(), o, RowName{"conn_poly_array"});
    return loaded;
}

Loaded<SignatureAndHash> read_signature_and_hash(const std::string& path, std::optional<ValueCounts> counts,
                                                 OpenFailure open_failure) {
    Loaded<SignatureAndHash> loaded;
    SignatureAndHash& values = loaded.value;
    // The file does not say how many values it holds, so the lists can be read only when the
    // caller supplies both counts. Without them both vectors stay empty and the call merely checks
    // that the two keywords are present.
    if (counts) values = {std::vector<int>(counts->hash), std::vector<int>(counts->signature)};
    LineReader file(path, loaded.notices);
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
    // A failure to make the directories is not reported separately: the open below then fails and
    // gives the one message. A bare file name has an empty parent path, and the error that causes
    // is dropped too.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    const bool opened = file.is_open();
    if (opened) {
        contents(file);
        // Closing flushes the buffer, so a write that fails only at the end, as on a full disk, is
        // seen by the fail() test below. Testing before the close would miss it.
        file.close();
    }
    if (opened && !file.fail()) return true;
    err << "Cannot write " << path << "\n";
    return false;
}

template <class T>
void write_list(std::ostream& out, const T* values, long long count) {
    // The unary plus promotes std::uint8_t to int, so 65 is written as "65" and not as the letter
    // A. A count of zero still writes a line end, which keeps one line per list.
    for (long long i = 0; i < count; ++i) out << (i > 0 ? " " : "") << +values[i];
    out << "\n";
}

void write_rows(std::ostream& out, const std::vector<int>& values, int rows, int length) {
    for (int i = 0; i < rows; ++i) write_list(out, values.data() + static_cast<std::size_t>(i) * length, length);
}

template <class T>
void write_matrices(std::ostream& out, const mq::PolynomialSet<T>& key) {
    // The full square is written, entries below the diagonal included, because read_matrices
    // expects n + 1 values on each line.
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) write_list(out, key.row(k, r), key.n + 1);
}

}  // namespace

// o and n must come before MPK, as the reader needs them to size the rows. The same layout serves
// streams and files through the overload below.
void write_uov_public_key(std::ostream& file, const RowKey& key) {
    file << "o\n" << key.o << "\nn\n" << key.n << "\nMPK\n";
    write_rows(file, key.coefficients, key.o, static_cast<int>(row_length(key.n)));
}

bool write_uov_public_key(const std::string& path, const RowKey& key, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) { write_uov_public_key(file, key); });
}

template <class T>
void write_lrs_public_key(std::ostream& file, const mq::PolynomialSet<T>& key, const std::vector<T>& connection) {
    // key.count is written as o, and the reader takes o values for the connection polynomial as
    // well, so `connection` must have key.count entries.
    file << "o\n" << key.count << "\nn\n" << key.n << "\npk\n";
    write_matrices(file, key);
    file << "ConnectionPolynomial\n";
    write_list(file, connection.data(), static_cast<long long>(connection.size()));
}

template <class T>
bool write_lrs_public_key(const std::string& path, const mq::PolynomialSet<T>& key, const std::vector<T>& connection,
                          std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) { write_lrs_public_key(file, key, connection); });
}

template <class T>
void write_rbcyclic_public_key(std::ostream& file, const RainbowCounts& counts, const mq::PolynomialSet<T>& key) {
    // The header comes from `counts` but the matrices from `key`: counts.m and counts.n must equal
    // key.count and key.n, or a reader sizes its lists wrongly.
    file << "o1\n" << counts.o1 << "\no2\n" << counts.o2 << "\nv1\n" << counts.v1 << "\nv2\n" << counts.v2
         << "\nm\n" << counts.m << "\nn\n" << counts.n << "\npk\n";
    write_matrices(file, key);
}

template <class T>
bool write_rbcyclic_public_key(const std::string& path, const RainbowCounts& counts, const mq::PolynomialSet<T>& key,
                               std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) { write_rbcyclic_public_key(file, counts, key); });
}

// Neither length is written, so whoever reads the values back must know both.
void write_signature_and_hash(std::ostream& file, const SignatureAndHash& values) {
    file << "Hashvalue\n";
    write_list(file, values.hash.data(), static_cast<long long>(values.hash.size()));
    file << "Signature\n";
    write_list(file, values.signature.data(), static_cast<long long>(values.signature.size()));
}

bool write_signature_and_hash(const std::string& path, const SignatureAndHash& values, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) { write_signature_and_hash(file, values); });
}

// n and D are left out, since read_private_key derives them from o and v, but they must be right
// in `key` because they set the row lengths here.
void write_private_key(std::ostream& file, const PrivateKey& key) {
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
}

bool write_private_key(const std::string& path, const PrivateKey& key, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) { write_private_key(file, key); });
}

void write_rainbow_private_key(std::ostream& file, const RainbowSizes& sizes, const mq::PolynomialSet<std::uint8_t>& f,
                               const std::vector<std::uint8_t>& t, const std::vector<std::uint8_t>& c) {
    const int n = sizes.n(), m = sizes.m();
    file << "rainbow\nv1\n" << sizes.v1 << "\no1\n" << sizes.o1 << "\no2\n" << sizes.o2 << "\nMF\n";
    for (int k = 0; k < m; ++k) {
        const bool first_layer = k < sizes.o1;
        SecretBytes row;
        for (int i = 0; i < (first_layer ? sizes.v1 : sizes.v2()); ++i)
            for (int j = i; j < (first_layer ? sizes.v2() : n); ++j) row.push_back(f.at(k, i, j));
        write_list(file, row.data(), static_cast<long long>(row.size()));
    }
    file << "linear\n";
    // Linear coefficients sit in column n, one per matrix row, so they are gathered into a buffer
    // before they can be written as one list. The buffer is a secret type because it copies key
    // material.
    SecretBytes row(n);
    for (int k = 0; k < m; ++k) {
        for (int i = 0; i < n; ++i) row[i] = f.at(k, i, n);
        write_list(file, row.data(), n);
    }
    SecretBytes constants(m);
    for (int k = 0; k < m; ++k) constants[k] = f.at(k, n, n);
    file << "e\n";
    write_list(file, constants.data(), m);
    file << "t\n";
    for (int i = 0; i < n; ++i) write_list(file, t.data() + static_cast<std::size_t>(i) * n, n);
    // Here c is the vector that goes with the matrix t, whereas in the UOV private key file the
    // keyword c marks linear coefficients and that vector is under v.
    file << "c\n";
    write_list(file, c.data(), n);
}

bool write_rainbow_private_key(const std::string& path, const RainbowSizes& sizes,
                               const mq::PolynomialSet<std::uint8_t>& f, const std::vector<std::uint8_t>& t,
                               const std::vector<std::uint8_t>& c, std::ostream& err) {
    return write_file(path, err, [&](std::ostream& file) { write_rainbow_private_key(file, sizes, f, t, c); });
}

RainbowPrivateKey read_rainbow_private_key(const std::string& path,
                                           const std::function<std::string(const RainbowSizes&)>& sizes_problem,
                                           std::string& problem) {
    // The notices are a formality of LineReader here; what went wrong reaches the caller through
    // `problem`. That text is not touched on success, so it should be empty on entry.
    Notices unused;
    LineReader file(path, unused, Mode::strict);
    RainbowPrivateKey key;
    RainbowSizes& sizes = key.sizes;
    file.read_key("rainbow");
    sizes.v1 = file.read_parameter("v1");
    sizes.o1 = file.read_parameter("o1");
    sizes.o2 = file.read_parameter("o2");
    // Single reads are not tested one by one. The reader is asked here, before the sizes are used,
    // and once more after the last section.
    if (!file.stopped_by().empty()) {
        problem = file.stopped_by();
        return {};
    }
    // The caller decides which sizes it can hold, and does so before anything is allocated from
    // them.
    if (std::string why = sizes_problem(sizes); !why.empty()) {
        problem = "sizes v1 = " + std::to_string(sizes.v1) + ", o1 = " + std::to_string(sizes.o1) + ", o2 = " +
                  std::to_string(sizes.o2) + ": " + why;
        return {};
    }
    const int n = sizes.n(), m = sizes.m();
    key.f = mq::PolynomialSet<std::uint8_t>(m, n);
    SecretVector<int> row;  // the key's values, wiped when released
    file.read_key("MF");
    for (int k = 0; k < m; ++k) {
        const bool first_layer = k < sizes.o1;
        const int rows = first_layer ? sizes.v1 : sizes.v2();
        const int end = first_layer ? sizes.v2() : n;
        // The count must match the double loop below that unpacks the row: 2 rows ending at 3 give
        // 3 + 2 = 5 values, and `at` finishes at 5.
        int count = 0;
        for (int i = 0; i < rows; ++i) count += end - i;
        row.assign(count, 0);
        file.read_list(row.data(), count, RowName{"MF", k});
        // The values are unpacked in the order the writer packed them, by i and then j from i
        // upwards, so the two loops must stay alike.
        std::size_t at = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = i; j < end; ++j) key.f.at(k, i, j) = static_cast<std::uint8_t>(row[at++]);
    }
    file.read_key("linear");
    row.assign(n, 0);
    for (int k = 0; k < m; ++k) {
        file.read_list(row.data(), n, RowName{"linear", k});
        for (int i = 0; i < n; ++i) key.f.at(k, i, n) = static_cast<std::uint8_t>(row[i]);
    }
    file.read_key("e");
    // The buffer is resized to m for this one list, as there is one constant per polynomial and
    // not one per variable.
    row.assign(m, 0);
    file.read_list(row.data(), m, RowName{"e"});
    for (int k = 0; k < m; ++k) key.f.at(k, n, n) = static_cast<std::uint8_t>(row[k]);
    file.read_key("t");
    key.t.assign(static_cast<std::size_t>(n) * n, 0);
    // Back to n values after the list of m constants; section c below relies on this size too.
    row.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        file.read_list(row.data(), n, RowName{"t", i});
        std::copy(row.begin(), row.end(), key.t.begin() + static_cast<std::ptrdiff_t>(i) * n);
    }
    file.read_key("c");
    file.read_list(row.data(), n, RowName{"c"});
    key.c.assign(row.begin(), row.end());
    // A stop anywhere in the sections discards the whole key, so a partly filled one is never
    // returned.
    if (!file.stopped_by().empty()) {
        problem = file.stopped_by();
        return {};
    }
    return key;
}

// The split between vinegar and oil is not recorded in f, so v is passed in, and v + f.count must
// equal f.n for the indices below to be right. Products of two oil variables have no place in
// these arrays and are not copied.
PrivateKey uov_private_arrays(int v, const mq::PolynomialSet<std::uint8_t>& f, const std::vector<std::uint8_t>& t,
                              const std::vector<std::uint8_t>& c) {
    const int o = f.count, n = f.n;
    PrivateKey a;
    a.o = o;
    a.v = v;
    a.n = n;
    a.D = static_cast<int>(private_row_length(o, v));
    // Reserved whole: a growing array would release copies of the key unwiped.
    a.mf.reserve(static_cast<std::size_t>(o) * a.D);
    a.coeffc.reserve(static_cast<std::size_t>(o) * v);
    a.coeffd.reserve(static_cast<std::size_t>(o) * o);
    a.coeffe.reserve(o);
    for (int k = 0; k < o; ++k) {
        // With v = 2 and o = 1 the pairs are 00, 01, 02, 11 and 12, five values per polynomial.
        // This number must equal D, because uov_central_map finds polynomial k at k * D.
        for (int i = 0; i < v; ++i)
            for (int j = i; j < n; ++j) a.mf.push_back(f.at(k, i, j));
        for (int i = 0; i < v; ++i) a.coeffc.push_back(f.at(k, i, n));
        for (int j = 0; j < o; ++j) a.coeffd.push_back(f.at(k, v + j, n));
        a.coeffe.push_back(f.at(k, n, n));
    }
    // Both ranges have a known length, so assign allocates once and leaves no outgrown copy
    // behind, in keeping with the reservations above.
    a.coefft.assign(t.begin(), t.end());
    a.coeffv.assign(c.begin(), c.end());
    return a;
}

// The inverse of uov_private_arrays for the central map; coefft and coeffv play no part. Entries
// for two oil variables are not set, so they keep what the constructor of the set gave them.
mq::PolynomialSet<std::uint8_t> uov_central_map(const PrivateKey& a) {
    const int v = a.v, o = a.o, n = a.n;
    mq::PolynomialSet<std::uint8_t> f(o, n);
    for (int k = 0; k < o; ++k) {
        std::size_t at = static_cast<std::size_t>(k) * a.D;
        for (int i = 0; i < v; ++i)
            for (int j = i; j < n; ++j) f.at(k, i, j) = static_cast<std::uint8_t>(a.mf[at++]);
        // Row k of the linear parts starts at k * v for vinegar and k * o for oil. Oil variable j
        // is variable v + j of the whole map, hence the shifted index below.
        const int* vinegar = a.coeffc.data() + static_cast<std::size_t>(k) * v;
        const int* oil = a.coeffd.data() + static_cast<std::size_t>(k) * o;
        for (int i = 0; i < v; ++i) f.at(k, i, n) = static_cast<std::uint8_t>(vinegar[i]);
        for (int j = 0; j < o; ++j) f.at(k, v + j, n) = static_cast<std::uint8_t>(oil[j]);
        f.at(k, n, n) = static_cast<std::uint8_t>(a.coeffe[k]);
    }
    return f;
}

template <class T>
RowKey row_form(const mq::PolynomialSet<T>& key) {
    const int n = key.n;
    RowKey rows(key.count, n);
    // A row holds the quadratic coefficients first, then n linear ones, then the constant. For n =
    // 2 there are three pairs i <= j, so with `linear` at 3 the linear terms take 3 and 4 and the
    // constant takes 5.
    const long long linear = quadratic_monomials(n);
    for (int k = 0; k < key.count; ++k) {
        int* row = rows.row(k);
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j) row[monomial_index(i, j, n)] = key.at(k, i, j);
            row[linear + i] = key.at(k, i, n);
        }
        row[linear + n] = key.at(k, n, n);
    }
    return rows;
}

// The template bodies are in this source file, so other files can link only against the element
// types instantiated here. A further type needs its own line below.
#define MQKIT_KEYFILES_POLYNOMIAL_WRITERS(T)                                                                    \
    template bool write_lrs_public_key(const std::string&, const mq::PolynomialSet<T>&, const std::vector<T>&, \
                                       std::ostream&);                                                         \
    template bool write_rbcyclic_public_key(const std::string&, const RainbowCounts&, const mq::PolynomialSet<T>&, \
                                            std::ostream&);                                                    \
    template void write_lrs_public_key(std::ostream&, const mq::PolynomialSet<T>&, const std::vector<T>&);      \
    template void write_rbcyclic_public_key(std::ostream&, const RainbowCounts&, const mq::PolynomialSet<T>&);  \
    template RowKey row_form(const mq::PolynomialSet<T>&);
MQKIT_KEYFILES_POLYNOMIAL_WRITERS(int)
MQKIT_KEYFILES_POLYNOMIAL_WRITERS(std::uint8_t)
#undef MQKIT_KEYFILES_POLYNOMIAL_WRITERS

}  // namespace mqkit::keyfiles
