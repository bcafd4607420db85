// Key generation by dense composition: F's region from the chosen region of
// P through the inverse map, then P = F o T as full (n+1)x(n+1) products per
// polynomial. Slow and plain; the block formulas of sign/keygen.cpp must give
// the same bytes for the same draws.

#include "tests/sign/composed_keygen.hpp"

#include <algorithm>

#include "field/gf256_ct.hpp"
#include "mq/structure.hpp"
#include "tests/sign/ct_matrix.hpp"

namespace mqkit::sign {

namespace {

using ct::Matrix;
using ct::Word;
using ct::multiply;
using ct::transpose;

// The upper-triangular matrix of the same quadratic form: x^T X x.
Matrix upper(const Matrix& x) {
    Matrix u(x.size);
    for (int i = 0; i < x.size; ++i) {
        u.set(i, i, x.get(i, i));
        for (int j = i + 1; j < x.size; ++j) u.set(i, j, x.get(i, j) ^ x.get(j, i));
    }
    return u;
}

// Upper(at * x * b) where at is the transpose of b.
Matrix compose(const Matrix& at, const Matrix& x, const Matrix& b) { return upper(multiply(at, multiply(x, b))); }

class Draw {
public:
    explicit Draw(RandomSource& random) : random_(random) {}
    std::uint8_t next() {
        if (used_ == sizeof buffer_) {
            if (!random_.fill(buffer_, sizeof buffer_)) failed_ = true;
            used_ = 0;
        }
        return buffer_[used_++];
    }
    bool failed() const { return failed_; }

private:
    RandomSource& random_;
    std::uint8_t buffer_[4096] = {};
    std::size_t used_ = sizeof buffer_;
    bool failed_ = false;
};

// Block of variable i: 0 vinegar, 1 (first) oil, 2 second-layer oil.
int block_of(const Parameters& p, int i) {
    if (i < p.v1()) return 0;
    return i < p.v2() ? 1 : 2;
}

// Polynomial k's region run as polynomial k-1's rotated by one.
void rotate_from_previous(const mq::PolynomialSet<std::uint8_t>& p, int k, Matrix& region, int rows, int end) {
    mq::rotate_region_run(
        rows, end, [&](int r, int c) { return p.at(k - 1, r, c); },
        [&](int r, int c, std::uint8_t x) { region.set(r, c, x); });
}

}  // namespace

KeyPair composed_key_pair(const Parameters& p, RandomSource& random) {
    KeyPair pair;
    if (!parameters_problem(p).empty()) return pair;
    const int n = p.n();
    const int m = p.m();
    const int size = n + 1;
    Draw draw(random);

    PrivateKey& priv = pair.private_key;
    priv.params = p;
    priv.t.assign(static_cast<std::size_t>(n) * n, 0);
    priv.c.assign(n, 0);
    Matrix map(size);  // T on (s, 1): [[t, c], [0, 1]]
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            std::uint8_t value = i == j ? 1 : 0;
            if (block_of(p, j) > block_of(p, i)) value = draw.next();
            priv.t[static_cast<std::size_t>(i) * n + j] = value;
            map.set(i, j, value);
        }
        priv.c[i] = draw.next();
        map.set(i, n, priv.c[i]);
    }
    map.set(n, n, 1);
    // map = I + N with N nilpotent of index at most 4 (blocks: up to three
    // variable blocks and the constant), so map^-1 = I + N + N^2 + N^3.
    Matrix nil = map;
    for (int i = 0; i < size; ++i) nil.set(i, i, 0);
    const Matrix nil2 = multiply(nil, nil);
    const Matrix nil3 = multiply(nil2, nil);
    Matrix inverse = nil;
    for (std::size_t w = 0; w < inverse.data.size(); ++w) inverse.data[w] ^= nil2.data[w] ^ nil3.data[w];
    for (int i = 0; i < size; ++i) inverse.set(i, i, 1);
    const Matrix map_t = transpose(map);
    const Matrix inverse_t = transpose(inverse);

    PublicKey& pub = pair.public_key;
    pub.params = p;
    pub.p = mq::PolynomialSet<std::uint8_t>(m, n);
    priv.f = mq::PolynomialSet<std::uint8_t>(m, n);
    const bool lrs = p.structure == Structure::recurrence;
    if (lrs)
        for (int j = 0; j < m; ++j) pub.connection.push_back(draw.next());
    const bool layered = p.scheme() == Scheme::rainbow;

    for (int k = 0; k < m; ++k) {
        const int rows = p.vinegar_of(k);
        const bool first_layer = layered && k < p.o1();
        const int end = first_layer ? p.v2() : size;  // region columns, the linear column included at size
        Matrix region(size);
        for (int r = 0; r < rows; ++r)
            for (int c = r; c < end; ++c) region.set(r, c, draw.next());
        if (p.structure == Structure::cyclic && k > 0) {
            if (!layered) {
                rotate_from_previous(pub.p, k, region, p.v1(), n);
            } else if (k <= p.o1()) {  // polynomial o1 too: its first-layer part continues layer 1
                rotate_from_previous(pub.p, k, region, p.v1(), p.v2());
            } else {
                rotate_from_previous(pub.p, k, region, p.v2(), n);
            }
        }
        if (lrs)
            mq::continue_recurrence(
                n, m, pub.connection, [](std::uint8_t a, std::uint8_t b) { return gf256::ct::mul(a, b); },
                [&](int r, int c) { return region.get(r, c); },
                [&](int r, int c, std::uint8_t x) { region.set(r, c, x); });
        const Matrix solved = compose(inverse_t, region, inverse);
        Matrix f(size);
        for (int r = 0; r < rows; ++r)
            for (int c = r; c < end; ++c) f.set(r, c, solved.get(r, c));
        // The terms outside the region that the polynomial may have: linear
        // terms (layer 1: in the first v2 variables only) and the constant.
        const int linear_from = first_layer ? 0 : rows;
        const int linear_to = first_layer ? p.v2() : n;
        for (int r = linear_from; r < linear_to; ++r) f.set(r, n, draw.next());
        f.set(n, n, draw.next());
        const Matrix pk = compose(map_t, f, map);
        for (int r = 0; r < size; ++r)
            for (int c = r; c < size; ++c) {
                priv.f.at(k, r, c) = f.get(r, c);
                pub.p.at(k, r, c) = pk.get(r, c);
            }
    }
    if (draw.failed()) return KeyPair{};
    return pair;
}

}  // namespace mqkit::sign
