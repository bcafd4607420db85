#include "sign/scheme.hpp"

#include <algorithm>
#include <cstring>

#include "engine/engine.hpp"
#include "field/basic.hpp"
#include "field/gf16.hpp"
#include "field/gf256_ct.hpp"
#include "mq/key_arrays.hpp"
#include "mq/monomial_index.hpp"
#include "mq/structure.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_solve.hpp"
#include "sign/hash.hpp"
#include "common/secret_memory.hpp"
#include "sign/seed_given.hpp"

// Valgrind's memcheck checks that no branch and no address depends on a
// secret; the one branch allowed, on the public verdict "singular", is
// declared to it. Elsewhere the request is a few instructions that do nothing.
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define MQKIT_DECLASSIFY(address, bytes) VALGRIND_MAKE_MEM_DEFINED(address, bytes)
#else
#define MQKIT_DECLASSIFY(address, bytes) ((void)0)
#endif

namespace mqkit::sign {

const char* scheme_name(Scheme scheme) { return scheme == Scheme::uov ? "uov" : "rainbow"; }

const char* structure_name(Structure structure) { return mq::structure_word(structure); }

namespace {

long long all_entries(const Parameters& p) {
    const long long n = p.n(), m = p.m();
    return m * (n + 1) * (n + 2) / 2;
}

std::string no_problem(const Parameters&) { return {}; }

std::string recurrence_problem(const Parameters& p) {
    if (p.scheme() == Scheme::rainbow) return "there is no LRS form of Rainbow keys; use plain or cyclic";
    if (p.v1() < p.o1())
        return "an LRS key needs v >= o: its recurrence rows 0 to (n-1)/2 must be vinegar rows, "
               "whose coefficients the key generator can choose";
    return {};
}

long long plain_bytes(const Parameters& p) { return all_entries(p); }

// Polynomial 0 whole, the others without their rotated region (per layer).
long long rotated_bytes(const Parameters& p) {
    const long long n = p.n(), m = p.m();
    if (p.scheme() == Scheme::uov) return all_entries(p) - (m - 1) * mq::region_run_length(p.v1(), n);
    return all_entries(p) - p.o1() * mq::region_run_length(p.v1(), p.v2()) -
           (p.o2() - 1) * mq::region_run_length(p.v2(), n);
}

// Without the generated columns, with the connection polynomial.
long long recurrence_bytes(const Parameters& p) {
    const long long n = p.n(), m = p.m();
    return all_entries(p) - m * mq::recurrence_generated(n, m) + m;
}

// Without what the seed gives, with the seed.
long long seeded_bytes(const Parameters& p) {
    return all_entries(p) - seed_given_entries(p) + static_cast<long long>(mq::kSeedBytes);
}

constexpr SignerStructure kSignerStructures[] = {
    {Structure::plain, false, false, no_problem, plain_bytes},
    {Structure::cyclic, true, false, no_problem, rotated_bytes},
    {Structure::recurrence, false, true, recurrence_problem, recurrence_bytes},
    {Structure::seeded, false, false, no_problem, seeded_bytes},
    {Structure::cyclic_seeded, false, false, no_problem, seeded_bytes},
};

}  // namespace

const SignerStructure* signer_structure(Structure structure) {
    const mq::StructureRow* row = mq::structure_row(structure);
    if (row == nullptr || !row->signer) return nullptr;
    for (const SignerStructure& rule : kSignerStructures)
        if (rule.structure == structure) return &rule;
    return nullptr;
}

std::string parameters_problem(const Parameters& p) {
    if (p.field != 256 && p.field != 16) return "the signer works over GF(256) or GF(16)";
    const SignerStructure* rule = signer_structure(p.structure);
    if (rule == nullptr)
        return std::string("the signer makes no ") + mq::structure_word(p.structure) +
               " keys; use plain, cyclic or lrs-recurrence";
    if (p.scheme() == Scheme::uov) {
        if (p.v1() < 1 || p.o1() < 1) return "UOV needs v >= 1 and o >= 1";
        if (p.o2() != 0) return "UOV has one layer of oil variables";
        if (static_cast<long long>(p.v1()) + p.o1() > kMaxVariables)
            return "v + o must be at most " + std::to_string(kMaxVariables);
        return rule->problem(p);
    }
    if (p.v1() < 1 || p.o1() < 1 || p.o2() < 1) return "Rainbow needs v1 >= 1, o1 >= 1 and o2 >= 1";
    if (static_cast<long long>(p.v1()) + p.o1() + p.o2() > kMaxVariables)
        return "v1 + o1 + o2 must be at most " + std::to_string(kMaxVariables);
    return rule->problem(p);
}

long long public_key_bytes(const Parameters& p) {
    const SignerStructure* rule = signer_structure(p.structure);
    return rule != nullptr ? rule->public_bytes(p) : all_entries(p);
}

void PrivateKey::wipe_arrays() {
    wipe_elements(f.entries);
    wipe_elements(t);
    wipe_elements(c);
}

PrivateKey::~PrivateKey() { wipe_arrays(); }

PrivateKey& PrivateKey::operator=(const PrivateKey& other) {
    if (this == &other) return *this;
    wipe_arrays();
    params = other.params;
    f = other.f;
    t = other.t;
    c = other.c;
    return *this;
}

PrivateKey& PrivateKey::operator=(PrivateKey&& other) {
    if (this == &other) return *this;
    wipe_arrays();
    params = other.params;
    f = std::move(other.f);
    t = std::move(other.t);
    c = std::move(other.c);
    return *this;
}

namespace {
int block_of(const Parameters& p, int i) {
    if (i < p.v1()) return 0;
    return i < p.v2() ? 1 : 2;
}
}  // namespace

std::string private_key_problem(const PrivateKey& key) {
    const Parameters& p = key.params;
    const int n = p.n();
    if (const std::string problem = parameters_problem(p); !problem.empty()) return problem;
    if (key.f.count != p.m() || key.f.n != n || key.t.size() != static_cast<std::size_t>(n) * n ||
        key.c.size() != static_cast<std::size_t>(n))
        return "the arrays do not have the sizes of the parameters";
    // Which entries must be 0 (or 1) depends on the sizes alone; the entries
    // are gathered without a branch on them, and only the verdict is public.
    const auto fixed_t = [&](int i, int j) { return block_of(p, j) <= block_of(p, i); };
    const auto allowed_f = [&](int k, int r, int c) {
        if (c < r) return false;
        if (p.scheme() == Scheme::rainbow && k < p.o1()) return (r < p.v1() && c < p.v2()) || (c == n && (r < p.v2() || r == n));
        return r < p.vinegar_of(k) || c == n;
    };
    unsigned wrong = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (fixed_t(i, j)) wrong |= key.t[static_cast<std::size_t>(i) * n + j] ^ (i == j ? 1u : 0u);
    for (int k = 0; k < p.m(); ++k)
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c)
                if (!allowed_f(k, r, c)) wrong |= key.f.at(k, r, c);
    // Over GF(16) every entry is a value 0..15.
    const unsigned above = p.field == 16 ? 0xF0u : 0u;
    for (const auto* array : {&key.f.entries, &key.t, &key.c})
        for (const std::uint8_t x : *array) wrong |= x & above;
    bool refused = wrong != 0;
    MQKIT_DECLASSIFY(&refused, sizeof refused);
    if (!refused) return {};
    // A refused key: where, for the message.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (fixed_t(i, j) && key.t[static_cast<std::size_t>(i) * n + j] != (i == j ? 1 : 0))
                return "t is not block-unitriangular (entry " + std::to_string(i) + ", " + std::to_string(j) + ")";
    for (int k = 0; k < p.m(); ++k)
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c)
                if (!allowed_f(k, r, c) && key.f.at(k, r, c) != 0)
                    return "polynomial " + std::to_string(k) + " of the central map has a term its layer does not allow (" +
                           std::to_string(r) + ", " + std::to_string(c) + ")";
    for (const auto* array : {&key.f.entries, &key.t, &key.c})
        for (const std::uint8_t x : *array)
            if (x & above) return "an entry is " + std::to_string(x) + ", not an element of GF(16) (0 to 15)";
    return "the key is refused";
}

