// A signature tool's driver program, whole, on files that the input carries:
// the parts of the input (cut at NUL bytes, see fuzz_support.hpp) become its
// fixed files below a temporary root, and for load_private_key part 0 is
// standard input. The driver's main is compiled under another name.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "sigtools/paths.hpp"

namespace paths = mqkit::sigtools::paths;

namespace {

#if MQKIT_FUZZ_DRIVER == 1  // load_private_key
constexpr bool kStandardInput = true;
const char* const kFiles[] = {paths::kPrivateKeyCyclic, paths::kPrivateKeyLrs, paths::kPrivateKeyUov};
#elif MQKIT_FUZZ_DRIVER == 2  // verify_rbcyclic
constexpr bool kStandardInput = false;
const char* const kFiles[] = {paths::kRainbowPublicKey, paths::kRainbowSignatureAndHash};
#elif MQKIT_FUZZ_DRIVER == 3  // verify_uov
constexpr bool kStandardInput = false;
const char* const kFiles[] = {paths::kUovPublicKey, paths::kUovSignatureAndHash};
#elif MQKIT_FUZZ_DRIVER == 4  // verify_lrs
constexpr bool kStandardInput = false;
const char* const kFiles[] = {paths::kLrsPublicKey, paths::kLrsSignatureAndHash};
#else
#error "MQKIT_FUZZ_DRIVER must be 1 to 4"
#endif

}  // namespace

#if MQKIT_FUZZ_DRIVER <= 2
int mqkit_driver_main();
int run_driver() { return mqkit_driver_main(); }
#else
int mqkit_driver_main(int argc, char** argv);
int run_driver() {
    char name[] = "driver";
    char* argv[] = {name, nullptr};
    return mqkit_driver_main(1, argv);
}
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = mqkit::fuzz::split_parts(data, size);
    const std::size_t first_file = kStandardInput ? 1 : 0;
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        const std::size_t part = first_file + i;
        mqkit::fuzz::place_file(kFiles[i], part < parts.size() ? std::optional(parts[part]) : std::nullopt);
    }
    int status = 0;
    {
        mqkit::fuzz::Console console(kStandardInput ? parts[0] : std::string_view());
        status = run_driver();
    }
    // 0 authenticated (or loaded), 1 not authenticated, 2 inputs unusable; the
    // report below the temporary root can always be written, so never 3.
    if (status < 0 || status > 2) __builtin_trap();
    return 0;
}
