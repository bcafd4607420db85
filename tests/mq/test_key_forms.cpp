// Every structured verifier against the plain column-sum evaluation, and the
// plain evaluation against a direct sum over monomials, on seeded random keys.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mq/key_forms.hpp"
#include "field/fields.hpp"

namespace {

using namespace mqkit;
using namespace mqkit::bench;

Shape uov(int v, int o) {
    Shape p;
    p.vinegar = v;
    p.oil = o;
    p.nvar = v + o;
    p.D = (p.nvar + 1) * (p.nvar + 2) / 2 - 1;
    return p;
}

Shape rainbow(int v1, int o1, int o2) {
    Shape p = uov(v1, o1 + o2);
    p.oil1 = o1;
    p.oil2 = o2;
    p.vinegar2 = v1 + o1;
    return p;
}

// P_k(s) straight from the definition, sum over i <= j of MP[k][i][j] s_i s_j.
template <class F>
std::vector<int> reference(int*** MP, const Shape& p, const std::vector<int>& s) {
    std::vector<int> h(p.oil, 0);
    for (int k = 0; k < p.oil; ++k)
        for (int i = 0; i < p.nvar; ++i)
            for (int j = i; j < p.nvar; ++j) h[k] = F::madd(h[k], MP[k][i][j], F::mul(s[i], s[j]));
    return h;
}

template <class F>
std::vector<int> random_signature(int n) {
    std::vector<int> s(n);
    for (int& x : s) x = F::random();
    return s;
}

enum class Form { Cyclic, RainbowCyclic, Lrs, RainbowLrs };

struct Keyed {
    MatrixKey storage;
    int*** MP = nullptr;
    std::vector<int> gamma;
};

template <class F>
void build(Keyed& key, Form form, const Shape& p) {
    key.MP = key.storage.allocate(p.oil, p.nvar);
    key.gamma.assign(p.oil, 0);
    generate_gamma<F>(key.gamma.data(), p);
    switch (form) {
        case Form::Cyclic: generate_mpcyclic<F>(key.MP, p); break;
        case Form::RainbowCyclic: generate_mprbcyclic<F>(key.MP, p); break;
        case Form::Lrs: generate_mplrs<F>(key.MP, p, key.gamma.data()); break;
        case Form::RainbowLrs: generate_mprblrs<F>(key.MP, p, key.gamma.data()); break;
    }
}

template <class F>
std::vector<int> structured(const Keyed& key, Form form, const Shape& p, const std::vector<int>& s) {
    std::vector<int> h(p.oil, -1);
    switch (form) {
        case Form::Cyclic: verify_cyclic<F>(key.MP, p, s.data(), h.data()); break;
        case Form::RainbowCyclic: verify_rbcyclic<F>(key.MP, p, s.data(), h.data()); break;
        case Form::Lrs: verify_lrs<F>(key.MP, p, key.gamma.data(), s.data(), h.data()); break;
        case Form::RainbowLrs: verify_rblrs<F>(key.MP, p, key.gamma.data(), s.data(), h.data()); break;
    }
    return h;
}

template <class F>
std::vector<int> plain(const Keyed& key, const Shape& p, const std::vector<int>& s) {
    std::vector<int> h(p.oil, -1);
    verify_mp<F>(key.MP, p, s.data(), h.data());
    return h;
}

// Sizes from the smallest admissible up; the Rainbow ones read (v1, o1, o2).
std::vector<Shape> uov_shapes() {
    std::vector<Shape> shapes;
    for (int v = 1; v <= 7; ++v)
        for (int o = 1; o <= 7; ++o) shapes.push_back(uov(v, o));
    shapes.push_back(uov(2, 6));  // m - 1 = L: the last polynomial's region equals polynomial 0's
    shapes.push_back(uov(20, 12));
    return shapes;
}

std::vector<Shape> rainbow_shapes() {
    std::vector<Shape> shapes;
    for (int v = 1; v <= 4; ++v)
        for (int o1 = 1; o1 <= 4; ++o1)
            for (int o2 = 1; o2 <= 4; ++o2) shapes.push_back(rainbow(v, o1, o2));
    shapes.push_back(rainbow(10, 8, 9));
    return shapes;
}

template <class F>
void check_form(Form form, const std::vector<Shape>& shapes) {
    for (const Shape& p : shapes) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            std::srand(seed * 7919 + p.nvar);
            Keyed key;
            build<F>(key, form, p);
            for (int trial = 0; trial < 4; ++trial) {
                const std::vector<int> s = random_signature<F>(p.nvar);
                const std::vector<int> expected = plain<F>(key, p, s);
                ASSERT_EQ(structured<F>(key, form, p, s), expected)
                    << "field " << F::order << " v=" << p.vinegar << " o1=" << p.oil1 << " m=" << p.oil
                    << " seed " << seed << " trial " << trial;
                ASSERT_EQ(reference<F>(key.MP, p, s), expected) << "plain evaluation, seed " << seed;
            }
            const std::vector<int> zero(p.nvar, 0);
            ASSERT_EQ(structured<F>(key, form, p, zero), std::vector<int>(p.oil, 0));
        }
    }
}

