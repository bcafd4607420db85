/*
 * Reads, checks, writes and recognises the text files of keys and signatures. Most formats have a
 * lenient reader, which collects notices and hands back whatever was loaded, and a strict one,
 * which goes through read_exactly and turns the first problem into a refusal. Both kinds judge the
 * counts before they size any array by them, and often share the helpers that read the sections.
 * The strict readers of cyclic and LRS keys then check the whole key against its structure and
 * convert it to bytes. Writers emit the sections in the order the readers ask for them, and
 * private key values are kept in storage that is wiped. Recognition looks at the first lines of a
 * file and takes the first matching row of a table.
 */
#include "keyfiles/formats.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/secret_memory.hpp"
#include "field/basic.hpp"
#include "field/gf16.hpp"
#include "keyfiles/compact_key.hpp"
#include "keyfiles/text.hpp"
#include "mq/monomial_index.hpp"
#include "mq/structure.hpp"

namespace mqkit::keyfiles {

// One row of coefficients for each of the o polynomials, all zero until filled. The cast makes the
// product a std::size_t one.
RowKey::RowKey(int o_, int n_) : o(o_), n(n_), coefficients(static_cast<std::size_t>(o_) * row_length(n_)) {}

// Clears the six coefficient arrays; the counts o, v, n and D are left as they are.
void PrivateKey::wipe() {
    for (std::vector<int>* a : {&mf, &coeffc, &coeffd, &coeffe, &coefft, &coeffv}) wipe_elements(*a);
}

PrivateKey& PrivateKey::operator=(const PrivateKey& other) {
    // Needed because of the wipe below: assigning a key to itself would otherwise clear the very
    // values to be copied.
    if (this == &other) return *this;
    wipe();  // a copy into a smaller array reallocates: the old one goes wiped
    o = other.o, v = other.v, n = other.n, D = other.D, field = other.field;
    mf = other.mf, coeffc = other.coeffc, coeffd = other.coeffd;
    coeffe = other.coeffe, coefft = other.coefft, coeffv = other.coeffv;
    return *this;
}

// The old arrays are wiped before the moves, since a vector's move assignment may free its old
// storage without clearing it. Moving a key onto itself must leave it whole, hence the first test.
PrivateKey& PrivateKey::operator=(PrivateKey&& other) {
    if (this == &other) return *this;
    wipe();
    o = other.o, v = other.v, n = other.n, D = other.D, field = other.field;
    mf = std::move(other.mf), coeffc = std::move(other.coeffc), coeffd = std::move(other.coeffd);
    coeffe = std::move(other.coeffe), coefft = std::move(other.coefft), coeffv = std::move(other.coeffv);
    return *this;
}

// Runs on refusals and early returns too, so a key that was only partly read is cleared like a
// finished one.
RainbowPrivateKey::~RainbowPrivateKey() {
    wipe_elements(f.entries);
    wipe_elements(t);
    wipe_elements(c);
}

// One pointer to the start of each row, for callers that want an array of rows. The pointers own
// nothing and must not outlive this key's coefficients.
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
    // The flag lets a caller tell rejected counts from other notices without reading their text.
    notices.status.counts_rejected = true;
    // The parentheses make " " + counts a std::string first; intro + " " alone would try to add
    // two pointers.
    notices.add(intro + (" " + counts) + " cannot be used: no " + kind + " key is loaded\n",
                path + ": " + counts + " cannot size a " + kind + " key: " + problem);
}

// The bare style gives the text alone, without path or line end; the other adds a space, the path
// and a newline.
std::string open_failure_text(std::string_view bare, OpenFailure style, const std::string& path) {
    return style == OpenFailure::kBare ? std::string(bare) : std::string(bare) + " " + path + "\n";
}

// Reads `path` in the exact mode: `body` reads the sections (and refuses
// counts that cannot size them), then nothing may follow but, in the files
// of keys, the field record. The first problem met is the refusal.
template <class T, class Body>
Checked<T> read_exactly(const std::string& path, Body body) {
    // LineReader's constructor wants a Notices object; in this mode the outcome is taken from
    // stopped_by() and this one is never looked at.
    Notices unused;
    LineReader file(path, unused, Mode::exact);
    if (!file.is_open()) return Checked<T>::refused("cannot be opened");
    Checked<T> read = body(file);
    // Decided at compile time: a result type with a `field` member gets the field record read into
    // it, and any other type, such as SignatureAndHash, must be at the end of its file.
    if constexpr (requires { read->field; }) {
        if (read) read->field = file.read_field_and_end();
    } else {
        if (read) file.expect_end();
    }
    // Asked after the end has been checked, so it covers the sections and whatever follows them. A
    // refusal made by `body` itself, for instance over the counts, passes through the return below
    // when the reader has nothing to report.
    if (!file.stopped_by().empty()) return Checked<T>::refused(file.stopped_by());
    return read;
}

// Reads `rows` list lines of `length` values into consecutive rows of `into`.
void read_rows(LineReader& file, std::vector<int>& into, int rows, int length, const char* name) {
    // `into` must already hold rows * length values; nothing is resized here. Row i starts at i *
    // length, so with length 18 row 2 fills elements 36 to 53.
    for (int i = 0; i < rows; ++i)
        file.read_list(into.data() + static_cast<std::size_t>(i) * length, length, RowName{name, i});
}

void read_matrices(LineReader& file, mq::PolynomialSet<int>& key) {
    // Both r and the column run up to n inclusive: each matrix is n+1 by n+1, with the linear
    // coefficients in column n and the constant in the corner (n, n).
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) file.read_list(key.row(k, r), key.n + 1, RowName{"matrix_PK", k, r});
}

