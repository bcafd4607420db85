// Every structured verifier against the plain column-sum evaluation, and the
// plain evaluation against a direct sum over monomials, on seeded random keys;
// the table's operation counts and working memory against the verifiers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "field/fields.hpp"
#include "mq/key_forms.hpp"

namespace {

using namespace mqkit;
using namespace mqkit::mq;

// P_k(s) straight from the definition, sum over i <= j of MP[k][i][j] s_i s_j.
template <class F>
std::vector<int> reference(int*** MP, const Shape& p, const std::vector<int>& s) {
    // Starts at 0 because madd accumulates into h[k]; with m = 0 the result is an empty vector.
    std::vector<int> h(p.m, 0);
    for (int k = 0; k < p.m; ++k)
        for (int i = 0; i < p.n; ++i)
            for (int j = i; j < p.n; ++j) h[k] = F::madd(h[k], MP[k][i][j], F::mul(s[i], s[j]));
    return h;
}

// Returns n field elements, taken one by one from F::random in index order; n = 0 gives an empty
// signature.
template <class F>
std::vector<int> random_signature(int n) {
    std::vector<int> s(n);
    for (int& x : s) x = F::random();
    return s;
}

// A key of `form` built through the table.
template <class F>
void build(Key& key, const KeyForm& form, const Shape& p) {
    // Allocation comes first, since generate writes through the pointers that arrays() returns and
    // needs them sized for this same shape.
    key.allocate(form.layout, p);
    form.generate(key.arrays(), p);
}

// hash of `form` at s, with a workspace sized by the table.
template <class F>
std::vector<int> evaluate(const KeyForm& form, const KeyArrays& key, const Shape& p, const std::vector<int>& s) {
    Workspace work(form, p);
    // -1 lies outside the field, so a polynomial the verifier failed to write cannot pass for a
    // computed value. The same fill is used in plain.
    std::vector<int> h(p.m, -1);
    form.verify(key, p, s.data(), h.data(), work.data());
    return h;
}

// The plain column-sum evaluation of the matrices of any matrix form.
template <class F>
std::vector<int> plain(const KeyArrays& key, const Shape& p, const std::vector<int>& s) {
    std::vector<int> work(p.n + 1), h(p.m, -1);
    verify_mp<F>(key.MP, p, s.data(), h.data(), work.data());
    return h;
}

// Sizes from the smallest admissible up; the Rainbow ones read (v1, o1, o2).
std::vector<Shape> uov_shapes() {
    std::vector<Shape> shapes;
    for (int v = 1; v <= 7; ++v)
        for (int o = 1; o <= 7; ++o) shapes.push_back(Shape::uov(v, o));
    shapes.push_back(Shape::uov(2, 6));  // m - 1 = L: the last polynomial's region equals polynomial 0's
    shapes.push_back(Shape::uov(20, 12));
    return shapes;
}

// Yields 64 small shapes plus one with unequal, larger layers: v = 10, o1 = 8, o2 = 9 gives m = 17
// and n = 27.
std::vector<Shape> rainbow_shapes() {
    std::vector<Shape> shapes;
    for (int v = 1; v <= 4; ++v)
        for (int o1 = 1; o1 <= 4; ++o1)
            for (int o2 = 1; o2 <= 4; ++o2) shapes.push_back(Shape::rainbow(v, o1, o2));
    shapes.push_back(Shape::rainbow(10, 8, 9));
    return shapes;
}

// Compares three evaluations of the same key and signature: the form's own verifier, the plain
// column sum and the sum over monomials. It returns void because the ASSERT macros leave the
// function on failure; the calling test then goes on to its next field.
template <class F>
void check_form(Form which, const std::vector<Shape>& shapes) {
    const KeyForm& form = key_form<F>(which);
    for (const Shape& p : shapes) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            // A reported failure can be replayed from its message, because n = v + m: seed 3 with
            // n = 5 calls srand(3 * 7919 + 5), which is 23762.
            std::srand(seed * 7919 + p.n);
            Key key;
            build<F>(key, form, p);
            for (int trial = 0; trial < 4; ++trial) {
                const std::vector<int> s = random_signature<F>(p.n);
                const std::vector<int> expected = plain<F>(key.arrays(), p, s);
                // The structured result is checked before the plain one is compared with the
                // definition. If this line fails, the plain evaluation may be the wrong side, as
                // the next assertion has not yet run for this signature.
                ASSERT_EQ(evaluate<F>(form, key.arrays(), p, s), expected)
                    << form.name << " field " << F::order << " v=" << p.v << " o1=" << p.o1 << " m=" << p.m
                    << " seed " << seed << " trial " << trial;
                ASSERT_EQ(reference<F>(key.arrays().MP, p, s), expected) << "plain evaluation, seed " << seed;
            }
            // Matrix forms have no linear or constant part, so the zero signature must give zero
            // for all m polynomials. This also exercises shortcuts a verifier might take on zero
            // elements.
            const std::vector<int> zero(p.n, 0);
            ASSERT_EQ(evaluate<F>(form, key.arrays(), p, zero), std::vector<int>(p.m, 0));
        }
    }
}

