/*
 * Evaluates o quadratic polynomials at the message and compares each value with its hash value.
 * signverification_LRS appends 1 to the message, sums each matrix column weighted by that vector,
 * then multiplies the column sums by the vector again. lfsrgenerator extends the partial sums of
 * the seed columns to the later ones, so the key's recurrence rows are not read there. The values
 * and the verdict stay in globals that print_signatureverification reads, so the verification has
 * to run first.
 */
#include "sigtools/signverilrs.hpp"

#include <vector>

#include "common/root_path.hpp"
#include "field/basic.hpp"
#include "mq/structure.hpp"
#include "sigtools/limits.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/report.hpp"

int* message_vector = nullptr;
int* hash_verify = nullptr;
int result = 0;
std::ofstream myfile_sv;

namespace {
int hash_verify_length = 0;
}

// Preconditions: 0 <= L <= N, start holds L values, conn_poly_array L values.
int* lfsrgenerator(int* start, int L, int N) {
    // The caller owns the array and releases it with delete[].
    int* sequence = new int[N > 0 ? N : 0]();
    for (int i = 0; i < L; ++i) sequence[i] = start[i];
    for (int i = L; i < N; ++i) {
        int value = 0;
        // The newest term pairs with the first coefficient: for L = 2, sequence[2] = sequence[1] *
        // g0 + sequence[0] * g1.
        for (int j = 0; j < L; ++j) value = addTable(value, mulTable(sequence[i - 1 - j], conn_poly_array[j]));
        sequence[i] = value;
    }
    return sequence;
}

// Preconditions: lrs_parameters_problem(n, oilvariables) is empty, the inputs
// hold the sizes stated in the header, and every entry read lies in 0 to 255.
// Parameters outside that range leave result 0 and evaluate nothing.
void signverification_LRS() {
    const int o = oilvariables;
    delete[] hash_verify;
    delete[] message_vector;
    const bool usable = mqkit::sigtools::lrs_parameters_problem(n, o).empty();
    hash_verify_length = usable ? o : 0;
    hash_verify = new int[hash_verify_length]();
    if (!usable) {
        message_vector = new int[0];
        result = 0;
        return;
    }
    message_vector = new int[n + 1];
    for (int i = 0; i < n; ++i) message_vector[i] = message[i];
    // The closing 1 makes column n supply the linear terms and P[n][n] the constant.
    message_vector[n] = 1;
    const int* x = message_vector;
    const int lrs_split = mqkit::mq::recurrence_split(n, o);  // E: first generated column
    const int b = mqkit::mq::recurrence_last_row(n, o);       // last recurrence row, first seed column
    std::vector<int> column_sum(n + 1);
    std::vector<int> seed_sum(o);

    for (int k = 0; k < o; ++k) {
        int* const* P = matrix_PK[k];
        for (int c = 0; c < b; ++c) {
            int sum = 0;
            for (int r = 0; r <= c; ++r) sum = addTable(sum, mulTable(P[r][c], x[r]));
            column_sum[c] = sum;
        }
        for (int c = b; c < lrs_split; ++c) {
            int seed = 0;
            for (int r = 0; r <= b; ++r) seed = addTable(seed, mulTable(P[r][c], x[r]));
            seed_sum[c - b] = seed;
            // The seed is stored before this loop because the recurrence covers rows 0 to b only;
            // the rows further down differ freely and are added from the key.
            for (int r = b + 1; r <= c; ++r) seed = addTable(seed, mulTable(P[r][c], x[r]));
            column_sum[c] = seed;
        }
        // With lrs_split = b + o the length is n - b, one term for each column from b to n - 1.
        int* lrs_sequence = lfsrgenerator(seed_sum.data(), o, n + o - lrs_split);
        for (int c = lrs_split; c < n; ++c) {
            int sum = lrs_sequence[c - b];
            for (int r = b + 1; r <= c; ++r) sum = addTable(sum, mulTable(P[r][c], x[r]));
            column_sum[c] = sum;
        }
        delete[] lrs_sequence;
        int last = 0;
        for (int r = 0; r <= n; ++r) last = addTable(last, mulTable(P[r][n], x[r]));
        column_sum[n] = last;
        int value = 0;
        for (int j = 0; j <= n; ++j) value = addTable(value, mulTable(column_sum[j], x[j]));
        hash_verify[k] = value;
    }
    int matches = 0;
    for (int k = 0; k < o; ++k)
        if (hash_verify[k] == hashvalue[k]) ++matches;
    result = matches == o ? 1 : 0;
}

void print_signatureverification(int flag) {
    // The smaller count keeps the report inside hash_verify, which has length 0 after refused
    // parameters.
    const int count = oilvariables < hash_verify_length ? oilvariables : hash_verify_length;
    mqkit::sigtools::write_verification_report(
        myfile_sv, mqkit::root_path(mqkit::sigtools::paths::kLrsReport),
        "Signature Verification\n\n", hash_verify, count, flag);
}