// The arrays of a UOV private key file after its counts (key.o, key.v), each
// allocated once at its size.
void read_private_arrays(LineReader& file, PrivateKey& key) {
    // The counts must have passed private_key_counts_problem, since they size every array here.
    // All arrays start as zeros, so a section that a lenient read does not find stays zero while
    // the later ones are still tried.
    const int o = key.o, v = key.v;
    key.n = o + v;
    // D is the number of stored quadratic coefficients of one polynomial: the pairs i <= j with i
    // < v and j < n. For o = 2 and v = 4, n is 6 and D is 6 + 5 + 4 + 3 = 18.
    key.D = static_cast<int>(private_row_length(o, v));
    const int n = key.n;
    key.mf.assign(static_cast<std::size_t>(o) * key.D, 0);
    key.coeffc.assign(static_cast<std::size_t>(o) * v, 0);
    key.coeffd.assign(static_cast<std::size_t>(o) * o, 0);
    key.coeffe.assign(o, 0);
    key.coefft.assign(static_cast<std::size_t>(n) * n, 0);
    key.coeffv.assign(n, 0);
    if (file.read_key("MF", "Matrix MF not present\n")) read_rows(file, key.mf, o, key.D, "matrix_MF");
    if (file.read_key("c", "Coeffc not present\n")) read_rows(file, key.coeffc, o, v, "coeffc");
    if (file.read_key("d", "Coeffd not present\n")) read_rows(file, key.coeffd, o, o, "coeffd");
    if (file.read_key("e", "Coeffe not present\n")) file.read_list(key.coeffe.data(), o, RowName{"coeffe"});
    if (file.read_key("t", "Coefft not present\n")) read_rows(file, key.coefft, n, n, "coefft");
    if (file.read_key("v", "Coeffv not present\n")) file.read_list(key.coeffv.data(), n, RowName{"coeffv"});
}

// o and n of a driver's key file; false (with a notice) when the file cannot
// be opened or a key of that size cannot be held.
bool read_driver_counts(LineReader& file, Notices& notices, int& o, int& n,
                        std::string (*counts_problem)(long long, long long)) {
    // The format's own count check comes in as a function, so UOV and LRS files share this code
    // with different limits. On a refusal o and n keep the values read, and the caller must not
    // size a key by them.
    if (!file.is_open()) {
        file.report_not_opened(open_failure_text("Unable to open Public Key file", OpenFailure::kWithPath, file.path()));
        return false;
    }
    o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    n = file.read_parameter("n", "Error value of n not present\n");
    const std::string problem = counts_problem(o, n);
    if (problem.empty()) return true;
    refuse_counts(notices, file.path(), "Parameters", "o = " + std::to_string(o) + " and n = " + std::to_string(n),
                  "public", problem);
    return false;
}


// Opens `path` (making its directories), lets `contents` write the file, then
// checks that all of it was written; refused with "Cannot write PATH" otherwise.
template <class Contents>
Outcome write_file(const std::string& path, Contents contents) {
    // A failure to make the directories is not reported here: the directory may exist already, and
    // if it is really missing the open below fails.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    const bool opened = file.is_open();
    if (opened) {
        contents(file);
        // Closing flushes what is still buffered, so a write that fails only then, as on a full
        // disk, also sets the stream's fail state. The test has to come after it.
        file.close();
    }
    if (opened && !file.fail()) return Done{};
    return Outcome::refused("Cannot write " + path);
}

// Values are separated by single spaces with none at the end of the line; a count of 0 gives an
// empty line. The unary plus turns a std::uint8_t into an int, which prints 65 as "65" and not as
// the letter A.
template <class T>
void write_list(std::ostream& out, const T* values, long long count) {
    for (long long i = 0; i < count; ++i) out << (i > 0 ? " " : "") << +values[i];
    out << "\n";
}

// `values` must hold rows * length elements; each run of `length` becomes one line, the layout
// read_rows takes back.
void write_rows(std::ostream& out, const std::vector<int>& values, int rows, int length) {
    for (int i = 0; i < rows; ++i) write_list(out, values.data() + static_cast<std::size_t>(i) * length, length);
}

// Writes the full square of n+1 rows, the part below the diagonal included, as read_matrices
// expects that many values on each line.
template <class T>
void write_matrices(std::ostream& out, const mq::PolynomialSet<T>& key) {
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r) write_list(out, key.row(k, r), key.n + 1);
}


// Keeps the low 8 bits of each entry, so the entries have to lie in 0 to 255 already.
template <class T>
mq::PolynomialSet<std::uint8_t> as_bytes(const mq::PolynomialSet<T>& from) {
    mq::PolynomialSet<std::uint8_t> to(from.count, from.n);
    to.entries.assign(from.entries.begin(), from.entries.end());
    return to;
}

// Names an entry by its zero-based indices, as the code uses them; the index n stands for the
// linear column or the constant's row.
std::string entry_name(int k, int r, int c) {
    return "polynomial " + std::to_string(k) + ", entry (" + std::to_string(r) + ", " + std::to_string(c) + ")";
}