// The shape alone separates this test from the Rainbow one below: both ask for Form::cyclic, so
// the one table row must handle both layouts.
TEST(StructuredVerifiers, CyclicAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::cyclic, uov_shapes());
    check_form<Gf31>(Form::cyclic, uov_shapes());
    check_form<Gf16>(Form::cyclic, uov_shapes());
}

TEST(StructuredVerifiers, RainbowCyclicAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::cyclic, rainbow_shapes());
    check_form<Gf31>(Form::cyclic, rainbow_shapes());
    check_form<Gf16>(Form::cyclic, rainbow_shapes());
}

TEST(StructuredVerifiers, LrsAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::geometric, uov_shapes());
    check_form<Gf31>(Form::geometric, uov_shapes());
    check_form<Gf16>(Form::geometric, uov_shapes());
}

TEST(StructuredVerifiers, RainbowLrsAgreesWithPlainEvaluation) {
    check_form<Gf256>(Form::geometric, rainbow_shapes());
    check_form<Gf31>(Form::geometric, rainbow_shapes());
    check_form<Gf16>(Form::geometric, rainbow_shapes());
}

// The row form holding the triangle of a matrix key (zero linear columns)
// evaluates to the same values; with linear coefficients a unit signature picks
// the square's coefficient plus the linear one.
template <class F>
void check_row_form() {
    // Splits n into v = n/2 rounded up and m = n/2 rounded down: n = 5 gives v = 3, m = 2. For n =
    // 0 and n = 1 there are no polynomials, so the verifiers run with m = 0 and empty vectors are
    // compared.
    for (int n = 0; n <= 12; ++n) {
        const Shape p = Shape::uov(n / 2 + (n % 2), n / 2);
        std::srand(100 + n);
        MatrixArrays mp_storage;
        int*** MP = mp_storage.allocate(p.m, p.n);
        generate_mp<F>(MP, p);
        RowArrays rows;
        int** MPK = rows.allocate(p.m, p.D);
        // Copies just the quadratic columns. The n linear columns behind them keep what allocate
        // put there, and the comparison below holds for random signatures only if that is zero.
        for (int k = 0; k < p.m; ++k)
            for (int i = 0; i < p.n; ++i)
                for (int j = i; j < p.n; ++j) MPK[k][monomial_index(i, j, p.n)] = MP[k][i][j];
        // One buffer serves both verifiers, as D, the row length, is at least n. The extra entry
        // keeps the vector non-empty when n = 0.
        std::vector<int> work(p.D + 1);
        for (int trial = 0; trial < 20; ++trial) {
            const std::vector<int> s = random_signature<F>(p.n);
            std::vector<int> from_rows(p.m), from_matrix(p.m);
            verify_mpk<F>(MPK, p, s.data(), from_rows.data(), work.data());
            verify_mp<F>(MP, p, s.data(), from_matrix.data(), work.data());
            ASSERT_EQ(from_rows, from_matrix) << "field " << F::order << " n=" << n << " trial " << trial;
        }

        // Refills the rows with fresh values, linear columns included, while MP stays as it was.
        // From here on the two keys are unrelated, so h is checked against MPK and hm against MP.
        generate_mpk<F>(MPK, p);
        for (int i = 0; i < p.n; ++i) {
            std::vector<int> s(p.n, 0);
            // With a single 1 at position i, every product s_i s_j with i < j vanishes. What
            // remains is the square of s_i and, in the row form, the linear term.
            s[i] = 1;
            std::vector<int> h(p.m), hm(p.m);
            verify_mpk<F>(MPK, p, s.data(), h.data(), work.data());
            verify_mp<F>(MP, p, s.data(), hm.data(), work.data());
            for (int k = 0; k < p.m; ++k) {
                const int square = MPK[k][monomial_index(i, i, p.n)];
                // Linear coefficients follow the quadratic ones in a row. For n = 3 there are 6
                // quadratic columns, so the linear coefficient of variable 1 sits in column 7 of
                // 9.
                const int linear = MPK[k][quadratic_monomials(p.n) + i];
                ASSERT_EQ(h[k], F::add(square, linear));
                ASSERT_EQ(hm[k], MP[k][i][i]);
            }
        }
    }
}

