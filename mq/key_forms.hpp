#pragma once
// Public-key forms and their verifiers, written once for any field policy F
// (Gf256, Gf31 of field/fields.hpp); both benchmark programs, the benchmark
// target and the tests take them from the table key_forms<F>() at the end.
//
// Verifying evaluates every polynomial at the signature s into hash[0..m-1].
// A verifier allocates nothing: its working memory `work` comes from the
// caller, at least workspace_ints(shape) ints of its form, reused by every call.
//
// Preconditions, checked once where the sizes enter and trusted here: sizes are
// non-negative; the cyclic and LRS forms need v >= 1 and m >= 1, and for
// Rainbow o1 >= 1 and o2 >= 1; every stored value is a field element.

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mq/forms.hpp"
#include "mq/key_arrays.hpp"
#include "mq/monomial_index.hpp"
#include "mq/shape.hpp"
#include "mq/structure.hpp"

namespace mqkit::mq {

// ---------------------------------------------------------------------------
// Building blocks

// Upper-triangle entries P[i][j], rows [r0, r1), columns max(i, c0) .. c1-1,
// drawn at random row by row.
template <class F>
void fill_random(int** P, int r0, int r1, int c0, int c1) {
    for (int i = r0; i < r1; ++i)
        for (int j = std::max(i, c0); j < c1; ++j) P[i][j] = F::random();
}

// The region rows [0, row_limit), columns i .. col_end-1 of `cur`, as the run of
// the same region of `prev` rotated right by one.
inline void rotate_region(int* const* prev, int** cur, int row_limit, int col_end) {
    rotate_region_run(
        row_limit, col_end, [&](int r, int c) { return prev[r][c]; }, [&](int r, int c, int x) { cur[r][c] = x; });
}

// The same region as the run 1, g, g^2, ...
template <class F>
void fill_lrs_region(int** P, int g, int row_limit, int col_end) {
    geometric_region_run(
        row_limit, col_end, g, [](int a, int b) { return F::mul(a, b); }, [&](int r, int c, int x) { P[r][c] = x; });
}

// sums[j] += P[i][j]*s[i] over rows [r0, r1) with i <= j, for columns [c0, c1).
// Walks the matrix row by row: the row factor s[i] stays fixed in the inner
// loop, so GF(256) reads stay inside one table row and P is read in order.
template <class F>
inline void add_block(int* const* P, const int* s, int r0, int r1, int c0, int c1, int* sums) {
    for (int i = r0; i < r1; ++i) {
        const int si = s[i];
        const int* row = P[i];
        for (int j = std::max(i, c0); j < c1; ++j) sums[j] = F::madd(sums[j], si, row[j]);
    }
}

// P(s) from the column sums: h plus the sum over j in [from, to) of sums[j]*s[j].
template <class F>
inline int closing_sum(const int* sums, const int* s, int from, int to, int h = 0) {
    for (int j = from; j < to; ++j) h = F::madd(h, sums[j], s[j]);
    return h;
}

// Carried sums of the previous polynomial of a rotated region, taken over:
// column j inherits column j-1's carried part; inside the row limit the new
// diagonal term is added. Walks down so that a[j-1] is still the old value.
template <class F>
inline void take_over_rotated(int* a, int* const* P, const int* s, int row_limit, int col_end) {
    for (int j = col_end - 1; j >= row_limit; --j) a[j] = a[j - 1];
    for (int j = row_limit - 1; j >= 1; --j) a[j] = F::madd(a[j - 1], P[j][j], s[j]);
    a[0] = F::mul(P[0][0], s[0]);
}

// Column sums of the LRS regions of polynomials k .. k+K-1: the part above the
// diagonal of column j is the column sum of j-1 times g, and beyond the row
// limit only that part remains. Each polynomial's running value is a chain of
// dependent table reads; running K independent chains side by side hides each
// read's latency, and g as the first factor keeps a chain inside one table row.
template <class F, int K>
inline void lrs_region_sums(int* const* sums, int** const* MP, int k, const int* Gamma, const int* s,
                            int row_limit, int col_end) {
    int run[K], g[K];
    for (int q = 0; q < K; ++q) {
        g[q] = Gamma[k + q];
        run[q] = s[0];
        sums[q][0] = run[q];
    }
    for (int i = 1; i < row_limit; ++i) {
        for (int q = 0; q < K; ++q) {
            run[q] = F::madd(F::mul(g[q], run[q]), MP[k + q][i][i], s[i]);
            sums[q][i] = run[q];
        }
    }
    for (int j = row_limit; j < col_end; ++j) {
        for (int q = 0; q < K; ++q) {
            run[q] = F::mul(g[q], run[q]);
            sums[q][j] = run[q];
        }
    }
}

// For polynomials [begin, end): their region sums in pairs, then
// finish(k, sums) adds what lies outside the region and closes polynomial k.
// `sums` holds two rows of n ints.
template <class F, class Finish>
inline void for_lrs_polynomials(int** const* MP, const int* Gamma, const int* s, int begin, int end, int row_limit,
                                int col_end, int* const* sums, Finish finish) {
    int k = begin;
    for (; k + 1 < end; k += 2) {
        lrs_region_sums<F, 2>(sums, MP, k, Gamma, s, row_limit, col_end);
        finish(k, sums[0]);
        finish(k + 1, sums[1]);
    }
    if (k < end) {
        lrs_region_sums<F, 1>(sums, MP, k, Gamma, s, row_limit, col_end);
        finish(k, sums[0]);
    }
}

// ---------------------------------------------------------------------------
// Random forms

template <class F>
void generate_mpk(int** MPK, const Shape& p) {
    for (int i = 0; i < p.m; ++i)
        for (int j = 0; j < p.D; ++j) MPK[i][j] = F::random();
}

template <class F>
void generate_mp(int*** MP, const Shape& p) {
    for (int k = 0; k < p.m; ++k) fill_random<F>(MP[k], 0, p.n, 0, p.n);
}

// Row form: monomial products once per call into work[0..D), then one product
// per coefficient.
template <class F>
void verify_mpk(int* const* MPK, const Shape& p, const int* s, int* hash, int* work) {
    const int n = p.n;
    int* const mon = work;
    for (int i = 0; i < n; ++i) {
        int* const from_i = mon + monomial_index(i, i, n);
        for (int j = i; j < n; ++j) from_i[j - i] = F::mul(s[i], s[j]);
    }
    std::copy_n(s, n, mon + quadratic_monomials(n));
    // Four running sums per row: in GF(31) each term's reduction lies on the
    // sum's dependency chain, and four chains overlap. They combine at the end.
    for (int k = 0; k < p.m; ++k) {
        const int* row = MPK[k];
        int h[4] = {0, 0, 0, 0};
        int col = 0;
        for (; col + 3 < p.D; col += 4)
            for (int q = 0; q < 4; ++q) h[q] = F::madd(h[q], mon[col + q], row[col + q]);
        for (; col < p.D; ++col) h[0] = F::madd(h[0], mon[col], row[col]);
        hash[k] = F::add(F::add(h[0], h[1]), F::add(h[2], h[3]));
    }
}

// Matrix form, every column summed in full; work: n ints.
template <class F>
void verify_mp(int** const* MP, const Shape& p, const int* s, int* hash, int* work) {
    const int n = p.n;
    int* const temp = work;
    for (int k = 0; k < p.m; ++k) {
        std::fill_n(temp, n, 0);
        add_block<F>(MP[k], s, 0, n, 0, n, temp);
        hash[k] = closing_sum<F>(temp, s, 0, n);
    }
}

// ---------------------------------------------------------------------------
// Cyclic forms: the region run of polynomial k is that of k-1 rotated by one.

template <class F>
void generate_mpcyclic(int*** MP, const Shape& p) {
    const int n = p.n, v = p.v;
    fill_random<F>(MP[0], 0, n, 0, n);
    for (int k = 1; k < p.m; ++k) {
        rotate_region(MP[k - 1], MP[k], v, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
}

template <class F>
void generate_mprbcyclic(int*** MP, const Shape& p) {
    const int n = p.n, v = p.v, v2 = p.v2, o1 = p.o1;
    fill_random<F>(MP[0], 0, n, 0, n);
    // Up to and including polynomial o1: the first-layer region rotates; the
    // random entries follow the rotation row by row, in the same draw order.
    for (int k = 1; k <= o1; ++k) {
        rotate_region(MP[k - 1], MP[k], v, v2);
        fill_random<F>(MP[k], 0, v, v2, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
    for (int k = o1 + 1; k < p.m; ++k) {
        rotate_region(MP[k - 1], MP[k], v2, n);
        fill_random<F>(MP[k], v2, n, v2, n);
    }
}

// work: 2n ints, the column sums and the carried sums.
template <class F>
void verify_cyclic(int** const* MP, const Shape& p, const int* s, int* hash, int* work) {
    const int n = p.n, v = p.v;
    int* const temp = work;
    int* const a = work + n;
    // Polynomial 0 in full; a[j] keeps the vinegar rows' part of column j
    // (for j < v the whole column).
    std::fill_n(a, n, 0);
    add_block<F>(MP[0], s, 0, v, 0, n, a);
    std::copy_n(a, n, temp);
    add_block<F>(MP[0], s, v, n, v, n, temp);
    hash[0] = closing_sum<F>(temp, s, 0, n);
    for (int k = 1; k < p.m; ++k) {
        take_over_rotated<F>(a, MP[k], s, v, n);
        // Below column v the carried sums are the whole columns; above it only
        // the oil rows are new.
        std::copy(a + v, a + n, temp + v);
        add_block<F>(MP[k], s, v, n, v, n, temp);
        hash[k] = closing_sum<F>(temp, s, v, n, closing_sum<F>(a, s, 0, v));
    }
}

// work: 2n ints, the column sums and the carried sums.
template <class F>
void verify_rbcyclic(int** const* MP, const Shape& p, const int* s, int* hash, int* work) {
    const int n = p.n, v = p.v, v2 = p.v2, o1 = p.o1;
    int* const t = work;
    int* const c = work + n;

    // First-layer column sums: the region's columns from the carried sums,
    // columns v2.. summed in full.
    auto first_layer = [&](int k) {
        std::copy_n(c, v2, t);
        std::fill(t + v2, t + n, 0);
        add_block<F>(MP[k], s, 0, v, v2, n, t);
        add_block<F>(MP[k], s, v, n, v, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    };

    std::fill_n(c, v2, 0);
    add_block<F>(MP[0], s, 0, v, 0, v2, c);
    first_layer(0);
    for (int k = 1; k < o1; ++k) {
        take_over_rotated<F>(c, MP[k], s, v, v2);
        first_layer(k);
    }

    // Polynomial o1 continues the first-layer rotation below column v2 and
    // seeds the second layer: its carried sums become the rows-below-v2 parts.
    take_over_rotated<F>(c, MP[o1], s, v, v2);
    add_block<F>(MP[o1], s, v, v2, v, v2, c);
    std::fill(c + v2, c + n, 0);
    add_block<F>(MP[o1], s, 0, v2, v2, n, c);
    std::copy_n(c, n, t);
    add_block<F>(MP[o1], s, v2, n, v2, n, t);
    hash[o1] = closing_sum<F>(t, s, 0, n);

    for (int k = o1 + 1; k < p.m; ++k) {
        take_over_rotated<F>(c, MP[k], s, v2, n);
        std::copy(c + v2, c + n, t + v2);
        add_block<F>(MP[k], s, v2, n, v2, n, t);
        hash[k] = closing_sum<F>(t, s, v2, n, closing_sum<F>(c, s, 0, v2));
    }
}

// ---------------------------------------------------------------------------
// LRS forms: inside each polynomial's region every entry is the one before it
// in the run times Gamma[k].

template <class F>
void generate_gamma(int* Gamma, const Shape& p) {
    for (int i = 0; i < p.m; ++i) Gamma[i] = F::random();
}

template <class F>
void generate_mplrs(int*** MP, const Shape& p, const int* Gamma) {
    const int n = p.n, v = p.v;
    for (int k = 0; k < p.m; ++k) {
        fill_lrs_region<F>(MP[k], Gamma[k], v, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
}

template <class F>
void generate_mprblrs(int*** MP, const Shape& p, const int* Gamma) {
    const int n = p.n, v = p.v, v2 = p.v2;
    for (int k = 0; k < p.o1; ++k) {
        fill_lrs_region<F>(MP[k], Gamma[k], v, v2);
        fill_random<F>(MP[k], 0, v, v2, n);
        fill_random<F>(MP[k], v, n, v, n);
    }
    for (int k = p.o1; k < p.m; ++k) {
        fill_lrs_region<F>(MP[k], Gamma[k], v2, n);
        fill_random<F>(MP[k], v2, n, v2, n);
    }
}

// work: 2n ints, the column sums of two polynomials side by side.
template <class F>
void verify_lrs(int** const* MP, const Shape& p, const int* Gamma, const int* s, int* hash, int* work) {
    const int n = p.n, v = p.v;
    int* const sums[2] = {work, work + n};
    for_lrs_polynomials<F>(MP, Gamma, s, 0, p.m, v, n, sums, [&](int k, int* t) {
        add_block<F>(MP[k], s, v, n, v, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    });
}

// work: 2n ints, as verify_lrs.
template <class F>
void verify_rblrs(int** const* MP, const Shape& p, const int* Gamma, const int* s, int* hash, int* work) {
    const int n = p.n, v = p.v, v2 = p.v2;
    int* const sums[2] = {work, work + n};
    for_lrs_polynomials<F>(MP, Gamma, s, 0, p.o1, v, v2, sums, [&](int k, int* t) {
        std::fill(t + v2, t + n, 0);
        add_block<F>(MP[k], s, 0, v, v2, n, t);  // outside the region, columns in full
        add_block<F>(MP[k], s, v, n, v, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    });
    for_lrs_polynomials<F>(MP, Gamma, s, p.o1, p.m, v2, n, sums, [&](int k, int* t) {
        add_block<F>(MP[k], s, v2, n, v2, n, t);
        hash[k] = closing_sum<F>(t, s, 0, n);
    });
}

// ---------------------------------------------------------------------------
// The table of key forms

struct KeyForm {
    Form form;
    const char* name;           // in the dialogue: "standard", "alternative", "cyclic", "LRS" (FormRow::title)
    FieldOrders fields;         // the fields that offer it (FormRow::fields)
    bool structured;            // needs v >= 1 and every layer >= 1 (FormRow::structured)
    int menu;                   // number in the benchmark dialogue's menu, 0: none (FormRow::menu)
    Layout layout;              // the key arrays it fills
    // Fills the arrays of `layout` (allocated by the caller), the LRS
    // multipliers first; the scheme of the shape picks UOV or Rainbow.
    void (*generate)(const KeyArrays& key, const Shape& p);
    // Evaluates the key at s into hash[0..m-1]; work: workspace_ints(p) ints.
    void (*verify)(const KeyArrays& key, const Shape& p, const int* s, int* hash, int* work);
    // Ints of working memory of one verification (hash and s not counted).
    std::int64_t (*workspace_ints)(const Shape& p);
    // Field operations of one verification (GF(256): table reads; GF(31):
    // products and multiply-adds).
    std::int64_t (*operations)(const Shape& p);

    // On command lines and in results (mq/forms.hpp).
    const char* word() const { return form_word(form); }
    bool offered_in(int order) const { return offers(fields, order); }
    // Ints of the key's arrays for p.
    std::int64_t key_ints(const Shape& p) const {
        const std::int64_t m = p.m, n = p.n;
        if (layout == Layout::rows) return m * p.D;
        return m * n * n + (layout == Layout::matrices_and_multipliers ? m : 0);
    }
};

// A row of key_forms<F>(): the form's words and checks from its row of
// mq::kForms, beside the functions of the table core.
inline KeyForm key_form_row(Form form, Layout layout, void (*generate)(const KeyArrays&, const Shape&),
                            void (*verify)(const KeyArrays&, const Shape&, const int*, int*, int*),
                            std::int64_t (*workspace_ints)(const Shape&), std::int64_t (*operations)(const Shape&)) {
    const FormRow* row = form_row(form);
    if (row == nullptr) throw std::logic_error("mq: key_forms() names a form without a row in mq::kForms");
    return {form,   row->title, row->fields, row->structured, row->menu, layout, generate, verify, workspace_ints,
            operations};
}

namespace operation_counts {

constexpr std::int64_t triangle(std::int64_t x) { return x * (x + 1) / 2; }

inline std::int64_t standard(const Shape& p) { return triangle(p.n) + std::int64_t{p.m} * p.D; }

inline std::int64_t alternative(const Shape& p) { return std::int64_t{p.m} * (triangle(p.n) + p.n); }

// Polynomial 0 in full; then per polynomial the carried sums (one product per
// row of the region), the fresh rows and the closing sum.
inline std::int64_t cyclic(const Shape& p) {
    const std::int64_t v = p.v, n = p.n, m = p.m, o1 = p.o1, o2 = p.o2, v2 = p.v2;
    if (p.scheme == Scheme::uov) return triangle(n) + n + (m - 1) * (v + triangle(m) + n);
    const std::int64_t first_layer = v * o2 + triangle(m) + n;
    return v * v2 - v * (v - 1) / 2 + o1 * first_layer + o1 * v + triangle(o1) + v2 * o2 + triangle(o2) + n +
           (o2 - 1) * (v2 + triangle(o2) + n);
}

// Per polynomial: two operations per diagonal step of the run, one per column
// beyond it, the entries outside the region and the closing sum.
inline std::int64_t lrs(const Shape& p) {
    const std::int64_t v = p.v, n = p.n, m = p.m, o1 = p.o1, o2 = p.o2, v2 = p.v2;
    if (p.scheme == Scheme::uov) return m * (2 * (v - 1) + m + triangle(m) + n);
    return o1 * (2 * (v - 1) + o1 + v * o2 + triangle(m) + n) + o2 * (2 * (v2 - 1) + o2 + triangle(o2) + n);
}

}  // namespace operation_counts

template <class F>
struct FormFunctions {
    static void generate_standard(const KeyArrays& key, const Shape& p) { generate_mpk<F>(key.MPK, p); }
    static void generate_alternative(const KeyArrays& key, const Shape& p) { generate_mp<F>(key.MP, p); }
    static void generate_cyclic(const KeyArrays& key, const Shape& p) {
        if (p.is_rainbow()) generate_mprbcyclic<F>(key.MP, p);
        else generate_mpcyclic<F>(key.MP, p);
    }
    static void generate_lrs(const KeyArrays& key, const Shape& p) {
        generate_gamma<F>(key.Gamma, p);
        if (p.is_rainbow()) generate_mprblrs<F>(key.MP, p, key.Gamma);
        else generate_mplrs<F>(key.MP, p, key.Gamma);
    }

    static void verify_standard(const KeyArrays& key, const Shape& p, const int* s, int* hash, int* work) {
        verify_mpk<F>(key.MPK, p, s, hash, work);
    }
    static void verify_alternative(const KeyArrays& key, const Shape& p, const int* s, int* hash, int* work) {
        verify_mp<F>(key.MP, p, s, hash, work);
    }
    static void verify_cyclic_form(const KeyArrays& key, const Shape& p, const int* s, int* hash, int* work) {
        if (p.is_rainbow()) verify_rbcyclic<F>(key.MP, p, s, hash, work);
        else verify_cyclic<F>(key.MP, p, s, hash, work);
    }
    static void verify_lrs_form(const KeyArrays& key, const Shape& p, const int* s, int* hash, int* work) {
        if (p.is_rainbow()) verify_rblrs<F>(key.MP, p, key.Gamma, s, hash, work);
        else verify_lrs<F>(key.MP, p, key.Gamma, s, hash, work);
    }

    static std::int64_t row_work(const Shape& p) { return p.D; }
    static std::int64_t column_work(const Shape& p) { return p.n; }
    static std::int64_t carried_work(const Shape& p) { return 2 * std::int64_t{p.n}; }
};

// The table core's forms, each with its generator and verifier. The seeded
// forms have no row: their keys' arrays are evaluated by the row their
// FormRow::evaluated_as names. LRS keys belong to the GF(256) benchmark only;
// their verifiers are exact over any field.
template <class F>
const auto& key_forms() {
    using K = FormFunctions<F>;
    static const auto forms = std::to_array<KeyForm>({
        key_form_row(Form::standard, Layout::rows, K::generate_standard, K::verify_standard, K::row_work,
                     operation_counts::standard),
        key_form_row(Form::alternative, Layout::matrices, K::generate_alternative, K::verify_alternative,
                     K::column_work, operation_counts::alternative),
        key_form_row(Form::cyclic, Layout::matrices, K::generate_cyclic, K::verify_cyclic_form, K::carried_work,
                     operation_counts::cyclic),
        key_form_row(Form::geometric, Layout::matrices_and_multipliers, K::generate_lrs, K::verify_lrs_form,
                     K::carried_work, operation_counts::lrs),
#ifdef MQKIT_TEST_FORMS
        key_form_row(Form::cyclic_copy, Layout::matrices, K::generate_cyclic, K::verify_cyclic_form, K::carried_work,
                     operation_counts::cyclic),
#endif
    });
    return forms;
}

// The row that evaluates keys of `form` (for a seeded form the matrix form's
// row); std::invalid_argument for a form without one.
template <class F>
const KeyForm& key_form(Form form) {
    const FormRow* row = form_row(form);
    if (row != nullptr)
        for (const KeyForm& k : key_forms<F>())
            if (k.form == row->evaluated_as) return k;
    throw std::invalid_argument("mq: form " + std::to_string(static_cast<int>(form)) +
                                " has no verifier in the table core");
}

// Working memory of one verification, sized once and reused by every call.
class Workspace {
public:
    Workspace() = default;
    Workspace(const KeyForm& form, const Shape& p)
        : cells_(static_cast<std::size_t>(std::max<std::int64_t>(form.workspace_ints(p), 1))) {}
    int* data() { return cells_.data(); }

private:
    std::vector<int> cells_;
};

}  // namespace mqkit::mq
