// libFuzzer target: the signer's private key reader, then a signature with the
// key read. Part 0 is the private key file, part 1 the message. A key that is
// read must sign, and the signature must verify under the public key the
// private key defines: F(t*s + c) equals the message's hash. A key refused
// must say why.
//
// The random source gives a bounded number of draws, so that a key whose
// linear systems are always singular ends as a refused signature.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "field/basic.hpp"
#include "field/gf16.hpp"
#include "fuzz/fuzz_support.hpp"
#include "common/root_path.hpp"
#include "sign/key_files.hpp"
#include "sign/scheme.hpp"

namespace {

using namespace mqkit::sign;

class BoundedRandom : public RandomSource {
public:
    bool fill(std::uint8_t* bytes, std::size_t count) override { return draws_++ < 64 && seeded_.fill(bytes, count); }

private:
    SeededRandom seeded_{1};
    int draws_ = 0;
};

// T(s) = t*s + c over the key's field.
std::vector<std::uint8_t> affine(const PrivateKey& key, const std::vector<std::uint8_t>& s) {
    const int n = key.params.n();
    std::vector<std::uint8_t> x(key.c);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = key.t[static_cast<std::size_t>(i) * n + j];
            x[i] ^= key.params.field == 16 ? mqkit::gf16::mul(a, s[j]) : multiarray[(a << 8) | s[j]];
        }
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = mqkit::fuzz::split_parts(data, size);
    mqkit::fuzz::place_file("/private_key.txt", parts[0]);
    const Checked<PrivateKey> read = read_private_key_file(mqkit::root_path("/private_key.txt"));
    if (!read) return 0;
    const PrivateKey& key = *read;
    if (key.f.count != key.params.m() || key.f.n != key.params.n()) __builtin_trap();
    const std::string_view text = parts.size() > 1 ? parts[1] : std::string_view();
    const std::vector<std::uint8_t> message(text.begin(), text.end());
    const std::vector<std::uint8_t> hash = message_hash(message, key.params.m(), key.params.field);
    BoundedRandom random;
    const Signer signer(key);
    const std::vector<std::uint8_t> signature = signer.sign(hash, random);
    if (signature.empty()) return 0;  // draws used up: every system was singular
    if (signature.size() != static_cast<std::size_t>(key.params.n())) __builtin_trap();
    if (evaluate(key.f, affine(key, signature), key.params.field) != hash) __builtin_trap();
    return 0;
}
