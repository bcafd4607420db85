#pragma once
// The file formats the signature tools read and mqkeygen and mqsign write:
// private keys, the Rainbow cyclic public key, the UOV and LRS public keys of
// the toolkit's own drivers, and the signature and hash file. Each has two
// readers: the drivers' (lenient line rules, see line_reader.hpp), which
// return the typed content with the notices met, and the strict one of
// mqsign and mqverify, which takes exactly what the writer beside it writes
// and checks that a structured key follows its structure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "keyfiles/checked.hpp"
#include "keyfiles/limits.hpp"
#include "keyfiles/line_reader.hpp"
#include "mq/forms.hpp"
#include "mq/polynomial_set.hpp"
#include "mq/seed_expander.hpp"
#include "mq/shape.hpp"

namespace mqkit::keyfiles {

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
    mq::PolynomialSet<int> key;   // count = o
    std::vector<int> connection;  // g0 .. g(o-1)
    int field = 256;              // the strict reader's: the field record's order
};

// The counts at the head of a Rainbow cyclic public key file.
struct RainbowCounts {
    int o1 = 0, o2 = 0, v1 = 0, v2 = 0, m = 0, n = 0;
};

struct RainbowKey : RainbowCounts {
    mq::PolynomialSet<int> key;  // m polynomials over n variables; empty when the counts were refused
    int field = 256;             // the strict reader's: the field record's order
};

// The arrays of a private key, each row after row; wiped when it goes or is
// assigned over (the arrays are sized once, never grown).
struct PrivateKey {
    int o = 0, v = 0, n = 0, D = 0;
    std::vector<int> mf;      // o rows of D
    std::vector<int> coeffc;  // o rows of v
    std::vector<int> coeffd;  // o rows of o
    std::vector<int> coeffe;  // o
    std::vector<int> coefft;  // n rows of n
    std::vector<int> coeffv;  // n
    int field = 256;          // the strict reader's: the field record's order

    PrivateKey() = default;
    PrivateKey(const PrivateKey&) = default;
    PrivateKey(PrivateKey&&) = default;
    PrivateKey& operator=(const PrivateKey& other);
    PrivateKey& operator=(PrivateKey&& other);
    ~PrivateKey() { wipe(); }
    void wipe();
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

// Writers of a file by its path; refused with "Cannot write PATH" when the
// file cannot be written. Missing directories are created. The polynomial
// writers take int or byte entries (instantiated for both).
Outcome write_uov_public_key(const std::string& path, const RowKey& key);
template <class T>
Outcome write_lrs_public_key(const std::string& path, const mq::PolynomialSet<T>& key, const std::vector<T>& connection);
template <class T>
Outcome write_rbcyclic_public_key(const std::string& path, const RainbowCounts& counts, const mq::PolynomialSet<T>& key);
Outcome write_signature_and_hash(const std::string& path, const SignatureAndHash& values);
Outcome write_private_key(const std::string& path, const PrivateKey& key);

// The same contents on a stream, for a writer that opens the file itself
// (the stream's state tells whether all of it was written).
void write_uov_public_key(std::ostream& file, const RowKey& key);
template <class T>
void write_lrs_public_key(std::ostream& file, const mq::PolynomialSet<T>& key, const std::vector<T>& connection);
template <class T>
void write_rbcyclic_public_key(std::ostream& file, const RainbowCounts& counts, const mq::PolynomialSet<T>& key);
void write_signature_and_hash(std::ostream& file, const SignatureAndHash& values);
void write_private_key(std::ostream& file, const PrivateKey& key);

// The signer's private keys. The UOV private key file is the one above:
// "o", "v", "MF" (o lines: x_i*x_j for i < v, j from i to n-1), "c" (o lines:
// the vinegar linear terms), "d" (o lines: the oil linear terms), "e" (the
// constants), "t" (n lines), "v" (the vector c). The Rainbow private key has a
// format of its own, read strictly (see line_reader.hpp):
//
//   rainbow           key line that tells it from a UOV private key ("o")
//   v1, o1, o2        each a key line and a value line
//   MF                m lines: polynomial k's quadratic coefficients x_i*x_j, row
//                     by row (i, then j from i): layer 1 (k < o1) i < v1, j < v2;
//                     layer 2 i < v2, j < n
//   linear            m lines of n values: x_0 .. x_(n-1) (layer 1: 0 from v2 on)
//   e                 one line of m constants
//   t                 n lines of n values: the matrix t of T(s) = t*s + c
//   c                 one line of n values
//
// Both hold the central map f (upper-triangular matrices, see
// mq/polynomial_set.hpp) and the affine map T(s) = t*s + c.

struct RainbowSizes {
    int v1 = 0, o1 = 0, o2 = 0;
    int v2() const { return v1 + o1; }
    int n() const { return v1 + o1 + o2; }
    int m() const { return o1 + o2; }
};

// Wiped when it goes (also when a reading fails halfway).
struct RainbowPrivateKey {
    RainbowSizes sizes;
    mq::PolynomialSet<std::uint8_t> f;
    std::vector<std::uint8_t> t;  // n x n, row by row
    std::vector<std::uint8_t> c;  // n
    int field = 256;

