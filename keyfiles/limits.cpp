/*
 * Works out the size of a key from two counts alone. One shared check takes the entry formula of
 * the key kind as a function pointer, and each counts_problem wrapper supplies the names for its
 * message. The usable functions only test whether that message is empty, so both answers rest on
 * the same rule.
 */
#include "keyfiles/limits.hpp"

namespace mqkit::keyfiles {

namespace {

// The problem of counts `first` and `second`, named as in the file, of a key
// that needs entries(first, second) entries (asked only for counts in range).
std::string counts_problem(const char* first_name, long long first, const char* second_name, long long second,
                           long long (*entries)(long long, long long)) {
    // Both counts must pass before entries is called: up to 65536 each, they keep its products
    // well inside 64 bits. Zero passes.
    for (const auto& [name, count] : {std::pair{first_name, first}, std::pair{second_name, second}})
        if (count < 0 || count > kMaxCount)
            return std::string(name) + " must lie in 0 to " + std::to_string(kMaxCount);
    const long long needed = entries(first, second);
    // The limit itself is allowed: an LRS key with o = 64 and n = 1023 needs 64 * 1024 * 1024 =
    // 67108864 entries, exactly kMaxEntries.
    if (needed <= kMaxEntries) return {};
    return "the key would hold " + std::to_string(needed) + " entries, and a key may hold at most " +
           std::to_string(kMaxEntries);
}

// The terms follow the arrays of PrivateKey: o = 2, v = 3 gives n = 5, D = 12 and 24 + 6 + 4 + 2 +
// 25 + 5 = 66.
long long private_key_entries(long long o, long long v) {
    const long long n = o + v;
    return o * private_row_length(o, v) + o * v + o * o + o + n * n + n;
}
long long rainbow_entries(long long m, long long n) { return m * matrix_entries(n) + m + n; }
long long uov_entries(long long o, long long n) { return o * row_length(n); }
long long lrs_entries(long long o, long long n) { return o * matrix_entries(n); }

}  // namespace

std::string private_key_counts_problem(long long o, long long v) {
    return counts_problem("o", o, "v", v, private_key_entries);
}
std::string rainbow_counts_problem(long long m, long long n) { return counts_problem("m", m, "n", n, rainbow_entries); }
std::string uov_counts_problem(long long o, long long n) { return counts_problem("o", o, "n", n, uov_entries); }
std::string lrs_counts_problem(long long o, long long n) { return counts_problem("o", o, "n", n, lrs_entries); }

bool private_key_counts_usable(long long o, long long v) { return private_key_counts_problem(o, v).empty(); }
bool rainbow_counts_usable(long long m, long long n) { return rainbow_counts_problem(m, n).empty(); }
bool uov_counts_usable(long long o, long long n) { return uov_counts_problem(o, n).empty(); }
bool lrs_counts_usable(long long o, long long n) { return lrs_counts_problem(o, n).empty(); }

}  // namespace mqkit::keyfiles
