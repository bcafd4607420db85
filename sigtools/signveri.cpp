/*
 * Evaluates each public polynomial at the signature and compares the value with its hash value.
 * signverification has generate_matrix_pk unpack one coefficient row at a time into matrix_sv,
 * then reduces that matrix to one number in hash_verify. print_signatureverification reports those
 * numbers later, so it has to follow a verification. The arrays are globals, reused and freed by
 * the next run.
 */
#include "sigtools/signveri.hpp"

#include <vector>

#include "common/root_path.hpp"
#include "field/basic.hpp"
#include "keyfiles/limits.hpp"
#include "mq/monomial_index.hpp"
#include "sigtools/arrays.hpp"
#include "sigtools/limits.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/report.hpp"

int** matrix_sv = nullptr;
int* hash_verify = nullptr;
int result = 0;
std::ofstream myfile_sv;

namespace {
int matrix_sv_rows = 0;
int hash_verify_length = 0;
}  // namespace

// Precondition: 0 <= row < oilvariables, n >= 0, matrix_MPK[row] holds
// (n+1)(n+2)/2 entries.
void generate_matrix_pk(int row) {
    // Freed with the remembered row count, since n may have changed since the matrix was
    // allocated.
    mqkit::sigtools::delete_matrix(matrix_sv, matrix_sv_rows);
    matrix_sv = mqkit::sigtools::new_matrix(n + 1, n + 1);
    matrix_sv_rows = n + 1;
    const int* coefficients = matrix_MPK[row];
    // The linear coefficients follow the quadratic ones. For n = 3 a row has 10 entries: 6
    // quadratic, linear ones at 6 to 8 and the constant at 9.
    const long long linear = mqkit::quadratic_monomials(n);
    for (int i = 0; i < n; ++i) {
        int* r = matrix_sv[i];
        for (int c = 0; c < i; ++c) r[c] = 0;
        for (int c = i; c < n; ++c) r[c] = coefficients[mqkit::monomial_index(i, c, n)];
        r[n] = coefficients[linear + i];
    }
    for (int c = 0; c < n; ++c) matrix_sv[n][c] = 0;
    matrix_sv[n][n] = coefficients[mqkit::keyfiles::row_length(n) - 1];
}

// Preconditions: n >= 0, oilvariables >= 0, the inputs hold the sizes stated
// in the header and every key and message entry lies in 0 to 255.
void signverification() {
    const int o = oilvariables;
    delete[] hash_verify;
    hash_verify = new int[o > 0 ? o : 0]();
    hash_verify_length = o > 0 ? o : 0;
    std::vector<int> row_sum(n + 1);
    int matches = 0;
    for (int i = 0; i < o; ++i) {
        generate_matrix_pk(i);
        for (int j = 0; j <= n; ++j) {
            const int* row = matrix_sv[j];
            int sum = 0;
            // Starts at the diagonal because the entries left of it are 0.
            for (int k = j; k < n; ++k) sum = addTable(sum, mulTable(row[k], message[k]));
            row_sum[j] = addTable(sum, row[n]);
        }
        // Starts from the constant, then multiplies each row sum by its own variable, which
        // completes the quadratic and linear terms.
        int value = row_sum[n];
        for (int j = 0; j < n; ++j) value = addTable(value, mulTable(message[j], row_sum[j]));
        hash_verify[i] = value;
        // The loop goes on after a mismatch, so the report can list every value.
        if (value == hashvalue[i]) ++matches;
    }
    result = matches == o ? 1 : 0;
}

void print_signatureverification(int flag) {
    // Never more values than the last verification computed.
    const int count = oilvariables < hash_verify_length ? oilvariables : hash_verify_length;
    mqkit::sigtools::write_verification_report(
        myfile_sv, mqkit::root_path(mqkit::sigtools::paths::kUovReport),
        "Signature Verification\n\n", hash_verify, count, flag);
}