TEST(RandomForms, RowFormAgreesWithMatrixForm) {
    check_row_form<Gf256>();
    check_row_form<Gf31>();
    check_row_form<Gf16>();
}

TEST(RandomForms, Gf31UnitSignatureOf30PicksTheSquare) {
    // Five variables, two polynomials. The element 30 is the largest in GF(31), so squaring it
    // also gives the largest product of two elements before reduction.
    const Shape p = Shape::uov(3, 2);
    std::srand(5);
    MatrixArrays storage;
    int*** MP = storage.allocate(p.m, p.n);
    generate_mp<Gf31>(MP, p);
    std::vector<int> work(p.n);
    for (int i = 0; i < p.n; ++i) {
        std::vector<int> s(p.n, 0), h(p.m);
        s[i] = 30;  // 30 * 30 = 900 = 1 modulo 31
        verify_mp<Gf31>(MP, p, s.data(), h.data(), work.data());
        for (int k = 0; k < p.m; ++k) EXPECT_EQ(h[k], MP[k][i][i]);
    }
}

// Generators take their draws in the documented order, and stay in the field.
TEST(Generators, DrawOrderAndRange) {
    const Shape p = Shape::uov(2, 2);
    std::srand(42);
    std::vector<int> draws;
    // Two polynomials of 4 * 5 / 2 = 10 coefficients on and above the diagonal make 20 draws.
    for (int i = 0; i < 2 * 10; ++i) draws.push_back(std::rand() % 256);
    // Seeding again with the same value replays the sequence, so the generator must consume the
    // very numbers recorded above. Any extra or reordered draw shifts the comparison.
    std::srand(42);
    MatrixArrays storage;
    int*** MP = storage.allocate(p.m, p.n);
    generate_mp<Gf256>(MP, p);
    std::vector<int> seen;
    for (int k = 0; k < p.m; ++k)
        for (int i = 0; i < p.n; ++i)
            for (int j = 0; j < p.n; ++j) {
                // Collects the upper triangle by polynomial, then row, then column, which is the
                // order being tested. Entries below the diagonal must stay zero and take no draw.
                if (j >= i) seen.push_back(MP[k][i][j]);
                else EXPECT_EQ(MP[k][i][j], 0);
            }
    EXPECT_EQ(seen, draws);

    std::srand(3);
    const Shape q = Shape::rainbow(3, 2, 2);
    RowArrays rows;
    int** MPK = rows.allocate(q.m, q.D);
    generate_mpk<Gf31>(MPK, q);
    for (int k = 0; k < q.m; ++k)
        for (int c = 0; c < q.D; ++c) ASSERT_TRUE(MPK[k][c] >= 0 && MPK[k][c] <= 30);
}

// The region's run read row by row from the diagonal.
std::vector<int> region_run(int** P, int row_limit, int col_end) {
    std::vector<int> run;
    // Row i contributes col_end - i entries, so 2 rows up to column 10 give 10 + 9 = 19. It needs
    // row_limit <= col_end for that count to hold.
    for (int i = 0; i < row_limit; ++i)
        for (int j = i; j < col_end; ++j) run.push_back(P[i][j]);
    return run;
}

// Moves entry i to (i + by) % L, so {a, b, c} rotated by 1 becomes {c, a, b}. The shift must not
// be negative, since % would then yield a negative index; an empty run skips the loop and its
// division.
std::vector<int> rotated_right(std::vector<int> run, int by) {
    const int L = static_cast<int>(run.size());
    std::vector<int> out(L);
    for (int i = 0; i < L; ++i) out[(i + by) % L] = run[i];
    return out;
}

