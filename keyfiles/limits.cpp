#include "keyfiles/limits.hpp"

namespace mqkit::keyfiles {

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

}  // namespace mqkit::keyfiles