TEST(StructuredVerifiers, CyclicAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::Cyclic, uov_shapes());
    check_form<Gf31>(Form::Cyclic, uov_shapes());
}

TEST(StructuredVerifiers, RainbowCyclicAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::RainbowCyclic, rainbow_shapes());
    check_form<Gf31>(Form::RainbowCyclic, rainbow_shapes());
}

TEST(StructuredVerifiers, LrsAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::Lrs, uov_shapes());
    check_form<Gf31>(Form::Lrs, uov_shapes());
}

TEST(StructuredVerifiers, RainbowLrsAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::RainbowLrs, rainbow_shapes());
    check_form<Gf31>(Form::RainbowLrs, rainbow_shapes());
}

// The row form holding the triangle of a matrix key (zero linear columns)
// evaluates to the same values; with linear coefficients a unit signature picks
// the square's coefficient plus the linear one.
template <class F>
void check_row_form() {
    for (int n = 0; n <= 12; ++n) {
        const Shape p = uov(n / 2 + (n % 2), n / 2);
        std::srand(100 + n);
        MatrixKey mp_storage;
        int*** MP = mp_storage.allocate(p.oil, p.nvar);
        generate_mp<F>(MP, p);
        RowKey rows;
        int** MPK = rows.allocate(p.oil, p.D);
        for (int k = 0; k < p.oil; ++k) {
            int c = 0;
            for (int i = 0; i < p.nvar; ++i)
                for (int j = i; j < p.nvar; ++j) MPK[k][c++] = MP[k][i][j];
        }
        for (int trial = 0; trial < 20; ++trial) {
            const std::vector<int> s = random_signature<F>(p.nvar);
            std::vector<int> from_rows(p.oil), from_matrix(p.oil);
            verify_mpk<F>(MPK, p, s.data(), from_rows.data());
            verify_mp<F>(MP, p, s.data(), from_matrix.data());
            ASSERT_EQ(from_rows, from_matrix) << "field " << F::order << " n=" << n << " trial " << trial;
        }

        generate_mpk<F>(MPK, p);
        const int n_ = p.nvar;
        for (int i = 0; i < n_; ++i) {
            std::vector<int> s(n_, 0);
            s[i] = 1;
            std::vector<int> h(p.oil), hm(p.oil);
            verify_mpk<F>(MPK, p, s.data(), h.data());
            verify_mp<F>(MP, p, s.data(), hm.data());
            for (int k = 0; k < p.oil; ++k) {
                const int square = MPK[k][i * n_ - i * (i - 1) / 2];
                const int linear = MPK[k][n_ * (n_ + 1) / 2 + i];
                ASSERT_EQ(h[k], F::order == 256 ? (square ^ linear) : (square + linear) % 31);
                ASSERT_EQ(hm[k], MP[k][i][i]);
            }
        }
    }
}

TEST(RandomForms, RowFormAgreesWithMatrixForm) {
    check_row_form<Gf256>();
    check_row_form<Gf31>();
}

TEST(RandomForms, Gf31UnitSignatureOf30PicksTheSquare) {
    const Shape p = uov(3, 2);
    std::srand(5);
    MatrixKey storage;
    int*** MP = storage.allocate(p.oil, p.nvar);
    generate_mp<Gf31>(MP, p);
    for (int i = 0; i < p.nvar; ++i) {
        std::vector<int> s(p.nvar, 0), h(p.oil);
        s[i] = 30;  // 30 * 30 = 900 = 1 modulo 31
        verify_mp<Gf31>(MP, p, s.data(), h.data());
        for (int k = 0; k < p.oil; ++k) EXPECT_EQ(h[k], MP[k][i][i]);
    }
}

// Generators take their draws in the documented order, and stay in the field.
TEST(Generators, DrawOrderAndRange) {
    const Shape p = uov(2, 2);
    std::srand(42);
    std::vector<int> draws;
    for (int i = 0; i < 2 * 10; ++i) draws.push_back(std::rand() % 256);
    std::srand(42);
    MatrixKey storage;
    int*** MP = storage.allocate(p.oil, p.nvar);
    generate_mp<Gf256>(MP, p);
    std::vector<int> seen;
    for (int k = 0; k < p.oil; ++k)
        for (int i = 0; i < p.nvar; ++i)
            for (int j = 0; j < p.nvar; ++j) {
                if (j >= i) seen.push_back(MP[k][i][j]);
                else EXPECT_EQ(MP[k][i][j], 0);
            }
    EXPECT_EQ(seen, draws);

    std::srand(3);
    const Shape q = rainbow(3, 2, 2);
    RowKey rows;
    int** MPK = rows.allocate(q.oil, q.D);
    generate_mpk<Gf31>(MPK, q);
    for (int k = 0; k < q.oil; ++k)
        for (int c = 0; c < q.D; ++c) ASSERT_TRUE(MPK[k][c] >= 0 && MPK[k][c] <= 30);
}

