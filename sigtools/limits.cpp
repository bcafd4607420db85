#include "sigtools/limits.hpp"

namespace mqkit::sigtools {

namespace {
bool count_usable(long long count) { return count >= 0 && count <= kMaxCount; }
}  // namespace

bool private_key_counts_usable(long long o, long long v) {
    if (!count_usable(o) || !count_usable(v)) return false;
    const long long n = o + v;
    return o * private_row_length(o, v) + o * v + o * o + o + n * n + n <= kMaxEntries;
}

bool rainbow_counts_usable(long long m, long long n) {
    return count_usable(m) && count_usable(n) && m * matrix_entries(n) + m + n <= kMaxEntries;
}

bool uov_counts_usable(long long o, long long n) {
    return count_usable(o) && count_usable(n) && o * row_length(n) <= kMaxEntries;
}

bool lrs_counts_usable(long long o, long long n) {
    return count_usable(o) && count_usable(n) && o * matrix_entries(n) <= kMaxEntries;
}

std::string lrs_parameters_problem(int n, int o) {
    if (n < 0 || o < 0) return "n and o must not be negative";
    if (o == 0) return {};
    if (n < 1) return "n must be at least 1 when there are polynomials";
    if (n < 2 * o - 2) return "n must be at least 2*o - 2";
    return {};
}

std::string rbcyclic_parameters_problem(int n, int m, int o1, int v1, int v2) {
    if (!(1 <= v1 && v1 < v2 && v2 < n)) return "the parameters must satisfy 1 <= v1 < v2 < n";
    if (!(1 <= o1 && o1 < m)) return "the parameters must satisfy 1 <= o1 < m";
    return {};
}

}  // namespace mqkit::sigtools
