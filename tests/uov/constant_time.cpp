// The standard UOV's key generation and signing with the secrets marked
// undefined for Valgrind's memcheck: sk_seed, and so O, S and every vinegar
// value drawn from it. Under
//   valgrind --error-exitcode=1 uov_constant_time
// a clean run is the check that no secret steers a branch or an address.
// Declared public where they become so: pk_seed and P3 (the public key), the
// verdict "singular", the signature. Each kernel set the processor runs and
// every GF(256) set of both rounds is checked in its pkc-skc variant: key
// generation, then signing after the secret key's expansion (the other
// formats sign from the same parts). The signatures are verified so that a
// run that checks nothing cannot pass.

#include <valgrind/memcheck.h>

#include <cstdio>
#include <vector>

#include "sign/ct_gf256.hpp"
#include "uov/scheme.hpp"

namespace {

using namespace mqkit::uov;
namespace ct = mqkit::sign::ct;

bool check(const Variant& variant, std::uint8_t seed, const char* set) {
    SkSeed sk_seed;
    for (std::size_t i = 0; i < sk_seed.size(); ++i) sk_seed[i] = static_cast<std::uint8_t>(seed * 31 + i);
    VALGRIND_MAKE_MEM_UNDEFINED(sk_seed.data(), sk_seed.size());
    const KeyMaterial key = expand_secret_seed(variant, sk_seed);
    const Bytes pk = public_key_bytes(key);
    VerifyingKey verifier(variant, pk);
    const SigningKey signer(variant, secret_key_bytes(key));
    for (int i = 0; i < 2; ++i) {
        const Bytes message = {static_cast<std::uint8_t>(i), 'c', 't'};
        Salt salt{};
        salt[0] = static_cast<std::uint8_t>(i);
        const std::optional<Bytes> signature = signer.sign(message, salt);
        if (!signature || !verifier.verify(message, *signature)) {
            std::printf("FAILED %s %s: signature %d\n", set, variant.name, i);
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    bool ok = true;
    int checked = 0;
    for (const ct::Backend& backend : ct::backends()) {
        if (!ct::use(backend.name)) {
            std::printf("set %s: not on this processor, skipped\n", backend.name);
            continue;
        }
        std::uint8_t seed = 1;
        for (const Variant& v : variants())
            if (v.format == Format::pkc_skc) ok = check(v, seed++, backend.name) && ok;
        std::printf("set %s: the standard UOV's key generation and signing checked\n", backend.name);
        ++checked;
    }
    return ok && checked > 0 ? 0 : 1;
}
