#include "sign/scheme.hpp"

#include <algorithm>
#include <cstring>

#include "field/basic.hpp"
#include "field/gf256_ct.hpp"
#include "mq/structure.hpp"
#include "sign/ct_vector.hpp"

namespace mqkit::sign {

const char* scheme_name(Scheme scheme) { return scheme == Scheme::uov ? "uov" : "rainbow"; }

const char* structure_name(Structure structure) { return mq::structure_word(structure); }

std::string parameters_problem(const Parameters& p) {
    if (p.structure == Structure::geometric)
        return "the signer makes no lrs-geometric keys; use plain, cyclic or lrs-recurrence";
    const std::string sizes = std::to_string(p.n());
    if (p.scheme() == Scheme::uov) {
        if (p.v1() < 1 || p.o1() < 1) return "UOV needs v >= 1 and o >= 1";
        if (p.o2() != 0) return "UOV has one layer of oil variables";
        if (static_cast<long long>(p.v1()) + p.o1() > kMaxVariables)
            return "v + o must be at most " + std::to_string(kMaxVariables);
        if (p.structure == Structure::recurrence && p.v1() < p.o1())
            return "an LRS key needs v >= o: its recurrence rows 0 to (n-1)/2 must be vinegar rows, "
                   "whose coefficients the key generator can choose";
        return {};
    }
    if (p.v1() < 1 || p.o1() < 1 || p.o2() < 1) return "Rainbow needs v1 >= 1, o1 >= 1 and o2 >= 1";
    if (static_cast<long long>(p.v1()) + p.o1() + p.o2() > kMaxVariables)
        return "v1 + o1 + o2 must be at most " + std::to_string(kMaxVariables);
    if (p.structure == Structure::recurrence) return "there is no LRS form of Rainbow keys; use plain or cyclic";
    return {};
}

long long public_key_bytes(const Parameters& p) {
    const long long n = p.n(), m = p.m();
    const long long total = m * (n + 1) * (n + 2) / 2;
    if (p.structure == Structure::plain) return total;
    if (p.structure == Structure::recurrence) return total - m * mq::recurrence_generated(n, m) + m;
    if (p.scheme() == Scheme::uov) return total - (m - 1) * mq::region_run_length(p.v1(), n);
    return total - p.o1() * mq::region_run_length(p.v1(), p.v2()) - (p.o2() - 1) * mq::region_run_length(p.v2(), n);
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
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (block_of(p, j) <= block_of(p, i) && key.t[static_cast<std::size_t>(i) * n + j] != (i == j ? 1 : 0))
                return "t is not block-unitriangular (entry " + std::to_string(i) + ", " + std::to_string(j) + ")";
    for (int k = 0; k < p.m(); ++k) {
        const int rows = p.vinegar_of(k);
        const bool first_layer = p.scheme() == Scheme::rainbow && k < p.o1();
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c) {
                bool allowed;
                if (c < r) allowed = false;
                else if (first_layer) allowed = (r < p.v1() && c < p.v2()) || (c == n && (r < p.v2() || r == n));
                else allowed = r < rows || c == n;
                if (!allowed && key.f.at(k, r, c) != 0)
                    return "polynomial " + std::to_string(k) + " of the central map has a term its layer does not allow (" +
                           std::to_string(r) + ", " + std::to_string(c) + ")";
            }
    }
    return {};
}

std::vector<std::uint8_t> message_hash(const std::vector<std::uint8_t>& message, int m) {
    std::vector<std::uint8_t> hash(m > 0 ? m : 0);
    if (!shake256(message.data(), message.size(), hash.data(), hash.size())) return {};
    return hash;
}

std::vector<std::uint8_t> evaluate(const mq::PolynomialSet<std::uint8_t>& p, const std::vector<std::uint8_t>& s) {
    const int n = p.n;
    std::vector<int> x(n + 1, 1);
    for (int i = 0; i < n; ++i) x[i] = s[i];
    std::vector<std::uint8_t> values(p.count);
    for (int k = 0; k < p.count; ++k) {
        int value = 0;
        for (int r = 0; r <= n; ++r) {
            // Row r against x, then times x_r; public data, so table products.
            const std::uint8_t* row = p.row(k, r);
            int row_sum = 0;
            for (int c = r; c <= n; ++c) row_sum ^= multiarray[(row[c] << 8) | x[c]];
            value ^= multiarray[(row_sum << 8) | x[r]];
        }
        values[k] = static_cast<std::uint8_t>(value);
    }
    return values;
}

bool verify(const PublicKey& key, const std::vector<std::uint8_t>& signature, const std::vector<std::uint8_t>& hash) {
    if (signature.size() != static_cast<std::size_t>(key.p.n) || hash.size() != static_cast<std::size_t>(key.p.count))
        return false;
    return evaluate(key.p, signature) == hash;
}

// ---- signing ----

