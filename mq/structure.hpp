#pragma once
// The rules that make a public key structured, each written once. They act on
// any matrix through accessors, so the table core (int rows), the signer's
// constant-time matrices and the file tools' keys share them.
//
// A polynomial's region is its rows [0, rows) from the diagonal to column
// end-1 (the monomials x_r*x_c with r < rows <= ... c < end); read row by
// row, its entries form the region run.
//
// Two structures build on a linear recurring sequence and are kept apart by
// name:
// - the geometric run: every region run is 1, g, g^2, ... with its own g per
//   polynomial (an order-1 recurrence; the benchmarks' "LRS" keys);
// - the recurrence with a connection polynomial g_0 .. g_(m-1) shared by the
//   m polynomials: the columns from recurrence_split on of the rows
//   0 .. recurrence_last_row continue the columns before them (the signer's
//   and the file tools' "LRS" keys).

#include <algorithm>
#include <type_traits>

namespace mqkit::mq {

// Calls visit(r, c) for every entry of the region run, in run order.
template <class Visit>
constexpr void for_region_run(int rows, int end, Visit visit) {
    for (int r = 0; r < rows; ++r)
        for (int c = r; c < end; ++c) visit(r, c);
}

// Entries of a region run of rows [0, rows) up to column end-1 (rows <= end).
constexpr long long region_run_length(long long rows, long long end) { return rows * end - rows * (rows - 1) / 2; }

// Cyclic: the region run of `cur` is that of `prev` rotated right by one, so
// entry t of the run takes entry t-1 and the first takes the last.
// prev(r, c) reads, cur(r, c, value) writes; the two are different polynomials.
template <class Get, class Set>
constexpr void rotate_region_run(int rows, int end, Get prev, Set cur) {
    if (rows <= 0) return;
    auto carried = prev(rows - 1, end - 1);
    for_region_run(rows, end, [&](int r, int c) {
        const auto here = prev(r, c);
        cur(r, c, carried);
        carried = here;
    });
}

// The same rotation on rows in memory: prev_row(r) and cur_row(r) point at
// column 0 of row r of two different polynomials. A row's run moves right by
// one as a block and takes the last entry of the row above (the first row:
// of the last row).
template <class T, class PrevRow, class CurRow>
void rotate_region_rows(int rows, int end, PrevRow prev_row, CurRow cur_row) {
    if (rows <= 0) return;
    T carried = prev_row(rows - 1)[end - 1];
    for (int r = 0; r < rows; ++r) {
        const T* prev = prev_row(r);
        T* cur = cur_row(r);
        cur[r] = carried;
        std::copy(prev + r, prev + end - 1, cur + r + 1);
        carried = prev[end - 1];
    }
}

// Geometric: the region run 1, g, g^2, ...; mul is the field's product.
template <class Mul, class Set>
constexpr void geometric_region_run(int rows, int end, int g, Mul mul, Set set) {
    int value = 1;
    bool first = true;
    for_region_run(rows, end, [&](int r, int c) {
        if (!first) value = mul(value, g);
        first = false;
        set(r, c, value);
    });
}

// Recurrence with a connection polynomial (GF(256): sums are XOR), for m
// polynomials over n variables: the first generated column, and the last row
// whose columns are generated.
constexpr int recurrence_split(int n, int m) { return (2 * m + n - 1) / 2; }
constexpr int recurrence_last_row(int n, int m) { return recurrence_split(n, m) - m; }

// Entries of one polynomial that the recurrence generates.
constexpr long long recurrence_generated(long long n, long long m) {
    const long long split = (2 * m + n - 1) / 2;
    return (split - m + 1) * std::max(0LL, n - split);
}

// Fills the generated entries of one polynomial: for the rows 0 ..
// recurrence_last_row and the columns c from recurrence_split on, entry (r, c)
// is the sum over j < m of connection[j] * entry (r, c-1-j). get(r, c) reads,
// set(r, c, value) writes, mul is the field's product (constant time where
// the entries are secret).
template <class Connection, class Mul, class Get, class Set>
void continue_recurrence(int n, int m, const Connection& connection, Mul mul, Get get, Set set) {
    const int split = recurrence_split(n, m);
    const int last = split - m;
    for (int r = 0; r <= last; ++r)
        for (int c = split; c < n; ++c) {
            std::remove_cvref_t<decltype(get(r, c))> value = 0;
            for (int j = 0; j < m; ++j) value ^= mul(connection[j], get(r, c - 1 - j));
            set(r, c, value);
        }
}

}  // namespace mqkit::mq