// The writers write 0 below every matrix's diagonal.
std::string lower_part_problem(const mq::PolynomialSet<int>& key) {
    // Row n is part of the scan, so the last row may hold nothing but the constant at (n, n).
    // Returns the first offending entry in order of polynomial, row and column, or an empty
    // string.
    for (int k = 0; k < key.count; ++k)
        for (int r = 1; r <= key.n; ++r)
            for (int c = 0; c < r; ++c)
                if (key.at(k, r, c) != 0) return entry_name(k, r, c) + " lies below the diagonal and is not 0";
    return {};
}

// Returns why the counts cannot be used, or an empty string. A reading problem comes first,
// because a and b mean nothing after a failed read.
std::string strict_counts(LineReader& file, const char* first, const char* second, int& a, int& b,
                          std::string (*counts_problem)(long long, long long)) {
    a = file.read_parameter(first);
    b = file.read_parameter(second);
    if (!file.stopped_by().empty()) return file.stopped_by();
    if (std::string problem = counts_problem(a, b); !problem.empty())
        return std::string(first) + " = " + std::to_string(a) + ", " + second + " = " + std::to_string(b) + ": " +
               problem;
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// The UOV private key: the drivers' reader, the exact one, the writer, and
// the arrays to and from the central map.

Loaded<PrivateKey> read_private_key(const std::string& path) {
    // The lenient reader: problems end up in loaded.notices, and the caller has to look there,
    // since a key object comes back in every case.
    Loaded<PrivateKey> loaded;
    PrivateKey& key = loaded.value;
    LineReader file(path, loaded.notices);
    // Set before the first value is read, so that the reader treats the whole file as secret.
    file.keep_secret();
    if (!file.is_open()) {
        file.report_not_opened("Unable to open file");
        return loaded;
    }
    key.o = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    key.v = file.read_parameter("v", "Error Number of Vinegar Variables not present\n");
    // Must come before read_private_arrays, which multiplies these counts into array sizes. On
    // refusal the key keeps its o and v, but its arrays stay empty.
    if (const std::string problem = private_key_counts_problem(key.o, key.v); !problem.empty()) {
        refuse_counts(loaded.notices, path, "Counts",
                      "o = " + std::to_string(key.o) + " and v = " + std::to_string(key.v), "private", problem);
        return loaded;
    }
    read_private_arrays(file, key);
    return loaded;
}

Checked<PrivateKey> read_uov_private_key_strictly(const std::string& path) {
    // Shares read_private_arrays with the lenient reader. In exact mode the results of read_key
    // need no separate handling, since read_exactly asks stopped_by() at the end.
    return read_exactly<PrivateKey>(path, [](LineReader& file) -> Checked<PrivateKey> {
        file.keep_secret();
        PrivateKey key;
        key.o = file.read_parameter("o");
        key.v = file.read_parameter("v");
        // Without this test a missing or malformed count would be reported as an unusable size,
        // hiding the real cause.
        if (!file.stopped_by().empty()) return Checked<PrivateKey>::refused(file.stopped_by());
        if (const std::string problem = private_key_counts_problem(key.o, key.v); !problem.empty())
            return Checked<PrivateKey>::refused("sizes o = " + std::to_string(key.o) + ", v = " +
                                                std::to_string(key.v) + ": " + problem);
        read_private_arrays(file, key);
        return key;
    });
}

// The order of the sections is the one read_private_arrays reads. The arrays must have the sizes
// that o, v, n and D give, for the lengths are taken from those counts and not from the vectors.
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

Outcome write_private_key(const std::string& path, const PrivateKey& key) {
    return write_file(path, [&](std::ostream& file) { write_private_key(file, key); });
}

// Splits each polynomial of the central map into the file's arrays: the quadratic part with a
// vinegar row goes to mf, the linear column to coeffc (first v) and coeffd (last o), the corner to
// coeffe. Products of two oil variables have no place in these arrays and are not looked at.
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
        // Row by row from the diagonal on; uov_central_map reads the values back in this same
        // order, so the two loops must change together.
        for (int i = 0; i < v; ++i)
            for (int j = i; j < n; ++j) a.mf.push_back(f.at(k, i, j));
        for (int i = 0; i < v; ++i) a.coeffc.push_back(f.at(k, i, n));
        for (int j = 0; j < o; ++j) a.coeffd.push_back(f.at(k, v + j, n));
        a.coeffe.push_back(f.at(k, n, n));
    }
    // The lengths are known from the iterators, so each array is allocated once here and no partly
    // filled copy is left behind.
    a.coefft.assign(t.begin(), t.end());
    a.coeffv.assign(c.begin(), c.end());
    return a;
}

// The inverse of uov_private_arrays for the polynomials; t and c are not part of the result.
// Entries below the diagonal and oil-by-oil entries are not assigned.
mq::PolynomialSet<std::uint8_t> uov_central_map(const PrivateKey& a) {
    const int v = a.v, o = a.o, n = a.n;
    mq::PolynomialSet<std::uint8_t> f(o, n);
    for (int k = 0; k < o; ++k) {
        // Polynomial k starts at k * D and `at` then runs through its D values. With v = 4, o = 2
        // and D = 18, polynomial 1 starts at 18 and its entry (1, 1) is at 24, after the six
        // values of row 0.
        std::size_t at = static_cast<std::size_t>(k) * a.D;
        for (int i = 0; i < v; ++i)
            for (int j = i; j < n; ++j) f.at(k, i, j) = static_cast<std::uint8_t>(a.mf[at++]);
        // Both arrays are stored by polynomial: v values each in coeffc and o values each in
        // coeffd, which return to column n at rows 0 to v-1 and v to n-1.
        const int* vinegar = a.coeffc.data() + static_cast<std::size_t>(k) * v;
        const int* oil = a.coeffd.data() + static_cast<std::size_t>(k) * o;
        for (int i = 0; i < v; ++i) f.at(k, i, n) = static_cast<std::uint8_t>(vinegar[i]);
        for (int j = 0; j < o; ++j) f.at(k, v + j, n) = static_cast<std::uint8_t>(oil[j]);
        f.at(k, n, n) = static_cast<std::uint8_t>(a.coeffe[k]);
    }
    return f;
}