std::vector<std::uint8_t> message_hash(const std::vector<std::uint8_t>& message, int m, int field) {
    std::vector<std::uint8_t> hash(m > 0 ? m : 0);
    if (field != 16) {
        if (!mq::shake256_of(message.data(), message.size(), hash.data(), hash.size())) return {};
        return hash;
    }
    std::vector<std::uint8_t> packed(gf16::packed_bytes(hash.size()));
    if (!mq::shake256_of(message.data(), message.size(), packed.data(), packed.size())) return {};
    gf16::unpack(packed.data(), hash.size(), hash.data());
    return hash;
}

std::vector<std::uint8_t> evaluate(const mq::PolynomialSet<std::uint8_t>& p, const std::vector<std::uint8_t>& s,
                                   int field) {
    const int n = p.n;
    const auto mul = [field](int a, int b) { return field == 16 ? gf16::mul(a & 0xF, b & 0xF) : multiarray[(a << 8) | b]; };
    std::vector<int> x(n + 1, 1);
    for (int i = 0; i < n; ++i) x[i] = s[i];
    std::vector<std::uint8_t> values(p.count);
    for (int k = 0; k < p.count; ++k) {
        int value = 0;
        for (int r = 0; r <= n; ++r) {
            // Row r against x, then times x_r; public data, so table products.
            const std::uint8_t* row = &p.entries[(static_cast<std::size_t>(k) * (n + 1) + r) * (n + 1)];
            int row_sum = 0;
            for (int c = r; c <= n; ++c) row_sum ^= mul(row[c], x[c]);
            value ^= mul(row_sum, x[r]);
        }
        values[k] = static_cast<std::uint8_t>(value);
    }
    return values;
}