TEST(Generators, CyclicRegionsRotate) {
    const Shape p = Shape::uov(2, 2);  // n = 4, L = 7
    std::srand(9);
    MatrixArrays storage;
    int*** MP = storage.allocate(p.m, p.n);
    generate_mpcyclic<Gf256>(MP, p);
    // The last entry of the run, row 1 column 3, wraps round to the front.
    EXPECT_EQ(MP[1][0][0], MP[0][1][3]);
    // Row 0 holds run entries 0 to 3, so the diagonal of row 1 is entry 4 and receives entry 3,
    // the end of row 0. The rotation crosses the row boundary.
    EXPECT_EQ(MP[1][1][1], MP[0][0][3]);

    const Shape q = Shape::uov(2, 8);  // L = 2*10 - 1 = 19
    MP = storage.allocate(q.m, q.n);
    generate_mpcyclic<Gf256>(MP, q);
    const std::vector<int> first = region_run(MP[0], 2, 10);
    // Shifts are counted from polynomial 0, not from the preceding polynomial, so a generator that
    // rotates step by step must not lose an entry on the way.
    for (int k = 1; k < q.m; ++k) EXPECT_EQ(region_run(MP[k], 2, 10), rotated_right(first, k)) << k;

    // Rainbow v = 1, o1 = 1, o2 = 1: polynomial 1 takes MP[0][0][1], MP[0][0][0].
    const Shape r = Shape::rainbow(1, 1, 1);
    MP = storage.allocate(r.m, r.n);
    generate_mprbcyclic<Gf256>(MP, r);
    EXPECT_EQ(MP[1][0][0], MP[0][0][1]);
    EXPECT_EQ(MP[1][0][1], MP[0][0][0]);

    // Wider Rainbow key: first-layer region rotates up to polynomial o1, the
    // second-layer region from there on.
    const Shape w = Shape::rainbow(3, 3, 4);
    MP = storage.allocate(w.m, w.n);
    generate_mprbcyclic<Gf256>(MP, w);
    const std::vector<int> layer1 = region_run(MP[0], 3, 6);
    // The first-layer region has 6 + 5 + 4 = 15 entries. Polynomial 3 already belongs to the
    // second layer, yet its part inside this region still continues the first rotation.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(region_run(MP[k], 3, 6), rotated_right(layer1, k));
    const std::vector<int> layer2 = region_run(MP[3], 6, 10);
    // Polynomial 3 is the base of the second rotation, hence the shift k - 3: polynomials 4, 5 and
    // 6 are shifted by 1, 2 and 3 over a run of 10 + 9 + 8 + 7 + 6 + 5 = 45 entries.
    for (int k = 4; k < 7; ++k) EXPECT_EQ(region_run(MP[k], 6, 10), rotated_right(layer2, k - 3));
}

TEST(Generators, LrsRuns) {
    // Doubling in GF(256): 128 doubled overflows a byte and reduces to 27, and 216 doubled reduces
    // to 171.
    const std::vector<int> powers_of_2 = {1, 2, 4, 8, 16, 32, 64, 128, 27, 54, 108, 216, 171};
    Shape p = Shape::uov(2, 4);  // n = 6, region run of 11 entries
    MatrixArrays storage;
    int*** MP = storage.allocate(p.m, p.n);
    // One base per polynomial; its region holds the successive powers of that base, starting from
    // exponent 0. The bases 0 and 1 are the degenerate cases.
    const std::vector<int> gamma = {2, 0, 1, 7};
    generate_mplrs<Gf256>(MP, p, gamma.data());
    const std::vector<int> run = region_run(MP[0], 2, 6);
    EXPECT_EQ(run, std::vector<int>(powers_of_2.begin(), powers_of_2.begin() + 11));
    std::vector<int> zero_run(11, 0);
    // The run starts with the zeroth power, which is 1 even for base 0; all later powers are 0.
    zero_run[0] = 1;
    EXPECT_EQ(region_run(MP[1], 2, 6), zero_run);
    EXPECT_EQ(region_run(MP[2], 2, 6), std::vector<int>(11, 1));

    // Rainbow v = 1, o1 = 1, o2 = 1.
    const Shape r = Shape::rainbow(1, 1, 1);
    MP = storage.allocate(r.m, r.n);
    const std::vector<int> g = {5, 3};
    generate_mprblrs<Gf256>(MP, r, g.data());
    EXPECT_EQ(MP[0][0][0], 1);
    EXPECT_EQ(MP[0][0][1], 5);
    // The powers are 3, 5, 15 and 17 in GF(256), where 3 * 3 is 5 and not 9. The run fills row 0
    // with 1, 3, 5 and goes on in row 1 with 15, 17.
    const int g1 = 3, g2 = mulTable(3, 3), g3 = mulTable(g2, 3), g4 = mulTable(g3, 3);
    EXPECT_EQ(region_run(MP[1], 2, 3), (std::vector<int>{1, g1, g2, g3, g4}));
}

