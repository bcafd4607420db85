// libFuzzer target: mqsign through its entry. Part 0 is the private key file,
// part 1 the public key file, part 2 the message; a part that is not there is
// a file that does not exist. Exit statuses 0, 1 and 2 only, a message with
// every refusal, and every signature written must be valid for mqverify.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "common/root_path.hpp"
#include "fuzz/fuzz_support.hpp"
#include "sign/programs.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = mqkit::fuzz::split_parts(data, size);
    const char* files[] = {"/keys/private_key.txt", "/keys/public_key.txt", "/message"};
    for (std::size_t i = 0; i < 3; ++i)
        mqkit::fuzz::place_file(files[i], i < parts.size() ? std::optional(parts[i]) : std::nullopt);
    const std::string out_dir = mqkit::root_path("/signature");
    const std::string signature = out_dir + "/signature_and_hash.txt";
    // Each run starts without a signature: mqsign keeps one that is there.
    std::remove(signature.c_str());
    std::remove((out_dir + "/signature.bin").c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = mqkit::sign::run_mqsign({"--key", mqkit::root_path(files[0]), "--message",
                                                mqkit::root_path(files[2]), "--out", out_dir, "--seed", "1"},
                                               in, out, err);
    if (status < 0 || status > 2) __builtin_trap();
    if (status != 0) {
        if (err.str().empty()) __builtin_trap();
        return 0;
    }
    std::ostringstream verify_out, verify_err;
    const int verified = mqkit::sign::run_mqverify({"--key", mqkit::root_path(files[1]), "--message",
                                                    mqkit::root_path(files[2]), "--signature", signature},
                                                   in, verify_out, verify_err);
    if (verified != 0) __builtin_trap();
    return 0;
}
