/*
 * Builds random keys and evaluates polynomials directly. A structured key is made in two steps:
 * the upper triangles are filled with random entries, then an impose function overwrites those
 * that the structure determines from the others. The generators share the caller's random engine,
 * so the order of the calls decides which values each array receives.
 */
#include "sigtools/examples.hpp"

#include "field/gf256_rule.hpp"
#include "mq/structure.hpp"

namespace mqkit::sigtools {

int matrix_value(const mq::PolynomialSet<int>& key, int k, const std::vector<int>& s) {
    const int n = key.n;
    // The appended 1 turns column n into the linear terms and entry (n, n) into the constant.
    auto x = [&](int i) { return i == n ? 1 : s[i]; };
    int value = 0;
    for (int r = 0; r <= n; ++r)
        for (int c = r; c <= n; ++c) value ^= gf256::product(key.at(k, r, c), gf256::product(x(r), x(c)));
    return value;
}

int row_value(const keyfiles::RowKey& key, int i, const std::vector<int>& s) {
    const int n = key.n;
    const int* row = key.row(i);
    int value = 0;
    for (int a = 0; a < n; ++a)
        for (int b = a; b < n; ++b) value ^= gf256::product(row[monomial_index(a, b, n)], gf256::product(s[a], s[b]));
    const long long linear = quadratic_monomials(n);
    for (int a = 0; a < n; ++a) value ^= gf256::product(row[linear + a], s[a]);
    return value ^ row[linear + n];
}

std::vector<int> matrix_values(const mq::PolynomialSet<int>& key, const std::vector<int>& s) {
    std::vector<int> values;
    for (int k = 0; k < key.count; ++k) values.push_back(matrix_value(key, k, s));
    return values;
}

std::vector<int> random_elements(std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> element(0, 255);
    // A negative count gives an empty vector instead of a huge size.
    std::vector<int> values(count > 0 ? count : 0);
    for (int& v : values) v = element(rng);
    return values;
}

namespace {
// Random entries on and above the diagonal of every polynomial, 0 elsewhere.
void fill_upper_triangles(std::mt19937& rng, mq::PolynomialSet<int>& key) {
    std::uniform_int_distribution<int> element(0, 255);
    for (int k = 0; k < key.count; ++k)
        for (int r = 0; r <= key.n; ++r)
            for (int c = r; c <= key.n; ++c) key.at(k, r, c) = element(rng);
}
}  // namespace

keyfiles::RowKey random_row_key(std::mt19937& rng, int o, int n) {
    keyfiles::RowKey key(o, n);
    key.coefficients = random_elements(rng, static_cast<int>(key.coefficients.size()));
    return key;
}

void impose_lrs_structure(mq::PolynomialSet<int>& key, const std::vector<int>& connection) {
    // One connection polynomial serves every polynomial; the two lambdas bind the recurrence to
    // polynomial k.
    for (int k = 0; k < key.count; ++k)
        mq::continue_recurrence(
            key.n, key.count, connection, gf256::product, [&](int r, int c) { return key.at(k, r, c); },
            [&](int r, int c, int x) { key.at(k, r, c) = x; });
}

void impose_cyclic_blocks(mq::PolynomialSet<int>& key, int v1, int o1) {
    const int v2 = v1 + o1;
    // Polynomials go in ascending order because each copies from the finished one before it. With
    // v1 = 2 and o1 = 1, polynomial 1 takes (0,1), (0,2) and (1,2) from (0,0), (0,1) and (1,1) of
    // polynomial 0. Diagonal entries are not overwritten.
    for (int k = 1; k < key.count; ++k) {
        for (int r = 0; r < v1; ++r)
            for (int c = r + 1; c < v2; ++c) key.at(k, r, c) = key.at(k - 1, r, c - 1);
        // The wider block starts a chain of its own at polynomial o1, so copying begins one later.
        if (k > o1)
            for (int r = 0; r < v2; ++r)
                for (int c = r + 1; c < key.n; ++c) key.at(k, r, c) = key.at(k - 1, r, c - 1);
    }
}

keyfiles::LrsKey random_lrs_key(std::mt19937& rng, int o, int n) {
    // The braces evaluate left to right, and the connection is drawn before the triangles.
    keyfiles::LrsKey lrs{mq::PolynomialSet<int>(o, n), random_elements(rng, o)};
    fill_upper_triangles(rng, lrs.key);
    impose_lrs_structure(lrs.key, lrs.connection);
    return lrs;
}

mq::PolynomialSet<int> random_rbcyclic_key(std::mt19937& rng, int v1, int o1, int o2) {
    mq::PolynomialSet<int> key(o1 + o2, v1 + o1 + o2);
    fill_upper_triangles(rng, key);
    impose_cyclic_blocks(key, v1, o1);
    return key;
}

keyfiles::PrivateKey random_private_key(std::mt19937& rng, int o, int v) {
    keyfiles::PrivateKey key;
    key.o = o;
    key.v = v;
    key.n = o + v;
    // D must be set before mf is drawn, since it gives the row length.
    key.D = static_cast<int>(keyfiles::private_row_length(o, v));
    // Drawn row by row in file order, so that a seed gives the same file as before.
    key.mf = random_elements(rng, o * key.D);
    key.coeffc = random_elements(rng, o * v);
    key.coeffd = random_elements(rng, o * o);
    key.coeffe = random_elements(rng, o);
    key.coefft = random_elements(rng, key.n * key.n);
    key.coeffv = random_elements(rng, key.n);
    return key;
}

}  // namespace mqkit::sigtools
