// The quadcipher dialogue on standard input, with the run it starts and the
// two result files below a temporary root.
//
// The driver accepts any n and L that fit half of this machine's memory, and
// such a run takes minutes. Until the driver offers a smaller limit for
// fuzzing, the input is first walked through the dialogue as the driver reads
// it, with the driver's own checks, and an input whose run would be larger
// than n = 64, L = 128 is skipped. Refusals, retries and the end of input at
// every step are still fuzzed.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "decryption.hpp"
#include "encryption.hpp"
#include "fuzz_support.hpp"
#include "main.hpp"
#include "parameters.hpp"

namespace {

constexpr std::int64_t kLargestN = 64;
constexpr std::int64_t kLargestL = 128;

enum class Read { value, retry, stop };

// The driver's reading of one value: a token of an optional sign and digits;
// beyond 64 bits the question is asked again, anything else ends the dialogue.
Read read_value(std::istream& in, std::int64_t& value) {
    std::string token;
    if (!(in >> token)) return Read::stop;
    std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
    if (i == token.size()) return Read::stop;
    const bool negative = token[0] == '-';
    std::int64_t magnitude = 0;
    bool too_long = false;
    for (; i < token.size(); ++i) {
        const int digit = token[i] - '0';
        if (digit < 0 || digit > 9) return Read::stop;
        if (magnitude > (INT64_MAX - digit) / 10) too_long = true;
        if (!too_long) magnitude = magnitude * 10 + digit;
    }
    if (too_long) return Read::retry;
    value = negative ? -magnitude : magnitude;
    return Read::value;
}

// Whether the dialogue on `text` goes on to a run larger than the fuzzed one.
bool starts_a_long_run(std::string_view text) {
    std::istringstream in{std::string(text)};
    const std::uint64_t limit = mqkit::quad::memory_limit_bytes();
    for (;;) {
        std::int64_t n_value = 0, L_value = 0;
        for (;;) {
            const Read read = read_value(in, n_value);
            if (read == Read::stop) return false;
            if (read == Read::value && mqkit::quad::check_n(n_value, limit).empty()) break;
        }
        for (;;) {
            const Read read = read_value(in, L_value);
            if (read == Read::stop) return false;
            if (read == Read::value && mqkit::quad::check_L(n_value, L_value, limit).empty()) break;
        }
        char choice = 0;
        if (!(in >> choice) || choice == 'e') return false;
        if (choice != 'c') return n_value > kLargestN || L_value > kLargestL;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (starts_a_long_run(text)) return -1;  // kept out of the corpus
    std::istringstream in{std::string(text)};
    std::ostringstream out;
    std::ostringstream err;
    const int status = mqkit::quad::run_dialogue(in, out, err);
    mqkit::quad::release_encryption_data();
    mqkit::quad::release_decryption_data();
    // 0 after a run or 'e' (refused values asked again on the way); 1 always says why.
    const bool sound = status == 0 || (status == 1 && !err.str().empty());
    if (!sound) __builtin_trap();
    return 0;
}