// ---------------------------------------------------------------------------
// The Rainbow private key.

void write_rainbow_private_key(std::ostream& file, const RainbowSizes& sizes, const mq::PolynomialSet<std::uint8_t>& f,
                               const std::vector<std::uint8_t>& t, const std::vector<std::uint8_t>& c) {
    const int n = sizes.n(), m = sizes.m();
    file << "rainbow\nv1\n" << sizes.v1 << "\no1\n" << sizes.o1 << "\no2\n" << sizes.o2 << "\nMF\n";
    for (int k = 0; k < m; ++k) {
        // A polynomial of the first layer has fewer variables, so its line is shorter. With v1 =
        // 2, v2 = 4 and n = 6, it has 4 + 3 = 7 values, and one of the second layer 6 + 5 + 4 + 3
        // = 18.
        const bool first_layer = k < sizes.o1;
        SecretBytes row;
        for (int i = 0; i < (first_layer ? sizes.v1 : sizes.v2()); ++i)
            for (int j = i; j < (first_layer ? sizes.v2() : n); ++j) row.push_back(f.at(k, i, j));
        write_list(file, row.data(), static_cast<long long>(row.size()));
    }
    file << "linear\n";
    SecretBytes row(n);
    // The linear part is written for all n variables in both layers, so these lines all have the
    // same length, unlike those under MF.
    for (int k = 0; k < m; ++k) {
        for (int i = 0; i < n; ++i) row[i] = f.at(k, i, n);
        write_list(file, row.data(), n);
    }
    // The constants are gathered from the m corners first, because the file keeps them together on
    // one line.
    SecretBytes constants(m);
    for (int k = 0; k < m; ++k) constants[k] = f.at(k, n, n);
    file << "e\n";
    write_list(file, constants.data(), m);
    file << "t\n";
    for (int i = 0; i < n; ++i) write_list(file, t.data() + static_cast<std::size_t>(i) * n, n);
    file << "c\n";
    write_list(file, c.data(), n);
}

// Which sizes are acceptable is up to the caller's sizes_problem, which returns an empty string to
// accept them.
Checked<RainbowPrivateKey> read_rainbow_private_key(
    const std::string& path, const std::function<std::string(const RainbowSizes&)>& sizes_problem) {
    using Result = Checked<RainbowPrivateKey>;
    return read_exactly<RainbowPrivateKey>(path, [&](LineReader& file) -> Result {
        file.keep_secret();
        RainbowPrivateKey key;  // wiped on every way out
        RainbowSizes& sizes = key.sizes;
        file.read_key("rainbow");
        sizes.v1 = file.read_parameter("v1");
        sizes.o1 = file.read_parameter("o1");
        sizes.o2 = file.read_parameter("o2");
        if (!file.stopped_by().empty()) return Result::refused(file.stopped_by());
        // Comes before the allocations below, whose sizes are products of these numbers.
        if (std::string why = sizes_problem(sizes); !why.empty())
            return Result::refused("sizes v1 = " + std::to_string(sizes.v1) + ", o1 = " + std::to_string(sizes.o1) +
                                   ", o2 = " + std::to_string(sizes.o2) + ": " + why);
        const int n = sizes.n(), m = sizes.m();
        key.f = mq::PolynomialSet<std::uint8_t>(m, n);
        SecretVector<int> row;  // the key's values, wiped when released
        file.read_key("MF");
        for (int k = 0; k < m; ++k) {
            const bool first_layer = k < sizes.o1;
            const int rows = first_layer ? sizes.v1 : sizes.v2();
            const int end = first_layer ? sizes.v2() : n;
            int count = 0;
            // Counts the same triangle-shaped region the writer walks: rows 0 to rows-1, each from
            // its diagonal up to end-1. For rows = 2 and end = 4 that is 4 + 3 = 7.
            for (int i = 0; i < rows; ++i) count += end - i;
            row.assign(count, 0);
            file.read_list(row.data(), count, RowName{"MF", k});
            // The line is read whole and then spread over the matrix in the writer's order; `at`
            // ends at `count`, as both loops cover the same pairs.
            std::size_t at = 0;
            for (int i = 0; i < rows; ++i)
                for (int j = i; j < end; ++j) key.f.at(k, i, j) = static_cast<std::uint8_t>(row[at++]);
        }
        file.read_key("linear");
        // The buffer is sized anew whenever the line length changes: n values for the linear
        // lines, m for the constants and n again for t and c.
        row.assign(n, 0);
        for (int k = 0; k < m; ++k) {
            file.read_list(row.data(), n, RowName{"linear", k});
            for (int i = 0; i < n; ++i) key.f.at(k, i, n) = static_cast<std::uint8_t>(row[i]);
        }
        file.read_key("e");
        row.assign(m, 0);
        file.read_list(row.data(), m, RowName{"e"});
        for (int k = 0; k < m; ++k) key.f.at(k, n, n) = static_cast<std::uint8_t>(row[k]);
        file.read_key("t");
        key.t.assign(static_cast<std::size_t>(n) * n, 0);
        row.assign(n, 0);
        for (int i = 0; i < n; ++i) {
            file.read_list(row.data(), n, RowName{"t", i});
            std::copy(row.begin(), row.end(), key.t.begin() + static_cast<std::ptrdiff_t>(i) * n);
        }
        file.read_key("c");
        file.read_list(row.data(), n, RowName{"c"});
        key.c.assign(row.begin(), row.end());
        // Moved so that handing the result over need not duplicate the secret arrays.
        return Result(std::move(key));
    });
}

