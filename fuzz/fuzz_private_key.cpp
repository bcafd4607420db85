// libFuzzer target: load_private_key on standard input, then the cyclic, LRS and UOV private key files.

#include "fuzz/fuzz_drivers.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/programs.hpp"

namespace paths = mqkit::sigtools::paths;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::start_driver_fuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mqkit::fuzz::DriverUnderTest driver{
        mqkit::sigtools::run_load_private_key, true,
        {paths::kPrivateKeyCyclic, paths::kPrivateKeyLrs, paths::kPrivateKeyUov}};
    return mqkit::fuzz::fuzz_driver(driver, data, size);
}
