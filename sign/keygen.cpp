// Key generation. The public key's region coefficients (the monomials with a
// vinegar variable of the polynomial's layer) are chosen first, as the
// structure demands; because T is block-unitriangular they determine F's
// region coefficients alone. F's other allowed terms are drawn, and the rest
// of P = F o T follows.
//
// A layer's variables split into its vinegar block V (rows [0, rows)) and the
// rest W (the later variables and the constant, x_n = 1). On (s, 1) the map is
// [[B, T], [0, A]]; B = I except for Rainbow's second layer. With B = I, and
// F1, F2, F3 the V x V, V x W and W x W parts of F (F3: linear terms and the
// constant only):
//   P1 = F1,  P2 = (F1 + F1^t) T + F2 A,  P3 = upper(T^t (F1 T + F2 A) + A^t F3 A)
// so the chosen P1, P2 give F2 = (P2 + (P1 + P1^t) T) A^-1 on the region's
// columns. With B != I the layer is first written in the variables B s_V
// (T'' = B^-1 T = B T: B's off-diagonal block squares to zero), and F follows
// from the result through B. Every product is batched over the layer's
// polynomials: a coefficient is a vector of one byte per polynomial, and a
// secret scalar times such a vector is one constant-time kernel call.

#include <algorithm>
#include <cstring>


#include "mq/structure.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/lanes.hpp"
#include "sign/scheme.hpp"
#include "common/secret_memory.hpp"
#include "sign/seed_given.hpp"

namespace mqkit::sign {

namespace {

// Random field elements: bytes, or over GF(16) their low nibbles.
class Draw {
public:
    Draw(RandomSource& random, int field) : random_(random), mask_(field == 16 ? 0x0F : 0xFF) {}
    ~Draw() { wipe(buffer_, sizeof buffer_); }
    Draw(const Draw&) = delete;
    Draw& operator=(const Draw&) = delete;
    std::uint8_t next() {
        if (used_ == sizeof buffer_) refill();
        return buffer_[used_++];
    }
    // The next count bytes into out: the same bytes as count calls of next().
    void take(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            if (used_ == sizeof buffer_) refill();
            const std::size_t part = std::min(count, sizeof buffer_ - used_);
            std::memcpy(out, buffer_ + used_, part);
            used_ += part;
            out += part;
            count -= part;
        }
    }
    bool failed() const { return failed_; }

private:
    // The elements are masked here, in the buffer while it is in cache.
    void refill() {
        if (!random_.fill(buffer_, sizeof buffer_)) failed_ = true;
        used_ = 0;
        if (const std::uint8_t mask = mask_; mask != 0xFF)  // a local: the bytes could alias the member
            for (std::uint8_t& b : buffer_) b &= mask;
    }

    RandomSource& random_;
    std::uint8_t buffer_[4096] = {};
    std::uint8_t mask_;
    std::size_t used_ = sizeof buffer_;
    bool failed_ = false;
};

// Block of variable i: 0 vinegar, 1 (first) oil, 2 second-layer oil; the
// constant (i = n) after them all.
int block_of(const Parameters& p, int i) {
    if (i >= p.n()) return 3;
    if (i < p.v1()) return 0;
    return i < p.v2() ? 1 : 2;
}

int first_of_block(const Parameters& p, int block) {
    const int firsts[] = {0, p.v1(), p.v2(), p.n()};
    return firsts[block];
}

// Polynomial k's region run as polynomial k-1's rotated by one.
void rotate_from_previous(mq::PolynomialSet<std::uint8_t>& p, int k, int rows, int end) {
    mq::rotate_region_rows<std::uint8_t>(
        rows, end, [&](int r) { return &p.at(k - 1, r, 0); }, [&](int r) { return &p.at(k, r, 0); });
}

// Coefficient vectors of one layer: vector i is bytes [i*width, (i+1)*width),
// byte k of it the coefficient of the layer's polynomial k. Wiped when done.
class Lanes {
public:
    Lanes(std::size_t count, std::size_t width) : width_(width), bytes_(count * width) {}
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;
    std::uint8_t* operator[](std::size_t i) { return bytes_.data() + i * width_; }
    const std::uint8_t* operator[](std::size_t i) const { return bytes_.data() + i * width_; }

private:
    std::size_t width_;
    SecretBytes bytes_;
};

// Secret scalars and their prepared forms, row by row.
struct ScalarMatrix {
    int rows = 0, cols = 0;
    SecretBytes s;
    SecretVector<ct::Prepared> prepared;