using ct::Word;

namespace {

// One layer's polynomials arranged for its linear system: for every monomial
// the vector of its coefficients across the layer's polynomials.
struct Layer {
    int vinegar = 0;  // known variables x_0 .. x_(vinegar-1)
    int oil = 0;      // unknowns x_vinegar .. x_(vinegar+oil-1); also the number of polynomials
    int first = 0;    // first polynomial
    int words = 0;    // words of one coefficient vector
    std::vector<Word> quadratic;  // x_i*x_j, i <= j < vinegar, by i then j
    std::vector<Word> linear;     // x_i, i < vinegar
    std::vector<Word> mixed;      // x_i*x_(vinegar+j): row i holds the oil vectors j = 0 .. oil-1
    std::vector<Word> oil_linear; // x_(vinegar+j)
    std::vector<Word> constant;
    std::vector<std::size_t> row_start;  // of quadratic row i, in words
};

Layer make_layer(const PrivateKey& key, int vinegar, int oil, int first) {
    const int n = key.params.n();
    Layer layer;
    layer.vinegar = vinegar;
    layer.oil = oil;
    layer.first = first;
    layer.words = ct::words_for(oil);
    const int w = layer.words;
    auto put = [&](std::vector<Word>& into, std::size_t vector, int r, int c) {
        for (int k = 0; k < oil; ++k) ct::set_byte(&into[vector * w], k, key.f.at(first + k, r, c));
    };
    std::size_t pairs = 0;
    for (int i = 0; i < vinegar; ++i) {
        layer.row_start.push_back(pairs * w);
        pairs += vinegar - i;
    }
    layer.quadratic.assign(pairs * w, 0);
    layer.linear.assign(static_cast<std::size_t>(vinegar) * w, 0);
    layer.mixed.assign(static_cast<std::size_t>(vinegar) * oil * w, 0);
    layer.oil_linear.assign(static_cast<std::size_t>(oil) * w, 0);
    layer.constant.assign(w, 0);
    std::size_t at = 0;
    for (int i = 0; i < vinegar; ++i) {
        for (int j = i; j < vinegar; ++j) put(layer.quadratic, at++, i, j);
        put(layer.linear, i, i, n);
        for (int j = 0; j < oil; ++j) put(layer.mixed, static_cast<std::size_t>(i) * oil + j, i, vinegar + j);
    }
    for (int j = 0; j < oil; ++j) put(layer.oil_linear, j, vinegar + j, n);
    put(layer.constant, 0, n, n);
    return layer;
}

// Solves the layer's polynomials = target for its oil variables, given the
// vinegar values in x; writes them into x. False when the system is singular.
// Runs the same operations whatever the values. Compiled twice, for AVX2 and
// for the baseline, the processor choosing at load time (no -march needed).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
bool solve_layer(const Layer& layer, const std::uint8_t* target, std::uint8_t* x) {
    const int w = layer.words;
    const int v = layer.vinegar;
    const int o = layer.oil;
    // Constant part: sum_i x_i * (sum_(j>=i) x_j q_ij + l_i) + constant.
    std::vector<Word> value(layer.constant);
    std::vector<Word> row_sum(w);
    ct::Accumulator inner(w), outer(w), mixed(o * w);
    std::vector<ct::BitMasks> masks;
    masks.reserve(v);
    for (int i = 0; i < v; ++i) masks.emplace_back(x[i]);
    for (int i = 0; i < v; ++i) {
        inner.clear();
        const Word* q = &layer.quadratic[layer.row_start[i]];
        for (int j = i; j < v; ++j) inner.add(masks[j], q + static_cast<std::size_t>(j - i) * w);
        for (int k = 0; k < w; ++k) row_sum[k] = layer.linear[static_cast<std::size_t>(i) * w + k];
        inner.add_to(row_sum.data());
        outer.add(masks[i], row_sum.data());
        mixed.add(masks[i], &layer.mixed[static_cast<std::size_t>(i) * o * w]);
    }
    outer.add_to(value.data());
    std::vector<Word> coefficients(layer.oil_linear);
    mixed.add_to(coefficients.data());

    // Augmented rows: polynomial k's coefficients of the oil variables, then
    // target - constant part.
    const int rw = ct::words_for(o + 1);
    std::vector<Word> rows(static_cast<std::size_t>(o) * rw, 0);
    auto row = [&](int k) { return &rows[static_cast<std::size_t>(k) * rw]; };
    for (int k = 0; k < o; ++k) {
        for (int j = 0; j < o; ++j) ct::set_byte(row(k), j, ct::get_byte(&coefficients[static_cast<std::size_t>(j) * w], k));
        ct::set_byte(row(k), o, target[k] ^ ct::get_byte(value.data(), k));
    }
    // Gauss-Jordan elimination; the pivot row is made non-zero by adding every
    // row below it under a mask, never by a branch or a search.
    Word singular = 0;
    ct::Multiples pivot_row(rw);
    for (int c = 0; c < o; ++c) {
        for (int r = c + 1; r < o; ++r) {
            const Word take = gf256::ct::zero_mask(ct::get_byte(row(c), c));
            for (int k = 0; k < rw; ++k) row(c)[k] ^= row(r)[k] & take;
        }
        const std::uint8_t pivot = ct::get_byte(row(c), c);
        singular |= gf256::ct::zero_mask(pivot);
        pivot_row.set(row(c));
        for (int k = 0; k < rw; ++k) row(c)[k] = 0;
        pivot_row.add_times(gf256::ct::inverse(pivot), row(c));
        pivot_row.set(row(c));
        for (int r = 0; r < o; ++r)
            if (r != c) pivot_row.add_times(ct::get_byte(row(r), c), row(r));
    }
    for (int j = 0; j < o; ++j) x[v + j] = ct::get_byte(row(j), o);
    return singular == 0;
}

}  // namespace

