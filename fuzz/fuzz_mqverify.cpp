// libFuzzer target: mqverify through its entry, with the public key and
// signature readers it uses. Part 0 is the public key file, part 1 the
// signature and hash file, part 2 the message; a part that is not there is a
// file that does not exist. Exit statuses 0, 1 and 2 only, with a message
// each. A public key that is read follows its structure (rebuilding its
// structured parts changes nothing), and the vector engine's values equal the
// plain table's at a point taken from the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/root_path.hpp"
#include "field/basic.hpp"
#include "field/gf16.hpp"
#include "fuzz/fuzz_support.hpp"
#include "mq/structure.hpp"
#include "sign/key_files.hpp"
#include "sign/programs.hpp"
#include "sign/scheme.hpp"

namespace {

using namespace mqkit::sign;

// The key with its structured parts rebuilt from the rest.
mqkit::mq::PolynomialSet<std::uint8_t> rebuilt(const PublicKey& key) {
    mqkit::mq::PolynomialSet<std::uint8_t> p = key.p;
    const Parameters& params = key.params;
    const SignerStructure* rule = signer_structure(params.structure);
    if (rule != nullptr && rule->connection) {
        for (int k = 0; k < p.count; ++k)
            mqkit::mq::continue_recurrence(
                p.n, p.count, key.connection,
                [&](int a, int b) { return params.field == 16 ? mqkit::gf16::mul(a, b) : mulTable(a, b); },
                [&](int r, int c) { return static_cast<int>(p.at(k, r, c)); },
                [&](int r, int c, int value) { p.at(k, r, c) = static_cast<std::uint8_t>(value); });
    } else if (rule != nullptr && rule->rotates && params.scheme() == Scheme::rainbow) {
        for (int k = 1; k < p.count; ++k) {
            const bool first_part = k <= params.o1();
            mqkit::mq::rotate_region_run(
                first_part ? params.v1() : params.v2(), first_part ? params.v2() : params.n(),
                [&](int r, int c) { return p.at(k - 1, r, c); },
                [&](int r, int c, std::uint8_t value) { p.at(k, r, c) = value; });
        }
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = mqkit::fuzz::split_parts(data, size);
    const char* files[] = {"/public_key.txt", "/signature_and_hash.txt", "/message"};
    for (std::size_t i = 0; i < 3; ++i)
        mqkit::fuzz::place_file(files[i], i < parts.size() ? std::optional(parts[i]) : std::nullopt);
    std::istringstream in;
    std::ostringstream out, err;
    const int status = run_mqverify({"--key", mqkit::root_path(files[0]), "--message", mqkit::root_path(files[2]),
                                     "--signature", mqkit::root_path(files[1])},
                                    in, out, err);
    if (status < 0 || status > 2) __builtin_trap();
    if ((status == 2) == err.str().empty() || (status != 2) == out.str().empty()) __builtin_trap();

    const Checked<PublicKey> read = read_public_key_file(mqkit::root_path(files[0]));
    if (!read) return 0;
    const PublicKey& key = *read;
    const int n = key.p.n, m = key.p.count;
    if (n <= 0 || m <= 0 || key.params.n() != n || key.params.m() != m) __builtin_trap();
    if (rebuilt(key).entries != key.p.entries) __builtin_trap();
    const std::string_view bytes = parts.size() > 1 ? parts[1] : std::string_view();
    std::vector<std::uint8_t> s(n);
    const std::uint8_t element = key.params.field == 16 ? 0x0F : 0xFF;
    for (int i = 0; i < n; ++i)
        s[i] = i < static_cast<int>(bytes.size()) ? static_cast<std::uint8_t>(bytes[i] & element) : 0;
    if (PublicVerifier(key).evaluate(s) != evaluate(key.p, s, key.params.field)) __builtin_trap();
    return 0;
}