// ---- verification on the vector engine ----

struct PublicVerifier::State {
    int n = 0, m = 0, field = 256;
    std::vector<std::uint8_t> constants;  // P_k's constant term, k < m
    std::unique_ptr<engine::Evaluator> evaluator;
    mq::PolynomialSet<std::uint8_t> table;  // a key without polynomials or variables, which the engine refuses
};

namespace {

// The key's quadratic and linear terms as the engine's row form (MPK).
engine::PackedKey packed_rows(const mq::PolynomialSet<std::uint8_t>& p, int field) {
    const int n = p.n;
    const mq::Shape shape = mq::Shape::plain(n, p.count);
    mq::Key key;
    int* const* rows = key.rows(shape);
    const long long linear = quadratic_monomials(n);
    for (int k = 0; k < p.count; ++k) {
        int* row = rows[k];
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* entries = p.row(k, i);
            std::copy(entries + i, entries + n, row + monomial_index(i, i, n));
            row[linear + i] = entries[n];
        }
    }
    return engine::pack(field == 16 ? engine::Field::gf16 : engine::Field::gf256, mq::Form::standard, key.arrays(),
                        shape);
}

}  // namespace

PublicVerifier::PublicVerifier(const PublicKey& key) : PublicVerifier(key, engine::best_backend()) {}

PublicVerifier::PublicVerifier(const PublicKey& key, const engine::Backend& backend) : state_(new State) {
    const mq::PolynomialSet<std::uint8_t>& p = key.p;
    state_->n = p.n;
    state_->m = p.count;
    state_->field = key.params.field;
    if (p.n < 1 || p.count < 1) {
        state_->table = p;
        return;
    }
    state_->constants.resize(p.count);
    for (int k = 0; k < p.count; ++k) state_->constants[k] = p.at(k, p.n, p.n);
    state_->evaluator = std::make_unique<engine::Evaluator>(packed_rows(p, key.params.field), backend);
}

PublicVerifier::~PublicVerifier() = default;

std::vector<std::uint8_t> PublicVerifier::evaluate(const std::vector<std::uint8_t>& s) {
    State& st = *state_;
    if (!st.evaluator) return sign::evaluate(st.table, s, st.field);
    std::vector<std::uint8_t> values(st.m);
    (*st.evaluator)(s.data(), values.data());
    for (int k = 0; k < st.m; ++k) values[k] ^= st.constants[k];
    return values;
}