    ScalarMatrix(int rows_, int cols_) : rows(rows_), cols(cols_), s(static_cast<std::size_t>(rows_) * cols_) {}
    std::uint8_t& at(int i, int j) { return s[static_cast<std::size_t>(i) * cols + j]; }
    const ct::Prepared* row(int i) const { return &prepared[static_cast<std::size_t>(i) * cols]; }
    void prepare(const ct::Kernels& k) {
        prepared.resize(s.size());
        k.prepare(prepared.data(), s.data(), s.size());
    }
};

// For Q upper-triangular over `v` variables (vector (i, j), i <= j < v, at
// q[i * size + j]) and T (v x w): X += Q T and Xt += Q^t T, both v x w. Row i
// of X sums row i of Q, column j of Xt column j: both a fixed stride apart.
void add_products(const ct::Kernels& k, const Lanes& q, int size, int v, const ScalarMatrix& t, Lanes& x,
                  Lanes& xt, std::size_t width) {
    const std::size_t w = t.cols;
    const std::size_t row = static_cast<std::size_t>(size);
    for (int i = 0; i < v; ++i) k.product(x[i * w], width, q[i * row + i], width, t.row(i), w, v - i, w, width);
    for (int j = 0; j < v; ++j) k.product(xt[j * w], width, q[j], row * width, t.row(0), w, j + 1, w, width);
}

// G += T^t Y for T and Y v x w: G[a][b] += sum_i T[i][a] Y[i][b].
void add_transposed_product(const ct::Kernels& k, const ScalarMatrix& t, const Lanes& y, Lanes& g,
                            std::size_t width) {
    const std::size_t w = t.cols;
    for (std::size_t b = 0; b < w; ++b) k.product(g[b], w * width, y[b], w * width, t.row(0), w, t.rows, w, width);
}

// Bytes readable from (r, c) of a polynomial's (n + 1) x (n + 1) matrix: the
// rest of row r and, below the last row, all of the next one.
int readable_from(int n, int r, int c) { return (n + 1 - c) + (r < n ? n + 1 : 0); }

// out ^= a over a vector's padded width (a multiple of 16), sixteen bytes at a time.
void add(std::uint8_t* out, const std::uint8_t* a, std::size_t width) {
    for (std::size_t i = 0; i < width; i += 16) store16(out + i, load16(out + i) ^ load16(a + i));
}

// out ^= x, and x takes out's value before: both over a padded width.
void add_exchange(std::uint8_t* out, std::uint8_t* x, std::size_t width) {
    for (std::size_t i = 0; i < width; i += 16) {
        const Row16 before = load16(out + i);
        store16(out + i, before ^ load16(x + i));
        store16(x + i, before);
    }
}

// The LRS keys' recurrence (mq::continue_recurrence) on every polynomial at
// once: with the columns of a row as vectors over the polynomials, a
// generated column is the sum of the m columns before it times the
// connection polynomial, one gather.
void continue_recurrence_batched(mq::PolynomialSet<std::uint8_t>& p, const std::vector<std::uint8_t>& connection,
                                 int field) {
    const ct::Kernels& k = ct::kernels(field);
    const int n = p.n, m = p.count;
    const int split = mq::recurrence_split(n, m);
    if (split >= n) return;
    const std::size_t width = ct::padded(m);
    const std::size_t poly_stride = static_cast<std::size_t>(n + 1) * (n + 1);
    ScalarMatrix oldest_first(1, m);  // the connection in column order: g_(m-1) for column c-m ... g_0 for c-1
    for (int j = 0; j < m; ++j) oldest_first.at(0, j) = connection[m - 1 - j];
    oldest_first.prepare(k);
    for (int r = 0; r <= mq::recurrence_last_row(n, m); ++r) {
        Lanes row(n - r, width);  // columns r .. n-1
        to_lanes(row[0], width, &p.at(0, r, r), poly_stride, m, n - r, readable_from(n, r, r));
        for (int c = split; c < n; ++c) {
            std::memset(row[c - r], 0, width);
            k.gather(row[c - r], row[c - m - r], width, oldest_first.row(0), m, width);
        }
        from_lanes(&p.at(0, r, split), poly_stride, row[split - r], width, m, n - split);
    }
}

// One layer: polynomials [first, first + count) with vinegar rows [0, rows)
// and region columns up to region_end - 1 (n + 1 when the linear column is in).
struct Layer {
    int first, count, rows, region_end;
};

void derive_layer(const Parameters& p, const PrivateKey& priv, PublicKey& pub, mq::PolynomialSet<std::uint8_t>& f, const Layer& layer) {
    const ct::Kernels& k = ct::kernels(p.field);
    const int n = p.n();
    const int v = layer.rows;
    const int w = n + 1 - v;                       // W: variables v .. n-1, then the constant
    const int region_w = layer.region_end - v;     // W's columns in the region: a prefix
    const std::size_t width = ct::padded(layer.count);
    const std::size_t vw = static_cast<std::size_t>(v) * w;
    auto map = [&](int i, int j) -> std::uint8_t {
        if (i == n) return j == n ? 1 : 0;
        if (j == n) return priv.c[i];
        return priv.t[static_cast<std::size_t>(i) * n + j];
    };
    // A's column b may differ from the identity only in the rows of earlier blocks: [0, start[b]).
    std::vector<int> start(w);
    for (int b = 0; b < w; ++b) start[b] = std::max(0, first_of_block(p, block_of(p, v + b)) - v);
    // A's columns above the diagonal, one after the other: column b's start[b] entries from offset[b].
    std::vector<int> offset(w + 1, 0);
    for (int b = 0; b < w; ++b) offset[b + 1] = offset[b] + start[b];
    ScalarMatrix a_entries(1, std::max(1, offset[w]));
    for (int b = 0; b < w; ++b)
        for (int a = 0; a < start[b]; ++a) a_entries.at(0, offset[b] + a) = map(v + a, v + b);
    a_entries.prepare(k);
    auto a_column = [&](int b) { return a_entries.row(0) + offset[b]; };
    // B's off-diagonal block: vinegar rows [0, v1) against columns [v1, v).
    const bool with_b = v > p.v1();
    ScalarMatrix t(v, w);
    for (int i = 0; i < v; ++i) {  // row i: t's columns v .. n-1, then c_i (i < v < n)
        std::memcpy(&t.at(i, 0), &priv.t[static_cast<std::size_t>(i) * n + v], w - 1);
        t.at(i, w - 1) = priv.c[i];
    }
    if (with_b) {  // T'' = B T: the vinegar rows gain B's block times the later rows
        ScalarMatrix b_column(p.v1(), 1);
        for (int o = p.v1(); o < v; ++o) {
            for (int i = 0; i < p.v1(); ++i) b_column.at(i, 0) = map(i, o);
            b_column.prepare(k);
            k.scatter(&t.at(0, 0), w, &t.at(o, 0), b_column.prepared.data(), p.v1(), w);
        }
    }
    t.prepare(k);

    // The chosen coefficients, and F's drawn ones outside the region.
    // P1 square (row i: vectors (i, j) at i * v + j, j >= i): its rows and its columns a fixed stride apart.
    Lanes p1(static_cast<std::size_t>(v) * v, width), f2(vw, width), f3(w, width);  // f2 holds P2 on the region until F2 replaces it
    const std::size_t poly_stride = static_cast<std::size_t>(n + 1) * (n + 1);
    for (int i = 0; i < v; ++i) {
        to_lanes(p1[static_cast<std::size_t>(i) * v + i], width, &pub.p.at(layer.first, i, i), poly_stride, layer.count, v - i,
                 readable_from(n, i, i));
        to_lanes(f2[static_cast<std::size_t>(i) * w], width, &pub.p.at(layer.first, i, v), poly_stride, layer.count, region_w,
                 readable_from(n, i, v));
        for (int kk = 0; kk < layer.count; ++kk)
            for (int b = region_w; b < w; ++b) f2[static_cast<std::size_t>(i) * w + b][kk] = f.at(layer.first + kk, i, v + b);
    }
    for (int kk = 0; kk < layer.count; ++kk)
        for (int b = 0; b < w; ++b) f3[b][kk] = f.at(layer.first + kk, v + b, n);

    // X = P1 T, Xt = P1^t T; F2 on the region: (P2 + X + Xt) A^-1, column by
    // column (A is unitriangular); then Y = X + F2 A, in place of X. When the
    // region is all of W, Xt goes straight onto P2 (it is needed nowhere else).
    const bool whole = region_w == w;
    Lanes x(vw, width), xt(whole ? 0 : vw, width);
    Lanes& y = x;
    add_products(k, p1, v, v, t, x, whole ? f2 : xt, width);
    for (int i = 0; i < v; ++i)
        for (int b = 0; b < w; ++b) {
            const std::size_t at = static_cast<std::size_t>(i) * w + b;
            std::uint8_t* out = f2[at];
            if (whole && start[b] == 0) {  // F2 = (P2 + Xt) + X and Y = X + F2 = P2 + Xt: one pass
                add_exchange(out, y[at], width);
                continue;
            }
            if (b < region_w) {
                add(out, x[at], width);
                if (!whole) add(out, xt[at], width);
                if (start[b] > 0) k.gather(out, f2[static_cast<std::size_t>(i) * w], width, a_column(b), start[b], width);
            }
            add(y[at], out, width);
            if (start[b] > 0) k.gather(y[at], f2[static_cast<std::size_t>(i) * w], width, a_column(b), start[b], width);
        }
    // P3 = upper(T^t Y) plus A^t F3 A, which adds to the last column only.
    Lanes g(static_cast<std::size_t>(w) * w, width), linear(w, width);
    add_transposed_product(k, t, y, g, width);
    for (int b = 0; b < w; ++b) {
        std::memcpy(linear[b], f3[b], width);
        if (start[b] > 0) k.gather(linear[b], f3[0], width, a_column(b), start[b], width);
    }

    for (int i = 0; i < v && !whole; ++i)
        for (int kk = 0; kk < layer.count; ++kk)
            for (int b = region_w; b < w; ++b) {
                const std::size_t at = static_cast<std::size_t>(i) * w + b;
                pub.p.at(layer.first + kk, i, v + b) = y[at][kk] ^ xt[at][kk];
            }
    for (int a = 0; a < w; ++a) {
        // Upper(G): row a gains column a of G, then the linear terms.
        for (int b = a + 1; b < w; ++b) add(g[static_cast<std::size_t>(a) * w + b], g[static_cast<std::size_t>(b) * w + a], width);
        add(g[static_cast<std::size_t>(a) * w + w - 1], linear[a], width);
        from_lanes(&pub.p.at(layer.first, v + a, v + a), poly_stride, g[static_cast<std::size_t>(a) * w + a], width,
                   layer.count, w - a);
    }

    if (with_b) {
        // F2 = B^t F2'': the later vinegar rows gain B's block (transposed) times the first ones.
        ScalarMatrix b_rows(v - p.v1(), p.v1());
        for (int o = p.v1(); o < v; ++o)
            for (int i = 0; i < p.v1(); ++i) b_rows.at(o - p.v1(), i) = map(i, o);
        b_rows.prepare(k);
        Lanes f2b(vw, width);
        for (int o = p.v1(); o < v; ++o)
            for (int b = 0; b < w; ++b)
                k.gather(f2b[static_cast<std::size_t>(o) * w + b], f2[b], w * width, b_rows.row(o - p.v1()), p.v1(), width);
        for (std::size_t at = static_cast<std::size_t>(p.v1()) * w; at < vw; ++at) add(f2[at], f2b[at], width);
        // F1 = upper(B^t P1 B), B = [[I, B12], [0, I]]: the same formulas over the split v1 | v - v1.
        const int u = p.v1(), o = v - p.v1();
        ScalarMatrix b12(u, o);
        for (int i = 0; i < u; ++i)
            for (int j = 0; j < o; ++j) b12.at(i, j) = map(i, u + j);
        b12.prepare(k);
        const std::size_t uo = static_cast<std::size_t>(u) * o;
        Lanes x1(uo, width), xt1(uo, width), y1(uo, width), g1(static_cast<std::size_t>(o) * o, width);
        add_products(k, p1, v, u, b12, x1, xt1, width);
        for (int i = 0; i < u; ++i)
            for (int j = 0; j < o; ++j) {
                const std::size_t at = static_cast<std::size_t>(i) * o + j;
                std::uint8_t* f12 = p1[static_cast<std::size_t>(i) * v + u + j];
                std::memcpy(y1[at], x1[at], width);
                add(y1[at], f12, width);
                add(f12, x1[at], width);
                add(f12, xt1[at], width);
            }
        add_transposed_product(k, b12, y1, g1, width);
        for (int a = 0; a < o; ++a)
            for (int b = a; b < o; ++b) {
                std::uint8_t* f22 = p1[static_cast<std::size_t>(u + a) * v + u + b];
                add(f22, g1[static_cast<std::size_t>(a) * o + b], width);
                if (b != a) add(f22, g1[static_cast<std::size_t>(b) * o + a], width);
            }
    }

    for (int i = 0; i < v; ++i) {
        if (!with_b) {  // F1 = P1: row by row between the two polynomial sets
            for (int kk = 0; kk < layer.count; ++kk)
                std::memcpy(&f.at(layer.first + kk, i, i), &pub.p.at(layer.first + kk, i, i), v - i);
        } else {
            from_lanes(&f.at(layer.first, i, i), poly_stride, p1[static_cast<std::size_t>(i) * v + i], width,
                       layer.count, v - i);
        }
        from_lanes(&f.at(layer.first, i, v), poly_stride, f2[static_cast<std::size_t>(i) * w], width, layer.count, region_w);
    }
}

}  // namespace

