// The counter generators when OpenSSL fails in the middle of a fill: the key
// the fill was drawing is never used. Its own program: it puts a failing
// EVP_EncryptUpdate in front of OpenSSL's (the real one is found with dlsym).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

#include "sign/random.hpp"

namespace {

int calls_to_failure = -1;  // counts down while armed; the call that reaches 0 fails

}  // namespace

extern "C" int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
    using Update = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
    static const auto real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "EVP_EncryptUpdate"));
    if (calls_to_failure >= 0 && calls_to_failure-- == 0) {
        if (outl != nullptr) *outl = 0;
        return 0;
    }
    return real(ctx, out, outl, in, inl);
}

namespace mqkit::sign {
namespace {

// The stream an all-zero key gives: what a half-drawn key would be.
class ZeroKeyRandom : public CounterRandom {
public:
    ZeroKeyRandom() {
        const std::uint8_t zero[32] = {};
        start(zero);
    }
};

std::vector<std::uint8_t> bytes_of(RandomSource& random, bool* ok = nullptr) {
    std::vector<std::uint8_t> bytes(100);
    const bool filled = random.fill(bytes.data(), bytes.size());
    if (ok != nullptr) *ok = filled;
    return bytes;
}

// Fails the first OpenSSL call of the next fill (the one drawing the next key).
bool fill_failing(RandomSource& random) {
    calls_to_failure = 0;
    std::vector<std::uint8_t> bytes(100);
    const bool ok = random.fill(bytes.data(), bytes.size());
    calls_to_failure = -1;
    return ok;
}

TEST(RandomFailure, CounterGeneratorStopsAfterAFailedFill) {
    CounterRandom random(7);
    bool ok = false;
    bytes_of(random, &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(fill_failing(random));
    ZeroKeyRandom zero;
    const std::vector<std::uint8_t> zero_stream = bytes_of(zero);
    const std::vector<std::uint8_t> after = bytes_of(random, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(after, zero_stream);
}

TEST(RandomFailure, SystemGeneratorKeysAgainAfterAFailedFill) {
    SystemRandom random;
    bool ok = false;
    bytes_of(random, &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(fill_failing(random));
    ZeroKeyRandom zero;
    const std::vector<std::uint8_t> after = bytes_of(random, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(after, bytes_of(zero));
}

}  // namespace
}  // namespace mqkit::sign