TEST(Shapes, DerivedSizes) {
    const Shape u = Shape::uov(2, 1);
    // D counts quadratic and linear monomials together: 6 + 3 = 9 for n = 3, and 10 + 4 = 14 for n
    // = 4 below. A UOV shape has zeros in the Rainbow fields; for Rainbow, v2 is v + o1.
    EXPECT_EQ((std::vector<int>{u.m, u.n, u.D, u.o1, u.o2, u.v2}), (std::vector<int>{1, 3, 9, 0, 0, 0}));
    const Shape r = Shape::rainbow(2, 1, 1);
    EXPECT_EQ((std::vector<int>{r.m, r.n, r.D, r.o1, r.o2, r.v2}), (std::vector<int>{2, 4, 14, 1, 1, 3}));
}

// F with every product and multiply-add counted.
template <class F>
struct Counting {
    // Each field F has its own counter, which keeps growing across calls until a caller resets it.
    // Additions and random draws are not counted, and a madd counts as one operation.
    static inline std::int64_t ops = 0;
    static constexpr int order = F::order;
    static int random() { return F::random(); }
    static int add(int x, int y) { return F::add(x, y); }
    static int mul(int x, int y) {
        ++ops;
        return F::mul(x, y);
    }
    static int madd(int acc, int x, int y) {
        ++ops;
        return F::madd(acc, x, y);
    }
};

// Every form at every size it admits: random forms also with empty layers.
std::vector<Shape> shapes_for(const KeyForm& form) {
    // Gives 51 + 65 = 116 shapes for a structured form and six more for a random one, among them
    // shapes with no variables, no polynomials or v = 0.
    std::vector<Shape> shapes = uov_shapes();
    for (const Shape& p : rainbow_shapes()) shapes.push_back(p);
    if (!form.structured)
        for (const Shape& p : {Shape::uov(0, 0), Shape::uov(3, 0), Shape::uov(0, 4), Shape::rainbow(0, 2, 0),
                               Shape::rainbow(3, 0, 0), Shape::rainbow(2, 0, 3)})
            shapes.push_back(p);
    return shapes;
}

std::string describe(const KeyForm& form, const Shape& p, int order) {
    return std::string(form.name) + (p.is_rainbow() ? " Rainbow" : " UOV") + " GF(" + std::to_string(order) +
           ") v=" + std::to_string(p.v) + " o1=" + std::to_string(p.o1) + " o2=" + std::to_string(p.o2) +
           " m=" + std::to_string(p.m);
}

// The table's count is what a verification over a counting field performs.
template <class F>
void check_operation_counts() {
    using C = Counting<F>;
    // Walks by index because the tables of Counting<F> and F are read side by side: row f must be
    // the same form in both.
    for (std::size_t f = 0; f < key_forms<C>().size(); ++f) {
        const KeyForm& form = key_forms<C>()[f];
        for (const Shape& p : shapes_for(form)) {
            std::srand(static_cast<unsigned>(p.n * 31 + p.m));
            Key key;
            build<C>(key, form, p);
            const std::vector<int> s = random_signature<F>(p.n);
            // The reset must come after build, whose generator may multiply too, and directly
            // before the evaluation, or the key's own products would be counted.
            C::ops = 0;
            evaluate<C>(form, key.arrays(), p, s);
            // operations takes the shape alone, so the count may not depend on the signature or
            // key values; a verifier that skipped work on zero elements would break this.
            ASSERT_EQ(form.operations(p), C::ops) << describe(form, p, F::order);
            ASSERT_EQ(key_forms<F>()[f].operations(p), C::ops) << describe(form, p, F::order);
        }
    }
}

// key_form of every form is the row that evaluates its keys (a seeded one's:
// the matrix form's); of a value that is no form, an error.
template <class F>
void check_every_form_has_its_row() {
    for (const FormRow& row : forms()) {
        const KeyForm& form = key_form<F>(row.form);
        EXPECT_EQ(form.form, row.evaluated_as) << row.word;
        if (!row.seeded()) {
            EXPECT_EQ(form.form, row.form) << row.word;
        }
    }
    // Values cast to Form that name no form must throw instead of returning some row.
    for (const int value : {0, 7, 99, -1}) EXPECT_THROW(key_form<F>(static_cast<Form>(value)), std::invalid_argument);
}