struct Signer::Layout {
    Parameters params;
    std::vector<Layer> layers;
    ct::Matrix inverse_columns;  // row j: column j of t^-1
    std::vector<std::uint8_t> c;
};

namespace {

// s = t^-1 (x - c). t^-1 differs from the identity only in the columns of the
// oil variables, so y = x - c plus those columns times their y values.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void unmap(const Signer::Layout& layout, const std::uint8_t* x, std::uint8_t* s) {
    const int n = layout.params.n();
    const ct::Matrix& columns = layout.inverse_columns;
    std::vector<std::uint8_t> y(n);
    for (int j = 0; j < n; ++j) y[j] = x[j] ^ layout.c[j];
    ct::Accumulator sum(columns.words);
    for (int j = layout.params.v1(); j < n; ++j) sum.add(ct::BitMasks(y[j]), columns.row(j));
    std::vector<Word> s_words(columns.words, 0);
    for (int j = 0; j < layout.params.v1(); ++j) ct::set_byte(s_words.data(), j, y[j]);
    sum.add_to(s_words.data());
    for (int i = 0; i < n; ++i) s[i] = ct::get_byte(s_words.data(), i);
    for (std::uint8_t& value : y) value = 0;
}

}  // namespace

Signer::Signer(const PrivateKey& key) : layout_(new Layout) {
    const Parameters& p = key.params;
    const int n = p.n();
    layout_->params = p;
    layout_->c = key.c;
    if (p.scheme() == Scheme::uov) {
        layout_->layers.push_back(make_layer(key, p.v1(), p.o1(), 0));
    } else {
        layout_->layers.push_back(make_layer(key, p.v1(), p.o1(), 0));
        layout_->layers.push_back(make_layer(key, p.v2(), p.o2(), p.o1()));
    }
    // t = I + N with N nilpotent of index at most 3: t^-1 = I + N + N^2.
    ct::Matrix nil(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j) nil.set(i, j, key.t[static_cast<std::size_t>(i) * n + j]);
    const ct::Matrix nil2 = ct::multiply(nil, nil);
    ct::Matrix inverse = nil;
    for (std::size_t k = 0; k < inverse.data.size(); ++k) inverse.data[k] ^= nil2.data[k];
    for (int i = 0; i < n; ++i) inverse.set(i, i, 1);
    layout_->inverse_columns = ct::transpose(inverse);
}

Signer::~Signer() {
    // The rearranged central map and t^-1 are the private key: wipe them.
    auto wipe = [](auto& v) { explicit_bzero(v.data(), v.size() * sizeof v[0]); };
    for (Layer& layer : layout_->layers) {
        wipe(layer.quadratic);
        wipe(layer.linear);
        wipe(layer.mixed);
        wipe(layer.oil_linear);
        wipe(layer.constant);
    }
    wipe(layout_->inverse_columns.data);
    wipe(layout_->c);
    delete layout_;
}

std::vector<std::uint8_t> Signer::sign(const std::vector<std::uint8_t>& hash, RandomSource& random,
                                       int* attempts) const {
    const Parameters& p = layout_->params;
    const int n = p.n();
    if (hash.size() != static_cast<std::size_t>(p.m())) return {};
    std::vector<std::uint8_t> x(n);
    int tries = 0;
    for (;;) {
        ++tries;
        if (!random.fill(x.data(), p.v1())) return {};
        bool solved = true;
        for (const Layer& layer : layout_->layers)
            if (!solve_layer(layer, hash.data() + layer.first, x.data())) {
                solved = false;  // draw the vinegar values again
                break;
            }
        if (solved) break;
    }
    if (attempts) *attempts = tries;
    std::vector<std::uint8_t> s(n);
    unmap(*layout_, x.data(), s.data());
    for (std::uint8_t& value : x) value = 0;
    return s;
}

}  // namespace mqkit::sign