// ---------------------------------------------------------------------------
// The Rainbow cyclic public key: the drivers' reader, the exact one with its
// structure, the writer.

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
    // Only m and n are judged here, since they alone size the matrices; the relations between all
    // six counts are the concern of rainbow_cyclic_header_problem in the strict reader.
    if (const std::string problem = rainbow_counts_problem(key.m, key.n); !problem.empty()) {
        refuse_counts(loaded.notices, path, "Parameters",
                      "m = " + std::to_string(key.m) + " and n = " + std::to_string(key.n), "public", problem);
        return loaded;
    }
    key.key = mq::PolynomialSet<int>(key.m, key.n);
    if (file.read_key("pk", "Matrix PK not present\n")) read_matrices(file, key.key);
    return loaded;
}

// The file states six counts of which three would do, so the sums are checked first. For v1 = 2,
// o1 = 2 and o2 = 2 they must be v2 = 4, m = 4 and n = 6.
std::string rainbow_cyclic_header_problem(const RainbowCounts& c) {
    const std::string counts = "o1 = " + std::to_string(c.o1) + ", o2 = " + std::to_string(c.o2) +
                               ", v1 = " + std::to_string(c.v1) + ", v2 = " + std::to_string(c.v2) +
                               ", m = " + std::to_string(c.m) + ", n = " + std::to_string(c.n);
    if (c.v2 != c.v1 + c.o1 || c.m != c.o1 + c.o2 || c.n != c.v2 + c.o2)
        return counts + ": they must satisfy v2 = v1 + o1, m = o1 + o2 and n = v2 + o2";
    // Together with m = o1 + o2 this means that both layers have at least one polynomial.
    if (!(1 <= c.o1 && c.o1 < c.m)) return counts + ": they must satisfy 1 <= o1 < m";
    if (!(1 <= c.v1 && c.v1 < c.v2 && c.v2 < c.n)) return counts + ": they must satisfy 1 <= v1 < v2 < n";
    return {};
}

// Returns the first departure from the cyclic structure, or an empty string. The checks build on
// each other: the sizes must agree with the header before entries are indexed by its counts.
std::string rainbow_cyclic_problem(const RainbowCounts& c, const mq::PolynomialSet<int>& key) {
    if (std::string problem = rainbow_cyclic_header_problem(c); !problem.empty()) return problem;
    if (key.count != c.m || key.n != c.n) return "the key does not have the sizes of its header";
    if (std::string problem = lower_part_problem(key); !problem.empty()) return problem;
    // Polynomial k's region is k-1's rotated by one: rows below v1 up to
    // column v2 through polynomial o1, rows below v2 up to column n after it.
    for (int k = 1; k < c.m; ++k) {
        // Polynomial o1 is still compared over the smaller region. With o1 = 2 and m = 4, k = 1
        // and 2 use rows below v1 and columns below v2, and k = 3 uses rows below v2 and columns
        // below n.
        const bool first_part = k <= c.o1;
        std::string found;
        // The shared rotation routine is given a callback that compares where a key maker would
        // store, so there is no second description of the rotation here.
        mq::rotate_region_run(
            first_part ? c.v1 : c.v2, first_part ? c.v2 : c.n, [&](int r, int col) { return key.at(k - 1, r, col); },
            [&](int r, int col, int value) {
                // Only the first mismatch is kept; the run goes on to its end, as the callback
                // cannot stop it.
                if (found.empty() && key.at(k, r, col) != value) found = entry_name(k, r, col);
            });
        if (!found.empty())
            return found + " is not the entry of polynomial " + std::to_string(k - 1) +
                   "'s region rotated by one, as in a cyclic key";
    }
    return {};
}

Checked<PublicKeyFile> read_rainbow_public_key_strictly(const std::string& path) {
    using Result = Checked<RainbowKey>;
    const Result read = read_exactly<RainbowKey>(path, [](LineReader& file) -> Result {
        RainbowKey c;
        // Pairs each name with the member it fills; the order of the pairs is the order of the
        // lines in the file.
        for (auto [name, value] : {std::pair{"o1", &c.o1}, {"o2", &c.o2}, {"v1", &c.v1}, {"v2", &c.v2},
                                   {"m", &c.m}, {"n", &c.n}})
            *value = file.read_parameter(name);
        if (!file.stopped_by().empty()) return Result::refused(file.stopped_by());
        // The relations are checked before the limits on m and n, so inconsistent counts are
        // explained as such.
        if (std::string problem = rainbow_cyclic_header_problem(c); !problem.empty()) return Result::refused(problem);
        if (std::string problem = rainbow_counts_problem(c.m, c.n); !problem.empty())
            return Result::refused("m = " + std::to_string(c.m) + ", n = " + std::to_string(c.n) + ": " + problem);
        c.key = mq::PolynomialSet<int>(c.m, c.n);
        file.read_key("pk");
        read_matrices(file, c.key);
        return c;
    });
    if (!read) return Checked<PublicKeyFile>::refused(read);
    // The structure is examined only after the file was read to its end, so a malformed line is
    // reported before a wrong entry.
    if (std::string problem = rainbow_cyclic_problem(*read, read->key); !problem.empty())
        return Checked<PublicKeyFile>::refused(problem);
    // Narrowed to bytes only now, when the checks that work on int entries are done. The empty
    // braces stand where an LRS key has its connection polynomial.
    return PublicKeyFile{read->v1, read->o1, read->o2, as_bytes(read->key), {}, read->field};
}

