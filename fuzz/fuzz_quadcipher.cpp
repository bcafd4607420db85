// The quadcipher dialogue on standard input, with the run it starts and the
// two result files below a temporary root.
//
// A memory limit of 16 KiB in place of half the machine's memory keeps every
// accepted run small (n up to about 15, n*L up to a few thousand bits), so an
// input runs in milliseconds; every refusal, retry and end of input is fuzzed.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "quad/decryption.hpp"
#include "quad/encryption.hpp"
#include "fuzz/fuzz_support.hpp"
#include "quad/main.hpp"

constexpr std::uint64_t kMemoryLimit = 16 << 10;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::istringstream in{std::string(text)};
    std::ostringstream out;
    std::ostringstream err;
    const int status = mqkit::quad::run_quadcipher({}, in, out, err, {mqkit::MemoryBudget::limit(kMemoryLimit)});
    mqkit::quad::release_encryption_data();
    mqkit::quad::release_decryption_data();
    // 0 after a run or 'e' (refused values asked again on the way); 1 always says why.
    const bool sound = status == 0 || (status == 1 && !err.str().empty());
    if (!sound) __builtin_trap();
    return 0;
}
