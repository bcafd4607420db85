/*
 * Turns the sizes n and L into byte estimates, checks them against the int range and a memory
 * budget, and names, creates and tests the places for the result files. Each check tests ranges
 * first, so that the plain 64-bit products are formed from operands small enough for them.
 * Functions that can find a problem return it as text, empty for none. check_L divides by n and so
 * needs an n that check_n has accepted.
 */
#include "quad/parameters.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <sstream>

#include "common/root_path.hpp"
#include "quad/context.hpp"

// An alias, not a copy: assigning n changes process_context.n, while D keeps its old value until
// it is set too.
int& n = mqkit::quad::process_context.n;
int D = 0;

namespace mqkit::quad {

namespace {

// Saturating arithmetic: the estimates must not wrap for absurd inputs.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
    // The division tells before multiplying whether a * b would pass UINT64_MAX; a = 0 is excluded
    // first because it cannot divide.
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

}  // namespace

// One of n and n + 1 is even, so the halving is exact: n = 160 gives 160 * 161 / 2 + 1 = 12881.
std::int64_t monomial_count(std::int64_t n_value) { return n_value * (n_value + 1) / 2 + 1; }

std::uint64_t matrix_bytes(std::int64_t rows, std::int64_t cols) {
    if (rows <= 0 || cols <= 0) return 0;
    // For 12881 x 160: 3 words of bits, stored as 4, and 1 for the pointer make 5 words a row,
    // 515240 bytes in all.
    const std::uint64_t width = (static_cast<std::uint64_t>(cols) + 63) / 64;
    const std::uint64_t rowstride = (width % 2 == 0) ? width : width + 1;
    const std::uint64_t words = mul_sat(static_cast<std::uint64_t>(rows), add_sat(rowstride, 1));
    return mul_sat(words, 8);
}

std::uint64_t systems_bytes(std::int64_t n_value) {
    if (n_value <= 0) return 0;
    const std::int64_t d = monomial_count(n_value);
    return add_sat(mul_sat(4, matrix_bytes(d, n_value)), matrix_bytes(1, d));
}

std::uint64_t run_bytes(std::int64_t n_value, std::int64_t L_value) {
    if (n_value <= 0 || L_value <= 0) return 0;
    const std::uint64_t vector = matrix_bytes(1, n_value * L_value);
    return add_sat(systems_bytes(n_value), mul_sat(6, vector));
}

std::string check_n(std::int64_t n_value, const MemoryBudget& budget) {
    std::ostringstream message;
    if (n_value < 1) {
        message << "n must be at least 1, not " << n_value;
    } else if (n_value > INT_MAX || monomial_count(n_value) > INT_MAX) {
        // n = 65535 gives 2147450881 monomials, which fits; 65536 gives 2147516417, which does
        // not.
        message << "n = " << n_value << " is too large: the number of monomials n(n+1)/2 + 1 must not exceed "
                << INT_MAX << ", so n can be at most 65535";
    } else if (!budget.allows(systems_bytes(n_value))) {
        message << "n = " << n_value << " is too large for this machine: "
                << budget.problem("a set of four systems", systems_bytes(n_value));
    }
    return message.str();
}

std::string check_L(std::int64_t n_value, std::int64_t L_value, const MemoryBudget& budget) {
    std::ostringstream message;
    if (L_value < 1) {
        message << "L must be at least 1, not " << L_value;
    } else if (L_value > INT_MAX || n_value * L_value > INT_MAX) {
        // The quotient rounds down: with n = 160, L can be at most 13421772.
        message << "L = " << L_value << " is too large: the message of n*L bits must not exceed " << INT_MAX
                << " bits, so with n = " << n_value << " L can be at most " << INT_MAX / n_value;
    } else if (!budget.allows(run_bytes(n_value, L_value))) {
        message << "L = " << L_value << " is too large for this machine: with n = " << n_value << " "
                << budget.problem("a run", run_bytes(n_value, L_value));
    }
    return message.str();
}

std::string quad_directory() { return root_path("/quad"); }
std::string output_directory() { return root_path("/quad/quad_output"); }
std::string result_directory() { return root_path("/quad/quad_output/quad_GF2"); }
std::string encryption_file_path() { return root_path("/quad/quad_output/quad_GF2/encryption.txt"); }
std::string decryption_file_path() { return root_path("/quad/quad_output/quad_GF2/decryption.txt"); }

std::string prepare_result_directories() {
    for (const std::string& directory : {quad_directory(), output_directory(), result_directory()}) {
        // mkdir makes one level, so parents come first. EEXIST also covers a plain file of that
        // name, which a later step then reports.
        if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
            return "the directory " + directory + " could not be created (" + std::strerror(errno) + ")";
        }
    }
    // An existing directory may still refuse files (not a directory, no
    // permission, read-only file system): try one before any work is done.
    std::string probe = result_directory() + "/.quadcipher-probe-XXXXXX";
    // mkstemp replaces the X's in place and creates a file that did not exist before, so no
    // existing file is touched.
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0) {
        return "no file can be created in the result directory " + result_directory() + " (" +
               std::strerror(errno) + ")";
    }
    ::close(descriptor);
    if (::unlink(probe.c_str()) != 0) {
        return "the probe file " + probe + " could not be removed (" + std::strerror(errno) + ")";
    }
    return "";
}

std::string result_directories_obstacle(const std::string& root) {
    // Goes from the deepest path up to the root itself; the first one that exists decides, and its
    // parents are not looked at.
    for (const char* below : {"/quad/quad_output/quad_GF2", "/quad/quad_output", "/quad", ""}) {
        const std::string path = root + below;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) continue;
        if (!S_ISDIR(status.st_mode)) return path + " is not a directory";
        // Adding an entry to a directory takes both write and search permission.
        if (::access(path.c_str(), W_OK | X_OK) != 0)
            return "nothing can be created in " + path + " (" + std::strerror(errno) + ")";
        return "";
    }
    return "the directory " + root + " does not exist";
}

}  // namespace mqkit::quad
