// The benchmark dialogue (verifybench256 or verifybench31, by MQKIT_FIELD) on
// standard input. One measured verification and a memory budget of 1 MiB keep
// an input to milliseconds; everything before the measured loop runs as usual.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "verifybench/Verification.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    mqkit::verifybench::Options options;
    options.verifications = 1;
    options.memory = mqkit::MemoryBudget::limit(1u << 20);
    const int status = mqkit::verifybench::run<MQKIT_FIELD>({}, in, out, err, options);
    // A run is silent on the error stream; a refusal always says why.
    const bool sound = (status == 0 && err.str().empty()) || (status == 1 && !err.str().empty());
    if (!sound) __builtin_trap();
    return 0;
}