bool PublicVerifier::verify(const std::vector<std::uint8_t>& signature, const std::vector<std::uint8_t>& hash) {
    const State& st = *state_;
    if (signature.size() != static_cast<std::size_t>(st.n) || hash.size() != static_cast<std::size_t>(st.m)) return false;
    // Over GF(16) a value above 15 is no element (the engine would read its low nibble).
    if (st.field == 16)
        for (const auto* values : {&signature, &hash})
            for (const std::uint8_t x : *values)
                if (x > 15) return false;
    return evaluate(signature) == hash;
}

std::string_view PublicVerifier::backend_name() const {
    return state_->evaluator ? state_->evaluator->backend().name() : "table";
}

bool verify(const PublicKey& key, const std::vector<std::uint8_t>& signature, const std::vector<std::uint8_t>& hash) {
    if (signature.size() != static_cast<std::size_t>(key.p.n) || hash.size() != static_cast<std::size_t>(key.p.count))
        return false;
    return PublicVerifier(key).verify(signature, hash);
}

// ---- signing ----

namespace {

// Index of the upper-triangular pair (i, j), i <= j < size, row by row.
std::size_t pair_index(int size, int i, int j) {
    return static_cast<std::size_t>(i) * size - static_cast<std::size_t>(i) * (i - 1) / 2 + (j - i);
}

using SecretScalars = SecretVector<ct::Prepared>;

// One layer's polynomials arranged for its linear system. A vector holds one
// coefficient of every polynomial of the layer (byte k: polynomial first + k,
// `width` bytes); a system row holds one polynomial's coefficients of the oil
// variables and then its right-hand side (`row_width` bytes).
struct Layer {
    int vinegar = 0;  // known variables x_0 .. x_(vinegar-1)
    int oil = 0;      // unknowns x_vinegar .. x_(vinegar+oil-1); also the number of polynomials
    int first = 0;    // first polynomial
    std::size_t width = 0;
    std::size_t row_width = 0;
    SecretBytes quadratic;   // x_i*x_j, i <= j < vinegar, at pair_index: vectors
    SecretBytes linear;      // x_i, i < vinegar: vectors
    SecretBytes constant;    // one vector
    SecretBytes mixed;       // per vinegar i: oil system rows, [k][j] the coefficient of x_i*x_(vinegar+j)
    SecretBytes oil_linear;  // oil system rows, [k][j] the coefficient of x_(vinegar+j)
};

Layer make_layer(const PrivateKey& key, int vinegar, int oil, int first) {
    const int n = key.params.n();
    Layer layer;
    layer.vinegar = vinegar;
    layer.oil = oil;
    layer.first = first;
    const std::size_t w = layer.width = ct::padded(oil);
    const std::size_t rw = layer.row_width = ct::padded(oil + 1);
    const std::size_t system = static_cast<std::size_t>(oil) * rw;
    layer.quadratic.assign(static_cast<std::size_t>(vinegar) * (vinegar + 1) / 2 * w, 0);
    layer.linear.assign(static_cast<std::size_t>(vinegar) * w, 0);
    layer.constant.assign(w, 0);
    layer.mixed.assign(static_cast<std::size_t>(vinegar) * system, 0);
    layer.oil_linear.assign(system, 0);
    for (int k = 0; k < oil; ++k) {
        const int poly = first + k;
        for (int i = 0; i < vinegar; ++i) {
            for (int j = i; j < vinegar; ++j) layer.quadratic[pair_index(vinegar, i, j) * w + k] = key.f.at(poly, i, j);
            layer.linear[i * w + k] = key.f.at(poly, i, n);
            for (int j = 0; j < oil; ++j) layer.mixed[i * system + k * rw + j] = key.f.at(poly, i, vinegar + j);
        }
        for (int j = 0; j < oil; ++j) layer.oil_linear[k * rw + j] = key.f.at(poly, vinegar + j, n);
        layer.constant[k] = key.f.at(poly, n, n);
    }
    return layer;
}

// Solves the layer's polynomials = target for its oil variables, given the
// vinegar values in x; writes them into x. Returns all ones when the system
// is singular, else 0. The same operations run whatever the values.
std::uint64_t solve_layer(const ct::Kernels& kernels, int field, const Layer& layer, const std::uint8_t* target,
                          std::uint8_t* x) {
    const int v = layer.vinegar;
    const int o = layer.oil;
    const std::size_t w = layer.width;
    const std::size_t rw = layer.row_width;
    SecretScalars vinegar(v);
    kernels.prepare(vinegar.data(), x, v);

    // Constant part: sum_i x_i * (l_i + sum_(j>=i) x_j q_ij) + constant.
    SecretBytes sums(layer.linear.begin(), layer.linear.end());
    for (int i = 0; i < v; ++i)
        kernels.gather(&sums[i * w], &layer.quadratic[pair_index(v, i, i) * w], w, &vinegar[i], v - i, w);
    SecretBytes value(layer.constant.begin(), layer.constant.end());
    kernels.gather(value.data(), sums.data(), w, vinegar.data(), v, w);

    // Rows: the oil variables' coefficients, then target - constant part.
    const std::size_t system = static_cast<std::size_t>(o) * rw;
    SecretBytes rows(layer.oil_linear.begin(), layer.oil_linear.end());
    kernels.gather(rows.data(), layer.mixed.data(), system, vinegar.data(), v, system);
    auto row = [&](int k) { return &rows[k * rw]; };
    for (int k = 0; k < o; ++k) row(k)[o] = target[k] ^ value[k];

    SecretBytes solution(o);
    const std::uint64_t singular = ct::solve(kernels, rows.data(), o, rw, solution.data(), field);
    for (int j = 0; j < o; ++j) x[v + j] = solution[j];
    return singular;
}

}  // namespace

