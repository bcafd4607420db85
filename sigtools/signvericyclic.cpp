#include "sigtools/signvericyclic.hpp"

#include <vector>

#include "common/root_path.hpp"
#include "field/basic.hpp"
#include "sigtools/limits.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/report.hpp"

int* hash_verify = nullptr;
int result = 0;
std::ofstream myfile_sv;

namespace {

int hash_verify_length = 0;

// Sum of s_r * P[r][c] over r = from .. to.
int column_part(int* const* P, const int* s, int c, int from, int to) {
    int sum = 0;
    for (int r = from; r <= to; ++r) sum = addTable(sum, mulTable(s[r], P[r][c]));
    return sum;
}

// Linear terms and constant: column n over the rows 0 .. n.
int last_column(int* const* P, const int* s, int nn) {
    return addTable(column_part(P, s, nn, 0, nn - 1), P[nn][nn]);
}

}  // namespace

// Preconditions: rbcyclic_parameters_problem is empty for n, m, o1, v1, v2;
// matrix_PK, signature and hashvalue hold the loader's sizes for m and n; every
// entry read lies in 0 to 255. Parameters outside that range leave result 0 and
// evaluate nothing. Only entries on and above the diagonal are read, so a key
// that does not keep the lower part at 0 still gets its polynomials' values.
void signverificationcyclic() {
    delete[] hash_verify;
    const bool usable = mqkit::sigtools::rbcyclic_parameters_problem(n, m, o1, v1, v2).empty();
    hash_verify_length = m > 0 && usable ? m : 0;
    hash_verify = new int[hash_verify_length]();  // cleared: entries past a mismatch read 0
    if (!usable) {
        result = 0;
        return;
    }
    const int* s = signature;
    std::vector<int> column_sum(n + 1);
    std::vector<int> carry(n + 1);
    int matches = 0;

    // Completes polynomial k; false when its value differs from its hash value.
    auto finish = [&](int k) {
        int value = column_sum[n];
        for (int p = 0; p < n; ++p) value = addTable(value, mulTable(s[p], column_sum[p]));
        hash_verify[k] = value;
        if (value != hashvalue[k]) return false;
        ++matches;
        return true;
    };
    // Columns below v1 (or v2): the carried rows plus the diagonal entry.
    auto shift_diagonal_columns = [&](int* const* P, int top) {
        for (int c = top; c >= 1; --c) {
            carry[c] = addTable(carry[c - 1], mulTable(s[c], P[c][c]));
            column_sum[c] = carry[c];
        }
        carry[0] = mulTable(s[0], P[0][0]);
        column_sum[0] = carry[0];
    };

    bool same = true;
    {  // Polynomial 0: every entry read.
        int* const* P = matrix_PK[0];
        for (int c = 0; c <= v2 - 2; ++c) {
            carry[c] = column_part(P, s, c, 0, c < v1 - 1 ? c : v1 - 1);
            column_sum[c] = carry[c];
        }
        for (int c = v1; c <= v2 - 2; ++c) column_sum[c] = addTable(column_sum[c], column_part(P, s, c, v1, c));
        for (int c = v2 - 1; c < n; ++c) column_sum[c] = column_part(P, s, c, 0, c);
        column_sum[n] = last_column(P, s, n);
        same = finish(0);
    }
    for (int k = 1; same && k < o1; ++k) {  // layer 1
        int* const* P = matrix_PK[k];
        for (int c = v2; c < n; ++c) column_sum[c] = column_part(P, s, c, 0, c);
        column_sum[n] = last_column(P, s, n);
        for (int c = v2 - 1; c >= v1; --c) {
            carry[c] = carry[c - 1];
            column_sum[c] = addTable(carry[c], column_part(P, s, c, v1, c));
        }
        shift_diagonal_columns(P, v1 - 1);
        same = finish(k);
    }
    if (same) {  // polynomial o1, the first of layer 2
        int* const* P = matrix_PK[o1];
        column_sum[n] = last_column(P, s, n);
        for (int c = n - 1; c >= v2; --c) {
            carry[c] = column_part(P, s, c, 0, v2 - 1);
            column_sum[c] = addTable(carry[c], column_part(P, s, c, v2, c));
        }
        for (int c = v2 - 1; c >= v1; --c) {
            carry[c] = addTable(carry[c - 1], column_part(P, s, c, v1, c));
            column_sum[c] = carry[c];
        }
        shift_diagonal_columns(P, v1 - 1);
        same = finish(o1);
    }
    for (int k = o1 + 1; same && k < m; ++k) {  // layer 2
        int* const* P = matrix_PK[k];
        column_sum[n] = last_column(P, s, n);
        for (int c = n - 1; c >= v2; --c) {
            carry[c] = carry[c - 1];
            column_sum[c] = addTable(carry[c], column_part(P, s, c, v2, c));
        }
        shift_diagonal_columns(P, v2 - 1);
        same = finish(k);
    }
    result = matches == m ? 1 : 0;
}

void print_signatureverification(int flag) {
    const int count = m < hash_verify_length ? m : hash_verify_length;
    mqkit::sigtools::write_verification_report(
        myfile_sv, mqkit::root_path(mqkit::sigtools::paths::kRainbowReport),
        "\n\nSignature Verification\n\n", hash_verify, count, flag);
}
