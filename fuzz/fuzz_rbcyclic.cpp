// libFuzzer target: verify_rbcyclic on the Rainbow cyclic public key file, then the signature and hash file.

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
        mqkit::sigtools::run_verify_rbcyclic, false,
        {paths::kRainbowPublicKey, paths::kRainbowSignatureAndHash}};
    return mqkit::fuzz::fuzz_driver(driver, data, size);
}