struct Signer::Layout {
    Parameters params;
    std::vector<Layer> layers;
    std::size_t column_width = 0;
    SecretBytes inverse_columns;  // column j of t^-1, column_width bytes each
    SecretBytes c;
    // SHAKE256 of the whole private key: the secret the vinegar values are
    // derived from; empty when OpenSSL could not make it.
    SecretBytes key_secret;
};

namespace {

constexpr std::size_t kKeySecretBytes = 32;
// Bytes drawn from the random source for each vinegar draw (a salt's 128 bits).
// With the label, the secret and the counter, hash values of up to 72 bytes
// fit SHAKE256's block of 136: one permutation a draw.
constexpr std::size_t kFreshBytes = 16;

template <int Bytes = 4>
void add_number(StreamingHash& hash, std::uint32_t value) {
    std::uint8_t bytes[Bytes];
    for (int i = 0; i < Bytes; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    hash.add(bytes, sizeof bytes);
}

template <std::size_t N>
void add_label(StreamingHash& hash, const char (&label)[N]) {
    hash.add(reinterpret_cast<const std::uint8_t*>(label), N - 1);
}

// The key's sizes and arrays, each array after its length.
SecretBytes key_secret(const PrivateKey& key) {
    StreamingHash hash;
    add_label(hash, "mqkit signer key secret");
    const Parameters& p = key.params;
    for (const int size : {static_cast<int>(p.scheme()), p.v1(), p.o1(), p.o2()})
        add_number(hash, static_cast<std::uint32_t>(size));
    if (p.field != 256) add_number(hash, static_cast<std::uint32_t>(p.field));
    for (const auto* array : {&key.f.entries, &key.t, &key.c}) {
        add_number(hash, static_cast<std::uint32_t>(array->size()));
        hash.add(array->data(), array->size());
    }
    SecretBytes secret(kKeySecretBytes);
    if (!hash.finish(secret.data(), secret.size())) secret.clear();
    return secret;
}

// Draw `draw`'s vinegar values: SHAKE256 of the hash, bytes fresh from the
// random source, the key's secret and the draw's number. Different hash
// values never share vinegar values, even when the source repeats itself (a
// fixed seed, a forked process): two signatures with the same vinegar values
// and different oil values would differ by a vector of the secret oil space.
bool vinegar_values(const SecretBytes& secret, const std::vector<std::uint8_t>& hash, const std::uint8_t* fresh,
                    int draw, std::uint8_t* x, int count, int field) {
    if (secret.empty()) return false;
    // The hash's length is the key's m, bound by the secret.
    static_assert(kMaxVinegarDraws < (1 << 16));
    StreamingHash derive;
    add_label(derive, "mqkit vinegar");
    derive.add(hash.data(), hash.size());
    derive.add(fresh, kFreshBytes);
    derive.add(secret.data(), secret.size());
    add_number<2>(derive, static_cast<std::uint32_t>(draw));
    if (!derive.finish(x, static_cast<std::size_t>(count))) return false;
    if (field == 16)  // a byte's low nibble: uniform over GF(16)
        for (int i = 0; i < count; ++i) x[i] &= 0x0F;
    return true;
}

// s = t^-1 (x - c). t^-1 differs from the identity only in the columns of the
// oil variables, so s = y plus those columns times their y values, y = x - c.
void unmap(const ct::Kernels& kernels, const Signer::Layout& layout, const std::uint8_t* x, std::uint8_t* s) {
    const int n = layout.params.n();
    const int v1 = layout.params.v1();
    const std::size_t w = layout.column_width;
    SecretBytes y(n), sum(w);
    for (int j = 0; j < n; ++j) y[j] = x[j] ^ layout.c[j];
    for (int j = 0; j < v1; ++j) sum[j] = y[j];
    SecretScalars oil(n - v1);
    kernels.prepare(oil.data(), &y[v1], n - v1);
    kernels.gather(sum.data(), &layout.inverse_columns[v1 * w], w, oil.data(), n - v1, w);
    std::memcpy(s, sum.data(), n);
}

}  // namespace

Signer::Signer(const PrivateKey& key) : layout_(new Layout) {
    const Parameters& p = key.params;
    const int n = p.n();
    layout_->params = p;
    layout_->c.assign(key.c.begin(), key.c.end());
    if (p.scheme() == Scheme::uov) {
        layout_->layers.push_back(make_layer(key, p.v1(), p.o1(), 0));
    } else {
        layout_->layers.push_back(make_layer(key, p.v1(), p.o1(), 0));
        layout_->layers.push_back(make_layer(key, p.v2(), p.o2(), p.o1()));
    }
    // t = I + N with N nilpotent of index at most 3: t^-1 = I + N + N^2. Row i
    // of N^2 is the sum of N's rows k times N[i][k].
    const std::size_t w = layout_->column_width = ct::padded(n);
    const ct::Kernels& kernels = ct::kernels(p.field);
    SecretBytes nil(n * w), inverse(n * w);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j) nil[i * w + j] = key.t[static_cast<std::size_t>(i) * n + j];
    SecretScalars row(n);
    for (int i = 0; i < n; ++i) {
        kernels.prepare(row.data(), &nil[i * w], n);
        std::memcpy(&inverse[i * w], &nil[i * w], w);
        kernels.gather(&inverse[i * w], nil.data(), w, row.data(), n, w);
        inverse[i * w + i] = 1;
    }
    layout_->inverse_columns.assign(n * w, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) layout_->inverse_columns[j * w + i] = inverse[i * w + j];
    layout_->key_secret = key_secret(key);
}