// Writes the counts in the order both readers ask for them, then the matrices. It checks nothing:
// counts.m and counts.n have to agree with key.count and key.n.
template <class T>
void write_rbcyclic_public_key(std::ostream& file, const RainbowCounts& counts, const mq::PolynomialSet<T>& key) {
    file << "o1\n" << counts.o1 << "\no2\n" << counts.o2 << "\nv1\n" << counts.v1 << "\nv2\n" << counts.v2
         << "\nm\n" << counts.m << "\nn\n" << counts.n << "\npk\n";
    write_matrices(file, key);
}

template <class T>
Outcome write_rbcyclic_public_key(const std::string& path, const RainbowCounts& counts, const mq::PolynomialSet<T>& key) {
    return write_file(path, [&](std::ostream& file) { write_rbcyclic_public_key(file, counts, key); });
}

// ---------------------------------------------------------------------------
// The UOV public key (rows): the drivers' reader, the exact one, the writer,
// and the rows to and from the matrix form.

Loaded<RowKey> read_uov_public_key(const std::string& path) {
    Loaded<RowKey> loaded;
    LineReader file(path, loaded.notices);
    int o = 0, n = 0;
    if (!read_driver_counts(file, loaded.notices, o, n, uov_counts_problem)) return loaded;
    // Replaced only after the counts were accepted; if the MPK section is missing, the key has its
    // sizes and only zeros.
    RowKey& key = loaded.value = RowKey(o, n);
    if (file.read_key("MPK", "Matrix MPK not present\n"))
        read_rows(file, key.coefficients, o, static_cast<int>(row_length(n)), "matrix_MPK");
    return loaded;
}

Checked<PublicKeyFile> read_uov_public_key_strictly(const std::string& path) {
    using Result = Checked<PublicKeyFile>;
    return read_exactly<PublicKeyFile>(path, [](LineReader& file) -> Result {
        int o = 0, n = 0;
        // Until this accepts o and n, the coefficient array must not be made from them.
        if (std::string problem = strict_counts(file, "o", "n", o, n, uov_counts_problem); !problem.empty())
            return Result::refused(problem);
        RowKey rows(o, n);
        file.read_key("MPK");
        read_rows(file, rows.coefficients, o, static_cast<int>(row_length(n)), "matrix_MPK");
        // A UOV key is described as a single layer: v1 = n - o vinegar variables, o1 = o and o2 =
        // 0. No structure check follows, as these rows have none to satisfy.
        return PublicKeyFile{n - o, o, 0, from_rows(rows), {}, 256};
    });
}

void write_uov_public_key(std::ostream& file, const RowKey& key) {
    file << "o\n" << key.o << "\nn\n" << key.n << "\nMPK\n";
    write_rows(file, key.coefficients, key.o, static_cast<int>(row_length(key.n)));
}

Outcome write_uov_public_key(const std::string& path, const RowKey& key) {
    return write_file(path, [&](std::ostream& file) { write_uov_public_key(file, key); });
}

// Packs the upper triangle of each matrix into one row: the quadratic coefficients, then n linear
// ones, then the constant. Entries below the diagonal are not read, so a key holding values there
// would lose them.
template <class T>
RowKey row_form(const mq::PolynomialSet<T>& key) {
    const int n = key.n;
    RowKey rows(key.count, n);
    // Where the linear part begins. For n = 3 there are 6 quadratic coefficients, so the linear
    // ones are at 6 to 8 and the constant is at 9.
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

// The inverse of row_form, with the same index arithmetic. Each coefficient is cut to 8 bits, so
// values are expected in 0 to 255.
mq::PolynomialSet<std::uint8_t> from_rows(const RowKey& rows) {
    const int n = rows.n;
    mq::PolynomialSet<std::uint8_t> p(rows.o, n);
    const long long linear = quadratic_monomials(n);
    for (int k = 0; k < rows.o; ++k) {
        const int* row = rows.row(k);
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j) p.at(k, i, j) = static_cast<std::uint8_t>(row[monomial_index(i, j, n)]);
            p.at(k, i, n) = static_cast<std::uint8_t>(row[linear + i]);
        }
        p.at(k, n, n) = static_cast<std::uint8_t>(row[linear + n]);
    }
    return p;
}

// ---------------------------------------------------------------------------
// The LRS public key: the drivers' reader, the exact one with its structure,
// the writer.

Loaded<LrsKey> read_lrs_public_key(const std::string& path) {
    Loaded<LrsKey> loaded;
    LineReader file(path, loaded.notices);
    int o = 0, n = 0;
    if (!read_driver_counts(file, loaded.notices, o, n, lrs_counts_problem)) return loaded;
    // The connection polynomial gets one value per polynomial of the key. Both parts exist at full
    // size before reading, so a missing section leaves zeros.
    LrsKey& lrs = loaded.value = LrsKey{mq::PolynomialSet<int>(o, n), std::vector<int>(o)};
    if (file.read_key("pk", "Matrix PK not present\n")) read_matrices(file, lrs.key);
    if (file.read_key("ConnectionPolynomial", "Connection Polynomial not present\n"))
        file.read_list(lrs.connection.data(), o, RowName{"conn_poly_array"});
    return loaded;
}