// The region's run read row by row from the diagonal.
std::vector<int> region_run(int** P, int row_limit, int col_end) {
    std::vector<int> run;
    for (int i = 0; i < row_limit; ++i)
        for (int j = i; j < col_end; ++j) run.push_back(P[i][j]);
    return run;
}

std::vector<int> rotated_right(std::vector<int> run, int by) {
    const int L = static_cast<int>(run.size());
    std::vector<int> out(L);
    for (int i = 0; i < L; ++i) out[(i + by) % L] = run[i];
    return out;
}

TEST(Generators, CyclicRegionsRotate) {
    const Shape p = uov(2, 2);  // n = 4, L = 7
    std::srand(9);
    MatrixKey storage;
    int*** MP = storage.allocate(p.oil, p.nvar);
    generate_mpcyclic<Gf256>(MP, p);
    EXPECT_EQ(MP[1][0][0], MP[0][1][3]);
    EXPECT_EQ(MP[1][1][1], MP[0][0][3]);

    const Shape q = uov(2, 8);  // L = 2*10 - 1 = 19
    MP = storage.allocate(q.oil, q.nvar);
    generate_mpcyclic<Gf256>(MP, q);
    const std::vector<int> first = region_run(MP[0], 2, 10);
    for (int k = 1; k < q.oil; ++k) EXPECT_EQ(region_run(MP[k], 2, 10), rotated_right(first, k)) << k;

    // Rainbow v = 1, o1 = 1, o2 = 1: polynomial 1 takes MP[0][0][1], MP[0][0][0].
    const Shape r = rainbow(1, 1, 1);
    MP = storage.allocate(r.oil, r.nvar);
    generate_mprbcyclic<Gf256>(MP, r);
    EXPECT_EQ(MP[1][0][0], MP[0][0][1]);
    EXPECT_EQ(MP[1][0][1], MP[0][0][0]);

    // Wider Rainbow key: first-layer region rotates up to polynomial o1, the
    // second-layer region from there on.
    const Shape w = rainbow(3, 3, 4);
    MP = storage.allocate(w.oil, w.nvar);
    generate_mprbcyclic<Gf256>(MP, w);
    const std::vector<int> layer1 = region_run(MP[0], 3, 6);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(region_run(MP[k], 3, 6), rotated_right(layer1, k));
    const std::vector<int> layer2 = region_run(MP[3], 6, 10);
    for (int k = 4; k < 7; ++k) EXPECT_EQ(region_run(MP[k], 6, 10), rotated_right(layer2, k - 3));
}

TEST(Generators, LrsRuns) {
    const std::vector<int> powers_of_2 = {1, 2, 4, 8, 16, 32, 64, 128, 27, 54, 108, 216, 171};
    Shape p = uov(2, 4);  // n = 6, region run of 11 entries
    MatrixKey storage;
    int*** MP = storage.allocate(p.oil, p.nvar);
    const std::vector<int> gamma = {2, 0, 1, 7};
    generate_mplrs<Gf256>(MP, p, gamma.data());
    const std::vector<int> run = region_run(MP[0], 2, 6);
    EXPECT_EQ(run, std::vector<int>(powers_of_2.begin(), powers_of_2.begin() + 11));
    std::vector<int> zero_run(11, 0);
    zero_run[0] = 1;
    EXPECT_EQ(region_run(MP[1], 2, 6), zero_run);
    EXPECT_EQ(region_run(MP[2], 2, 6), std::vector<int>(11, 1));

    // Rainbow v = 1, o1 = 1, o2 = 1.
    const Shape r = rainbow(1, 1, 1);
    MP = storage.allocate(r.oil, r.nvar);
    const std::vector<int> g = {5, 3};
    generate_mprblrs<Gf256>(MP, r, g.data());
    EXPECT_EQ(MP[0][0][0], 1);
    EXPECT_EQ(MP[0][0][1], 5);
    const int g1 = 3, g2 = mulTable(3, 3), g3 = mulTable(g2, 3), g4 = mulTable(g3, 3);
    EXPECT_EQ(region_run(MP[1], 2, 3), (std::vector<int>{1, g1, g2, g3, g4}));
}

}  // namespace