TEST(KeyFormTable, EveryFormHasItsRowAndNoOtherValueDoes) {
    check_every_form_has_its_row<Gf256>();
    check_every_form_has_its_row<Gf31>();
}

TEST(KeyFormTable, OperationCountsMatchTheVerifiers) {
    check_operation_counts<Gf256>();
    check_operation_counts<Gf31>();
    check_operation_counts<Gf16>();
}

// A verifier writes only its workspace (the table's size) and hash[0..m-1],
// and reads nothing there that it did not write first: a workspace holding
// what an earlier call left, or garbage, gives the same values.
template <class F>
void check_workspace() {
    // The garbage value is far above any field element, so using it in a computation is likely to
    // show in the hash. The guard entries behind both buffers reveal writes up to 8 ints past the
    // end.
    constexpr int kGuard = 8, kGarbage = 0x5a5a5a5a;
    for (const KeyForm& form : key_forms<F>()) {
        for (const Shape& p : shapes_for(form)) {
            const unsigned seed = static_cast<unsigned>(p.n * 131 + p.m);
            std::srand(seed);
            Key key;
            build<F>(key, form, p);
            const std::int64_t ints = form.workspace_ints(p);
            std::vector<int> work(static_cast<std::size_t>(ints) + kGuard, kGarbage);
            std::vector<int> hash(p.m + kGuard, kGarbage);
            // The buffers are not refilled between trials: trial 0 starts from garbage, trials 1
            // and 2 from what the previous call left. The expected values come from evaluate,
            // which makes a new workspace for each call.
            for (int trial = 0; trial < 3; ++trial) {
                const std::vector<int> s = random_signature<F>(p.n);
                form.verify(key.arrays(), p, s.data(), hash.data(), work.data());
                const std::vector<int> expected = evaluate<F>(form, key.arrays(), p, s);
                ASSERT_EQ(std::vector<int>(hash.begin(), hash.begin() + p.m), expected)
                    << describe(form, p, F::order) << " seed " << seed << " trial " << trial;
                // Repeated after each trial, so a stray write is reported with the shape that
                // caused it; entries 0 to m - 1 of hash were compared just above.
                for (int g = 0; g < kGuard; ++g) {
                    ASSERT_EQ(work[ints + g], kGarbage) << describe(form, p, F::order);
                    ASSERT_EQ(hash[p.m + g], kGarbage) << describe(form, p, F::order);
                }
            }
        }
    }
}

TEST(KeyFormTable, VerifiersStayInTheirWorkspace) {
    check_workspace<Gf256>();
    check_workspace<Gf31>();
    check_workspace<Gf16>();
}

TEST(KeyFormTable, RandomFormsAgreeWithTheDefinition) {
    // The standard form stores rows with a linear part, the alternative one matrices without it,
    // so the two need different expected values.
    for (Form which : {Form::standard, Form::alternative}) {
        const KeyForm& form = key_form<Gf256>(which);
        for (const Shape& p : shapes_for(form)) {
            std::srand(static_cast<unsigned>(p.n + 7 * p.m));
            Key key;
            build<Gf256>(key, form, p);
            if (which == Form::standard) {
                // The quadratic part as matrices, the linear part added to it.
                MatrixArrays storage;
                int*** MP = storage.allocate(p.m, p.n);
                for (int k = 0; k < p.m; ++k)
                    for (int i = 0; i < p.n; ++i)
                        for (int j = i; j < p.n; ++j) MP[k][i][j] = key.arrays().MPK[k][monomial_index(i, j, p.n)];
                const std::vector<int> s = random_signature<Gf256>(p.n);
                std::vector<int> expected = reference<Gf256>(MP, p, s);
                for (int k = 0; k < p.m; ++k)
                    for (int i = 0; i < p.n; ++i)
                        expected[k] ^= mulTable(key.arrays().MPK[k][quadratic_monomials(p.n) + i], s[i]);
                ASSERT_EQ(evaluate<Gf256>(form, key.arrays(), p, s), expected) << describe(form, p, 256);
            } else {
                const std::vector<int> s = random_signature<Gf256>(p.n);
                ASSERT_EQ(evaluate<Gf256>(form, key.arrays(), p, s), reference<Gf256>(key.arrays().MP, p, s))
                    << describe(form, p, 256);
            }
        }
    }
}

}  // namespace
