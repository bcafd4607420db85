#pragma once
// The vector evaluation engine: public keys converted once into packed layouts
// and evaluated by a backend chosen at run time (gfni512, gfni256, avx2,
// portable).
//
// A packed key stores what its form does not determine: every coefficient of a
// plain key, monomial after monomial with the m coefficients of one monomial
// side by side; for a cyclic key one region run and the oil blocks; for an LRS
// key the gamma values and the oil blocks; for a seeded key (engine/pack_seeded.hpp)
// the 16-byte seed and the parts the seed does not give. Coefficients take one
// byte each in GF(256) and GF(31) (values 0..30); GF(16) plain blocks pack two
// per byte (polynomial 2j of a monomial in the low nibble of its byte j, as
// the standard UOV files do), while its cyclic runs and LRS multipliers keep
// one element (0..15) per byte.
//
// Keys come from the raw arrays of the table core (mq/key_arrays.hpp): matrix
// form MP[k][i][j] (i <= j, coefficient of x_i*x_j, no linear terms), row form
// MPK[k][c] (quadratic monomials by i then j, then the n linear ones), the
// geometric form's Gamma[k]. The conversion trusts the structure the
// generators gave the key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/aligned_memory.hpp"
#include "mq/forms.hpp"
#include "mq/key_arrays.hpp"
#include "mq/seed_expander.hpp"

namespace mqkit::engine {

// Bytes the kernels stream (packed keys, expanded seeded keys, column copies),
// always 32 bytes past a cache line: the place where every backend streams at
// its best, rather than wherever the heap puts them (engine/README.md).
using KeyBytes = AlignedBytes<64, 32>;

// Every failure the library reports: unknown or absent backend, a form the
// field has no packed layout for, sizes the form cannot have.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Field { gf256, gf31, gf16 };

const char* field_name(Field f);

namespace detail {

// The packed layouts, one per form and scheme.
// The seeded form is `seeded` (UOV) or `rainbow_seeded`; the cyclic-seeded
// form has the cyclic layouts with runs from the seed.
enum class Kind { row, matrix, cyclic, lrs, rainbow_cyclic, rainbow_lrs, seeded, rainbow_seeded };
// "row", "matrix", "cyclic", "lrs", "rainbow_cyclic", "rainbow_lrs", "seeded", "rainbow_seeded"
const char* kind_name(Kind k);

// The sizes a layout is planned from: n variables, m polynomials; v vinegar
// variables (Rainbow: v1) and, for Rainbow, the layers o1 + o2 = m.
struct Dims {
    int n = 0;
    int m = 0;
    int v = 0;
    int o1 = 0;
    int o2 = 0;
};

}  // namespace detail

namespace detail {

// Monomials x_i*x_j for j in [j0, j1); i < 0 stands for the linear x_j.
struct Span {
    int i, j0, j1;
};

// Coefficients of polynomials [k0, k0+count) on the monomials of `spans`,
// monomial after monomial, `stride` bytes per monomial (count padded so that
// the vector backends' chunks repeat after few monomials; GF(16): count
// nibbles in a multiple of 8 bytes). The monomial count
// is padded with zero coefficients to a multiple of 16.
// A block `from_seed` is not in the packed key: the evaluator expands it
// from the seed, at its offset in a buffer of Layout::full_bytes.
struct PlainBlock {
    int k0 = 0, count = 0, stride = 0;
    std::size_t monomials = 0, padded = 0, offset = 0;
    std::vector<Span> spans;
    bool from_seed = false;
};

// Polynomial k0+d adds sum over u of run[u] * mon[(u + d) mod length], the
// region run of polynomial k0 correlated with the region's monomial run.
struct CyclicGroup {
    int k0 = 0, count = 0;
    std::size_t length = 0, offset = 0;
    std::vector<Span> spans;
    bool from_seed = false;
};

// Polynomial k0+d adds sum over t of gamma[d]^t * mon[t].
struct LrsGroup {
    int k0 = 0, count = 0;
    std::size_t length = 0, offset = 0;
    std::vector<Span> spans;
};

struct Layout {
    Field field = Field::gf256;
    mq::Form form{};  // the planned form (none in an empty layout)
    mq::Shape shape;
    Kind kind = Kind::row;
    Dims dims;
    std::vector<PlainBlock> plains;
    std::vector<CyclicGroup> cyclics;
    std::vector<LrsGroup> lrs;
    std::size_t key_bytes = 0;      // bytes the evaluation reads, padding included (seeded: what is stored, and the seed)
    KeyBytes bytes;  // the key, with zeroed slack after it for vector over-reads
    // Seeded keys: the parts from the seed lie after the stored ones, up to
    // full_bytes; expand writes them into a buffer of full_bytes (plus slack)
    // in the stream's order (mq/seed_regions.hpp). Null for keys without a seed.
    std::size_t full_bytes = 0;
    mq::Expander expander = mq::Expander::aes128ctr;
    mq::Seed seed{};
    void (*expand)(const Layout& layout, std::uint8_t* full) = nullptr;
};

// The same key with every part in plain blocks (cyclic and LRS groups, and
// parts from the seed, become blocks of their polynomials), its coefficients
// read from `bytes` (the key's bytes, or the full buffer of a seeded key
// already expanded). The result owns its bytes and has no seed.
Layout as_plain(const Layout& key, const std::uint8_t* bytes);
// Bytes the plain blocks of as_plain(key) stream, without building them.
std::size_t plain_bytes(const Layout& key);
// The layout of `form` with its stored parts filled from `key`; the parts
// from a seed are planned, not filled.
// The packed layout of a form for a shape's scheme; an Error for a form
// without a packer.
Kind kind_of(mq::Form form, const mq::Shape& shape);
Layout pack_stored(Field field, mq::Form form, const mq::KeyArrays& key, const mq::Shape& shape);

}  // namespace detail

// A key in its packed layout. Movable, not copyable; immutable once built.
class PackedKey {
public:
    PackedKey() = default;
    explicit PackedKey(detail::Layout layout) : layout_(std::make_shared<detail::Layout>(std::move(layout))) {}