Signer::~Signer() { delete layout_; }

std::vector<std::uint8_t> Signer::sign(const std::vector<std::uint8_t>& hash, RandomSource& random,
                                       int* attempts) const {
    const Parameters& p = layout_->params;
    const int n = p.n();
    if (attempts) *attempts = 0;
    if (hash.size() != static_cast<std::size_t>(p.m())) return {};
    if (p.field == 16)
        for (const std::uint8_t h : hash)
            if (h > 15) return {};
    const ct::Kernels& kernels = ct::kernels(p.field);
    SecretBytes x(n), fresh(kFreshBytes);
    for (int tries = 1; tries <= kMaxVinegarDraws; ++tries) {
        if (attempts) *attempts = tries;
        if (!random.fill(fresh.data(), fresh.size()) ||
            !vinegar_values(layout_->key_secret, hash, fresh.data(), tries, x.data(), p.v1(), p.field))
            return {};
        std::uint64_t singular = 0;
        for (const Layer& layer : layout_->layers) singular |= solve_layer(kernels, p.field, layer, hash.data() + layer.first, x.data());
        // Whether the draw failed is public: a new draw follows.
        MQKIT_DECLASSIFY(&singular, sizeof singular);
        if (singular == 0) {
            std::vector<std::uint8_t> s(n);
            unmap(kernels, *layout_, x.data(), s.data());
            return s;
        }
    }
    return {};
}

}  // namespace mqkit::sign