KeyPair generate_key_pair(const Parameters& p, RandomSource& random) {
    KeyPair pair;
    if (!parameters_problem(p).empty()) return pair;
    const int n = p.n();
    const int m = p.m();
    const int size = n + 1;
    Draw draw(random, p.field);

    PrivateKey& priv = pair.private_key;
    priv.params = p;
    priv.t.assign(static_cast<std::size_t>(n) * n, 0);
    priv.c.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        // Row i: 1 on the diagonal, drawn from the next block on (the draws in column order), then c_i.
        std::uint8_t* row = &priv.t[static_cast<std::size_t>(i) * n];
        row[i] = 1;
        const int later = first_of_block(p, block_of(p, i) + 1);
        draw.take(row + later, n - later);
        priv.c[i] = draw.next();
    }

    PublicKey& pub = pair.public_key;
    pub.params = p;
    pub.p = mq::PolynomialSet<std::uint8_t>(m, n);
    priv.f = mq::PolynomialSet<std::uint8_t>(m, n);
    const SignerStructure& rule = *signer_structure(p.structure);
    const bool lrs = rule.connection;
    if (lrs)
        for (int j = 0; j < m; ++j) pub.connection.push_back(draw.next());
    const bool seeded = is_seeded(p.structure);
    if (seeded) draw.take(pub.seed.data(), pub.seed.size());
    const bool layered = p.scheme() == Scheme::rainbow;

    // The draws, in the order of the keys' history: per polynomial its region,
    // then F's terms outside it. The region goes straight into P; of a seeded
    // key's region only what the seed does not give is drawn.
    for (int k = 0; k < m; ++k) {
        const int rows = p.vinegar_of(k);
        const bool first_layer = layered && k < p.o1();
        const int end = first_layer ? p.v2() : size;  // region columns, the linear column included at size
        const SeedGiven given = seed_given(p, k);
        for (int r = 0; r < rows; ++r) {
            // The seed gives a prefix of the row and perhaps the linear column; the rest is drawn in column order.
            const bool in_seed = seeded && r < given.rows;
            const int from = in_seed ? std::max(r, given.end) : r;
            const int skip = in_seed && given.linear >= from && given.linear < end ? given.linear : end;
            if (skip > from) draw.take(&pub.p.at(k, r, from), skip - from);
            if (end > skip + 1) draw.take(&pub.p.at(k, r, skip + 1), end - skip - 1);
        }
        if (rule.rotates && k > 0) {
            if (!layered) {
                rotate_from_previous(pub.p, k, p.v1(), n);
            } else if (k <= p.o1()) {  // polynomial o1 too: its first-layer part continues layer 1
                rotate_from_previous(pub.p, k, p.v1(), p.v2());
            } else {
                rotate_from_previous(pub.p, k, p.v2(), n);
            }
        }
        // The terms outside the region that the polynomial may have: linear
        // terms (layer 1: in the first v2 variables only) and the constant.
        const int linear_from = first_layer ? 0 : rows;
        const int linear_to = first_layer ? p.v2() : n;
        for (int r = linear_from; r < linear_to; ++r) priv.f.at(k, r, n) = draw.next();
        priv.f.at(k, n, n) = draw.next();
    }
    if (draw.failed()) return KeyPair{};
    // Each polynomial's recurrence reads and writes its own region only, so
    // it may follow all the draws.
    if (lrs) continue_recurrence_batched(pub.p, pub.connection, p.field);
    if (seeded) {
        try {
            expand_seed_given(p, pub.seed, pub.p);
        } catch (const mq::ExpanderError&) {
            return KeyPair{};
        }
    }

    if (!layered) {
        derive_layer(p, priv, pub, priv.f, {0, m, p.v1(), size});
    } else {
        derive_layer(p, priv, pub, priv.f, {0, p.o1(), p.v1(), p.v2()});
        derive_layer(p, priv, pub, priv.f, {p.o1(), p.o2(), p.v2(), size});
    }
    return pair;
}

}  // namespace mqkit::sign