    Field field() const { return layout_->field; }
    mq::Form form() const { return layout_->form; }
    const mq::Shape& shape() const { return layout_->shape; }
    // Bytes of the packed key the evaluation streams (coefficients, run,
    // gamma values; stride padding included, slack not).
    std::size_t key_bytes() const { return layout_->key_bytes; }
    const detail::Layout& layout() const { return *layout_; }
    bool empty() const { return layout_ == nullptr; }
    bool seeded() const { return layout_->expand != nullptr; }

private:
    std::shared_ptr<const detail::Layout> layout_;
};

// Converts a key held in the table core's arrays (those its form fills: the
// rows of the standard form, the matrices of the others, and the geometric
// form's Gamma) once; the shape's scheme picks UOV or Rainbow. Throws Error on
// sizes the form cannot have (m < 1, n < 1; structured forms need v >= 1 and,
// for Rainbow, o1, o2 >= 1), on the geometric form in GF(31) and on the
// seeded forms (packed with their seed: pack_seeded in engine/pack_seeded.hpp).
PackedKey pack(Field field, mq::Form form, const mq::KeyArrays& key, const mq::Shape& shape);

// A standard-form key straight from its coefficient vectors, without the
// table core's int rows. A monomial x_i*x_j's vector holds its m
// coefficients as a plain block stores them (a byte each; GF(16) two a byte,
// coefficient 2t in the low nibble of byte t); run(i, j), i <= j < n, gives
// the vectors of x_i*x_j, x_i*x_(j+1), ..., `count` of them one after
// another (count >= 1, j + count <= n). No linear terms. The same packed key
// as pack(field, mq::Form::standard, ...) of those rows.
struct VectorRun {
    const std::uint8_t* vectors;
    int count;
};
PackedKey pack_vectors(Field field, const mq::Shape& shape, const std::function<VectorRun(int i, int j)>& run);

// Bytes of a packed key of this form and shape, without building it (a
// seeded form: its seed and what it stores); GF(256) and GF(31) keys have the
// same size, GF(16) ones their own.
std::size_t packed_key_bytes(mq::Form form, const mq::Shape& shape);
std::size_t packed_key_bytes(Field field, mq::Form form, const mq::Shape& shape);

// What an evaluator evaluates:
//   compact     the key as packed; a seeded key's seed is expanded at every
//               evaluation (what a verifier holding only the packed key pays)
//   structured  the seed expanded once when the evaluator is built; cyclic
//               runs and LRS multipliers kept
//   plain       every coefficient expanded once into plain blocks
//   automatic   plain while the plain blocks fit the limit of the key's
//               structure (below), else structured
// A key without a seed or structure has only the plain representation; one
// without a seed evaluates compact as structured.
enum class Representation { compact, structured, plain, automatic };
// "compact", "structured", "plain", "automatic"
const char* representation_word(Representation r);

// Where automatic stops expanding structured keys into plain blocks, in bytes
// of the plain blocks: the plain kernels beat the correlation while the key
// stays in the cache (1 MiB), and beat the Horner chains up to about 8 MiB
// (measured in engine/README.md).
inline constexpr std::size_t kCyclicPlainLimit = std::size_t{1} << 20;
inline constexpr std::size_t kLrsPlainLimit = std::size_t{8} << 20;
// GF(16) plain blocks stream half the bytes for the same work of the
// correlation and Horner chains: the plain key won at every size measured
// (up to 9.2 MiB of plain blocks, engine/README.md), for both structures.
inline constexpr std::size_t kGf16PlainLimit = std::size_t{16} << 20;

namespace detail {
// One instruction set's kernels for one field. Buffers may be read (and
// scratch written) up to 128 bytes past their length; the evaluator
// provides that slack. Results are field elements in out[0 .. count).
// The kWorkCache bytes before `work` belong to one Evaluator, are zero when
// it is built and keep their contents between calls: a kernel's cache of
// what depends on sizes alone (lane patterns).
inline constexpr std::size_t kWorkCache = 8192;
struct Kernels {
    // The monomial run of spans[0 .. count) at the point x (n values) into
    // mon; returns its length. May write past the run's end.
    std::size_t (*monomials)(std::uint8_t* mon, const std::uint8_t* x, int n, const Span* spans, std::size_t count,
                             void* work);
    // out[k] = sum over mu < monomials of mon[mu] * coef[mu * stride + k]
    // (with plain_by_columns: coef[k * stride + mu], the block by columns;
    // GF(16): coefficient k is nibble k of the monomial's packed row).
    // monomials is a multiple of 16; work holds work_bytes(stride) bytes.
    void (*plain)(const std::uint8_t* coef, int stride, const std::uint8_t* mon, std::size_t monomials, int count,
                  std::uint8_t* out, void* work);
    // out[d] = sum over t < length of mon[t] * run[(t - d) mod length], from
    // the run reversed: reversed[i] = run[(-i) mod length] for i < length +
    // max(count, 128) + 256, so that polynomial d's coefficient of monomial t
    // is reversed[length - t + d]; the 16 bytes before reversed may be read
    // too. mon is zero from length up to the next multiple of 16.
    void (*correlate)(const std::uint8_t* reversed, std::size_t length, const std::uint8_t* mon, int count,
                      std::uint8_t* out, void* work);
    // out[d] = sum over t < length of gamma[d]^t * mon[t]; mon is zero for
    // 256 bytes from length on. GF(256) and GF(16) (null in GF(31)).
    void (*horner)(const std::uint8_t* gamma, int count, const std::uint8_t* mon, std::size_t length,
                   std::uint8_t* out, void* work);
    // Whether plain takes its blocks by columns (the evaluator transposes
    // each block once, when it is built).
    bool plain_by_columns = false;
    // Non-null: plain takes each block's rows as this rearranges them into
    // a buffer of the block's size (the evaluator does so once, when it is
    // built); the stride passed is the block's own.
    void (*arrange)(const std::uint8_t* coef, int stride, std::size_t monomials, std::uint8_t* out) = nullptr;
    // Non-null: the bytes arrange writes, when more than the block's (values
    // made from the coefficients besides them).
    std::size_t (*arranged_bytes)(int stride, std::size_t monomials) = nullptr;
};
// Scratch every kernel may use, for strides and counts up to `width` and
// points of n values.
std::size_t work_bytes(int width, int n);
}  // namespace detail

class Backend {
public:
    constexpr Backend(const char* name, const detail::Kernels* gf256, const detail::Kernels* gf31,
                      const detail::Kernels* gf16)
        : name_(name), gf256_(gf256), gf31_(gf31), gf16_(gf16) {}
    std::string_view name() const { return name_; }
    const detail::Kernels& kernels(Field f) const {
        return f == Field::gf256 ? *gf256_ : f == Field::gf31 ? *gf31_ : *gf16_;
    }

private:
    const char* name_;
    const detail::Kernels* gf256_;
    const detail::Kernels* gf31_;
    const detail::Kernels* gf16_;
};

// Every backend name, best first: gfni512, gfni256, avx2, portable.
const std::vector<std::string_view>& backend_names();
// Whether this build has the backend and this processor can run it.
bool backend_present(std::string_view name);
// The best backend this processor runs (from CPUID, decided once).
const Backend& best_backend();
// A backend by name ("auto" is best_backend()). Throws Error naming the
// backend when the name is unknown or the processor (or build) lacks it.
const Backend& backend_named(std::string_view name);
// MQKIT_ENGINE=<name> when set (same errors as backend_named), else best_backend().
const Backend& default_backend();

// Evaluates one packed key with one backend; owns its scratch, so one
// Evaluator per thread.
class Evaluator {
public:
    Evaluator(const PackedKey& key, const Backend& backend,
              Representation representation = Representation::automatic);
    // y[k] = P_k(x) for k < m; x holds n field elements.
    void operator()(const std::uint8_t* x, std::uint8_t* y);
    std::vector<std::uint8_t> operator()(const std::vector<std::uint8_t>& x);
    const Backend& backend() const { return *backend_; }
    // The representation chosen (never automatic).
    Representation representation() const { return representation_; }
    // Bytes of the key as this evaluator streams it (padding included): the
    // packed key's for compact and the plain key's representation, the
    // expanded key's otherwise.
    std::size_t evaluated_bytes() const { return layout_.key_bytes; }

private:
    void expand_seed();
    void make_columns(std::size_t p);
    void make_reversed(std::size_t c);

    PackedKey key_;
    Representation representation_ = Representation::plain;
    detail::Layout layout_;        // what is evaluated: the key's parts, or their plain blocks (bytes owned only then)
    KeyBytes full_;  // a seeded key's stored and expanded parts
    const std::uint8_t* bytes_ = nullptr;  // the coefficients layout_ describes
    bool expand_each_call_ = false;
    const Backend* backend_;
    const detail::Kernels* kernels_;
    std::vector<std::uint8_t> buffer_;  // point, monomials, results, kernel scratch (64-byte aligned inside)
    std::vector<KeyBytes> reversed_;  // per cyclic group, for correlate
    std::vector<KeyBytes> columns_;   // per plain block, when the kernels take columns or rearranged rows
    std::uint8_t* point_ = nullptr;
    std::uint8_t* mon_ = nullptr;
    std::uint8_t* part_ = nullptr;
    void* work_ = nullptr;
};

}  // namespace mqkit::engine