// Returns why the key is not the continuation of its recurrence, or an empty string. The sizes and
// the length of `connection` are settled first, because the recurrence run depends on both.
std::string lrs_problem(const mq::PolynomialSet<int>& key, const std::vector<int>& connection, int field) {
    const int n = key.n, m = key.count;
    // The smallest n grows with the number of polynomials: m = 3 needs n of at least 4.
    if (m < 1 || n < 2 * m - 2)
        return "o = " + std::to_string(m) + ", n = " + std::to_string(n) + ": an LRS key needs o >= 1 and n >= 2*o - 2";
    if (static_cast<int>(connection.size()) != m) return "the connection polynomial does not have o values";
    if (std::string problem = lower_part_problem(key); !problem.empty()) return problem;
    for (int k = 0; k < m; ++k) {
        std::string found;
        // The recurrence is run over the key itself: the first callback multiplies in the key's
        // field, the second reads entries, and the third compares each computed value with the
        // stored one instead of storing it. For order 16 the operands are cut to four bits before
        // gf16::mul.
        mq::continue_recurrence(
            n, m, connection, [field](int a, int b) { return field == 16 ? gf16::mul(a & 0xF, b & 0xF) : mulTable(a, b); },
            [&](int r, int c) { return key.at(k, r, c); },
            [&](int r, int c, int value) {
                if (found.empty() && key.at(k, r, c) != value) found = entry_name(k, r, c);
            });
        if (!found.empty()) return found + " does not continue the recurrence of the connection polynomial";
    }
    return {};
}

Checked<PublicKeyFile> read_lrs_public_key_strictly(const std::string& path) {
    using Result = Checked<LrsKey>;
    const Result read = read_exactly<LrsKey>(path, [](LineReader& file) -> Result {
        int o = 0, n = 0;
        if (std::string problem = strict_counts(file, "o", "n", o, n, lrs_counts_problem); !problem.empty())
            return Result::refused(problem);
        // lrs_problem has the same condition, but it runs on a key already read; testing it here
        // refuses the sizes before the matrices are allocated.
        if (o < 1 || n < 2 * o - 2)
            return Result::refused("o = " + std::to_string(o) + ", n = " + std::to_string(n) +
                                   ": an LRS key needs o >= 1 and n >= 2*o - 2");
        LrsKey lrs{mq::PolynomialSet<int>(o, n), std::vector<int>(o)};
        file.read_key("pk");
        read_matrices(file, lrs.key);
        file.read_key("ConnectionPolynomial");
        file.read_list(lrs.connection.data(), o, RowName{"conn_poly_array"});
        return lrs;
    });
    if (!read) return Checked<PublicKeyFile>::refused(read);
    // Needs the field record, which read_exactly fills in after the sections, since the field
    // decides which multiplication the recurrence uses.
    if (std::string problem = lrs_problem(read->key, read->connection, read->field); !problem.empty())
        return Checked<PublicKeyFile>::refused(problem);
    // As with UOV, a single layer: n - o vinegar variables, o oil variables and o2 = 0.
    const int o = read->key.count, n = read->key.n;
    return PublicKeyFile{n - o, o, 0, as_bytes(read->key),
                         std::vector<std::uint8_t>(read->connection.begin(), read->connection.end()), read->field};
}

// The connection's length comes from the vector, whereas the readers expect key.count values, so
// the two must be equal.
template <class T>
void write_lrs_public_key(std::ostream& file, const mq::PolynomialSet<T>& key, const std::vector<T>& connection) {
    file << "o\n" << key.count << "\nn\n" << key.n << "\npk\n";
    write_matrices(file, key);
    file << "ConnectionPolynomial\n";
    write_list(file, connection.data(), static_cast<long long>(connection.size()));
}

template <class T>
Outcome write_lrs_public_key(const std::string& path, const mq::PolynomialSet<T>& key, const std::vector<T>& connection) {
    return write_file(path, [&](std::ostream& file) { write_lrs_public_key(file, key, connection); });
}

// ---------------------------------------------------------------------------
// The signature and hash value file.