    RainbowPrivateKey() = default;
    RainbowPrivateKey(const RainbowPrivateKey&) = delete;
    RainbowPrivateKey(RainbowPrivateKey&&) = default;
    RainbowPrivateKey& operator=(const RainbowPrivateKey&) = delete;
    RainbowPrivateKey& operator=(RainbowPrivateKey&&) = delete;
    ~RainbowPrivateKey();
};

void write_rainbow_private_key(std::ostream& file, const RainbowSizes& sizes, const mq::PolynomialSet<std::uint8_t>& f,
                               const std::vector<std::uint8_t>& t, const std::vector<std::uint8_t>& c);

// Reads a Rainbow private key strictly ("line N: why" when refused).
// `sizes_problem` tells why keys of the sizes read cannot be held ("" when
// they can), asked before anything is allocated.
Checked<RainbowPrivateKey> read_rainbow_private_key(const std::string& path,
                                                    const std::function<std::string(const RainbowSizes&)>& sizes_problem);

// Reads a UOV private key file strictly, as write_private_key writes it.
Checked<PrivateKey> read_uov_private_key_strictly(const std::string& path);

// The arrays of a UOV private key file from the central map (o polynomials
// over n = v + o variables) and T, and back (the arrays' values in 0 to 255).
PrivateKey uov_private_arrays(int v, const mq::PolynomialSet<std::uint8_t>& f, const std::vector<std::uint8_t>& t,
                              const std::vector<std::uint8_t>& c);
mq::PolynomialSet<std::uint8_t> uov_central_map(const PrivateKey& arrays);

// The signer's seeded public keys (structures seeded and cyclic-seeded), read
// strictly (see line_reader.hpp):
//
//   structure         key line, then "seeded" or "cyclic-seeded"
//   expander          key line, then "aes128ctr" or "shake256"
//   scheme            key line, then "uov" or "rainbow"
//   v1, o1, o2        each a key line and a value line (UOV: v, o and 0)
//   seed              key line, then the 16-byte seed as 32 hex digits
//   stored            key line, then m lines: polynomial k's stored
//                     coefficients, row by row of its upper-triangular matrix
//                     over the variables and 1 (row r: columns r to n), less
//                     the entries the seed gives (sign/seed_given.hpp)
//
// Which entries the seed gives is the signer's rule; the reader asks it
// through `layout` for the number of stored values of every polynomial.
struct SeededPublicKey {
    mq::Structure structure = *mq::structure_named("seeded");
    mq::Expander expander = mq::Expander::aes128ctr;
    mq::Scheme scheme = mq::Scheme::uov;
    int v1 = 0, o1 = 0, o2 = 0;
    mq::Seed seed{};
    std::vector<std::vector<std::uint8_t>> stored;  // one row per polynomial
    int field = 256;  // read from the field record
};

void write_seeded_public_key(std::ostream& file, const SeededPublicKey& key);

// Reads a seeded public key; "line N: why" when refused. `layout` is given
// the head (everything before "stored") and gives the stored values of each
// polynomial, or why keys of it cannot be held; it is asked before anything
// is allocated.
using SeededLayout = std::function<Checked<std::vector<long long>>(const SeededPublicKey& head)>;
Checked<SeededPublicKey> read_seeded_public_key(const std::string& path, const SeededLayout& layout);

// The rows of the UOV public key file from the matrix form: quadratic
// coefficients in monomial_index order, then the linear ones and the
// constant; and back (values in 0 to 255).
template <class T>
RowKey row_form(const mq::PolynomialSet<T>& key);
mq::PolynomialSet<std::uint8_t> from_rows(const RowKey& rows);

// ---------------------------------------------------------------------------
// The strict readers of the public key and signature files mqkeygen and
// mqsign write. Each takes exactly what its writer writes (values as written,
// single spaces, no line after the last section) and refuses a structured key
// whose header does not add up (Rainbow cyclic: v2 = v1 + o1, m = o1 + o2,
// n = v2 + o2, 1 <= o1 < m, 1 <= v1 < v2 < n; LRS: o >= 1, n >= 2o - 2) or
// whose stored entries do not follow its structure (a cyclic key's rotated
// regions, an LRS key's generated columns, every matrix's part below the
// diagonal 0), so that every verifier of the file sees one key.

// A public key file of the formats above (the seeded ones are read by
// read_seeded_public_key): the sizes, the polynomials, LRS's connection.
struct PublicKeyFile {
    int v1 = 0, o1 = 0, o2 = 0;  // UOV: v, o and 0
    mq::PolynomialSet<std::uint8_t> p;
    std::vector<std::uint8_t> connection;  // LRS: g0 .. g(o-1); else empty
    int field = 256;                       // the field record's order
};

Checked<PublicKeyFile> read_uov_public_key_strictly(const std::string& path);
Checked<PublicKeyFile> read_lrs_public_key_strictly(const std::string& path);
Checked<PublicKeyFile> read_rainbow_public_key_strictly(const std::string& path);

// Why the header or the entries of a structured key do not follow its
// structure ("" when they do).
std::string rainbow_cyclic_header_problem(const RainbowCounts& counts);
std::string rainbow_cyclic_problem(const RainbowCounts& counts, const mq::PolynomialSet<int>& key);
std::string lrs_problem(const mq::PolynomialSet<int>& key, const std::vector<int>& connection, int field = 256);

// The signature of a signature and hash file with `counts` values, read
// strictly.
Checked<SignatureAndHash> read_signature_and_hash_strictly(const std::string& path, ValueCounts counts);

// ---------------------------------------------------------------------------
// Which format a file holds, told by its first lines.
enum class Format {
    uov_private_key,
    rainbow_private_key,
    uov_public_key,
    lrs_public_key,
    rainbow_cyclic_public_key,
    seeded_public_key,
    compact_public_key,  // binary: keyfiles/compact_key.hpp
    signature_and_hash,
};

// A file's first lines (at most kHeadLines), without line breaks.
inline constexpr int kHeadLines = 5;
using HeadLines = std::vector<std::string_view>;

// One format; a new one is a row of formats() and its reader.
struct FormatRow {
    Format format;
    const char* name;   // for messages: "a UOV private key"
    bool private_key;   // holds a secret
    bool (*holds)(const HeadLines& lines);
};

// The formats, in the order they are tried.
const std::vector<FormatRow>& formats();
const FormatRow& format_row(Format format);

// The format of the file whose first bytes are `head` (nothing read beyond);
// nullopt when none matches.
std::optional<Format> recognise(std::string_view head);

// The format of the file at `path`, from its first 4 KiB, read without a
// stream and wiped after (they may be a private key's); the problem names
// why none matches.
Checked<Format> recognise_file(const std::string& path);

}  // namespace mqkit::keyfiles
