// libFuzzer target (built three times, one reader each, FUZZ_READER 0, 1, 2):
// the standard UOV's readers of public keys, secret keys and signatures. An
// input's first byte picks the variant (its place in the table), the rest is
// what is read. A refusal must say why; what is read must work: a public key
// verifies (any answer), a secret key signs, a signature read verifies as
// valid only under the key that made it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "uov/formats.hpp"

using namespace mqkit::uov;

namespace {

// A fixed OV-Ip-pkc-skc key pair and one of its signatures.
struct Fixture {
    const Variant& variant = *variant_named("OV-Ip-pkc-skc");
    KeyMaterial key = expand_secret_seed(variant, Bytes(kSkSeedBytes, 1));
    VerifyingKey verifier{variant, public_key_bytes(key)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Variant& variant = variants()[data[0] % variants().size()];
    const ByteView bytes(data + 1, size - 1);
    const Bytes message = {'f', 'u', 'z', 'z'};
    std::string problem;
#if FUZZ_READER == 0
    std::optional<VerifyingKey> key = read_public_key(variant, bytes, problem);
    if (!key) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    (void)key->verify(message, Bytes(variant.signature_bytes(), 0));
#elif FUZZ_READER == 1
    std::optional<SigningKey> key = read_secret_key(variant, bytes, problem);
    if (!key) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    // A file's S can make every system singular: no signature is then fine.
    const std::optional<Bytes> signature = key->sign(message, Salt{});
    if (signature && signature->size() != variant.signature_bytes()) __builtin_trap();
    if (variant.format == Format::pkc_skc && !signature) __builtin_trap();
#else
    static Fixture fixture;
    std::optional<Bytes> signature = read_signature(variant, bytes, problem);
    if (!signature) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    if (variant.signature_bytes() != fixture.variant.signature_bytes()) return 0;
    const bool valid = fixture.verifier.verify(message, *signature);
    // The fixture's own signature with this salt is the one valid signature.
    Salt salt;
    std::copy(signature->end() - kSaltBytes, signature->end(), salt.begin());
    const Bytes own = SigningKey(fixture.variant, secret_key_bytes(fixture.key)).sign(message, salt).value();
    if (valid && *signature != own) __builtin_trap();
#endif
    return 0;
}