Loaded<SignatureAndHash> read_signature_and_hash(const std::string& path, std::optional<ValueCounts> counts,
                                                 OpenFailure open_failure) {
    Loaded<SignatureAndHash> loaded;
    SignatureAndHash& values = loaded.value;
    // Without counts both vectors stay empty, and the sections below are recognised but their
    // values skipped.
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

Checked<SignatureAndHash> read_signature_and_hash_strictly(const std::string& path, ValueCounts counts) {
    using Result = Checked<SignatureAndHash>;
    // Checked before the vectors are made: a negative count converted to an unsigned size would
    // ask for an enormous allocation.
    if (counts.hash < 0 || counts.signature < 0 || counts.hash > kMaxCount || counts.signature > kMaxCount)
        return Result::refused("no signature of these sizes");
    // SignatureAndHash gets no field record, so after the signature line the file must end.
    return read_exactly<SignatureAndHash>(path, [&](LineReader& file) -> Result {
        SignatureAndHash values{std::vector<int>(counts.hash), std::vector<int>(counts.signature)};
        file.read_key("Hashvalue");
        file.read_list(values.hash.data(), counts.hash, RowName{"hashvalue"});
        file.read_key("Signature");
        file.read_list(values.signature.data(), counts.signature, RowName{"signature"});
        return values;
    });
}

// The values are written as they are; their numbers are not recorded, which is why the strict
// reader has to be told both counts.
void write_signature_and_hash(std::ostream& file, const SignatureAndHash& values) {
    file << "Hashvalue\n";
    write_list(file, values.hash.data(), static_cast<long long>(values.hash.size()));
    file << "Signature\n";
    write_list(file, values.signature.data(), static_cast<long long>(values.signature.size()));
}

Outcome write_signature_and_hash(const std::string& path, const SignatureAndHash& values) {
    return write_file(path, [&](std::ostream& file) { write_signature_and_hash(file, values); });
}

// ---------------------------------------------------------------------------
// Recognising a file's format.

namespace {

// A file with fewer lines than i + 1 simply does not match, so the table's tests need no length
// checks of their own.
bool line_is(const HeadLines& lines, std::size_t i, std::string_view word) {
    return i < lines.size() && lines[i] == word;
}

// Views into `head`: a private key's text is copied nowhere.
HeadLines head_lines_of(std::string_view head) {
    // Stops after kHeadLines lines. The views are valid only while the text behind `head` lives.
    HeadLines lines;
    for (std::size_t start = 0; start < head.size() && static_cast<int>(lines.size()) < kHeadLines;) {
        std::size_t end = head.find('\n', start);
        // The last piece counts as a line even without a newline, which also covers a line cut off
        // by the end of the head.
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(start, end - start);
        // Lets files with CRLF line ends be recognised like those with plain newlines.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

const std::vector<FormatRow>& formats() {
    // The public keys that start as a UOV private key does come before it.
    static const std::vector<FormatRow> rows = {
        {Format::uov_public_key, "a UOV public key", false,
         [](const HeadLines& l) { return line_is(l, 0, "o") && line_is(l, 2, "n") && line_is(l, 4, "MPK"); }},
        {Format::lrs_public_key, "an LRS public key", false,
         [](const HeadLines& l) { return line_is(l, 0, "o") && line_is(l, 2, "n") && line_is(l, 4, "pk"); }},
        {Format::uov_private_key, "a UOV private key", true,
         [](const HeadLines& l) { return line_is(l, 0, "o"); }},
        {Format::rainbow_private_key, "a Rainbow private key", true,
         [](const HeadLines& l) { return line_is(l, 0, "rainbow"); }},
        {Format::rainbow_cyclic_public_key, "a Rainbow cyclic public key", false,
         [](const HeadLines& l) { return line_is(l, 0, "o1"); }},
        {Format::seeded_public_key, "a seeded public key", false,
         [](const HeadLines& l) { return line_is(l, 0, "structure"); }},
        {Format::compact_public_key, "a compact public key", false,
         [](const HeadLines& l) { return line_is(l, 0, kCompactMagic.substr(0, kCompactMagic.size() - 1)); }},
        {Format::signature_and_hash, "a signature and hash value file", false,
         [](const HeadLines& l) { return line_is(l, 0, "Hashvalue"); }},
    };
    return rows;
}

// A linear search through the table; the order of the rows does not matter here, unlike in
// recognise.
const FormatRow& format_row(Format format) {
    for (const FormatRow& row : formats())
        if (row.format == format) return row;
    return formats().front();  // every format has its row
}

std::optional<Format> recognise(std::string_view head) {
    // An empty head gives no lines, so no row matches and the result is nullopt.
    const HeadLines lines = head_lines_of(head);
    for (const FormatRow& row : formats())
        if (row.holds(lines)) return row.format;
    return std::nullopt;
}

Checked<Format> recognise_file(const std::string& path) {
    // The head may be that of a private key, so it is kept in a secret string and examined through
    // views. 4096 bytes are read at most, however long the file is.
    SecretString head(4096, '\0');
    std::size_t got = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Checked<Format>::refused(std::string("cannot be opened: ") + std::strerror(errno));
    // A single read may return fewer bytes than asked for, so reading goes on until the buffer is
    // full or nothing more comes; the format is then judged by what was received.
    while (got < head.size()) {
        const ssize_t part = ::read(fd, head.data() + got, head.size() - got);
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += static_cast<std::size_t>(part);
    }
    ::close(fd);
    const std::optional<Format> format = recognise(std::string_view(head.data(), got));
    if (!format) return Checked<Format>::refused("line 1: not a file of mqkeygen or mqsign");
    return *format;
}

#define MQKIT_KEYFILES_POLYNOMIAL_WRITERS(T)                                                                    \
    template Outcome write_lrs_public_key(const std::string&, const mq::PolynomialSet<T>&, const std::vector<T>&); \
    template Outcome write_rbcyclic_public_key(const std::string&, const RainbowCounts&, const mq::PolynomialSet<T>&); \
    template void write_lrs_public_key(std::ostream&, const mq::PolynomialSet<T>&, const std::vector<T>&);      \
    template void write_rbcyclic_public_key(std::ostream&, const RainbowCounts&, const mq::PolynomialSet<T>&);  \
    template RowKey row_form(const mq::PolynomialSet<T>&);
// The templates are defined in this source file, so other sources can link only against the
// versions instantiated here: int for keys as read, std::uint8_t for keys held as bytes. A further
// element type needs its own line.
MQKIT_KEYFILES_POLYNOMIAL_WRITERS(int)
MQKIT_KEYFILES_POLYNOMIAL_WRITERS(std::uint8_t)
#undef MQKIT_KEYFILES_POLYNOMIAL_WRITERS

}  // namespace mqkit::keyfiles
