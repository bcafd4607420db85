// The C interface of uov/api.h over the variant table and the scheme.

#include "uov/api.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "sign/random.hpp"
#include "uov/drbg.hpp"
#include "uov/scheme.hpp"

namespace mqkit::uov {

namespace {

// The process's random bytes: the operating system's, or the DRBG of the
// known-answer procedure once mqkit_uov_kat_randombytes_init has set one.
std::mutex random_lock;
std::unique_ptr<CtrDrbg> kat_drbg;

bool random_bytes(std::uint8_t* out, std::size_t size) {
    {
        std::lock_guard<std::mutex> hold(random_lock);
        if (kat_drbg) {
            kat_drbg->generate(out, size);
            return true;
        }
    }
    return sign::system_random_bytes(out, size);
}

const Variant* usable(const char* name) {
    const Variant* v = variant_named(name);
    return v;
}

int keypair(const Variant* v, unsigned char* pk, unsigned char* sk) try {
    if (v == nullptr) return -1;
    SecretBytes sk_seed(kSkSeedBytes);
    if (!random_bytes(sk_seed.data(), sk_seed.size())) return -1;
    const KeyMaterial key = expand_secret_seed(*v, sk_seed);
    const Bytes public_key = public_key_bytes(key);
    const SecretBytes secret_key = secret_key_bytes(key);
    std::memcpy(pk, public_key.data(), public_key.size());
    std::memcpy(sk, secret_key.data(), secret_key.size());
    return 0;
} catch (...) {
    return -1;
}

// The signature of m, made before anything is written (sm may be m).
std::optional<Bytes> signature_of(const Variant* v, const unsigned char* m, std::size_t mlen,
                                  const unsigned char* sk) try {
    if (v == nullptr) return std::nullopt;
    Salt salt;
    if (!random_bytes(salt.data(), salt.size())) return std::nullopt;
    return SigningKey(*v, ByteView(sk, v->secret_key_bytes())).sign(ByteView(m, mlen), salt);
} catch (...) {
    return std::nullopt;
}

int sign_detached(const Variant* v, unsigned char* sig, std::size_t* siglen, const unsigned char* m, std::size_t mlen,
                  const unsigned char* sk) {
    const std::optional<Bytes> signature = signature_of(v, m, mlen, sk);
    if (!signature) return -1;
    std::memcpy(sig, signature->data(), signature->size());
    *siglen = signature->size();
    return 0;
}

int sign_attached(const Variant* v, unsigned char* sm, unsigned long long* smlen, const unsigned char* m,
                  unsigned long long mlen, const unsigned char* sk) {
    const std::optional<Bytes> signature = signature_of(v, m, static_cast<std::size_t>(mlen), sk);
    if (!signature) return -1;
    std::memmove(sm, m, static_cast<std::size_t>(mlen));
    std::memcpy(sm + mlen, signature->data(), signature->size());
    *smlen = mlen + signature->size();
    return 0;
}

bool valid(const Variant* v, const unsigned char* sig, std::size_t siglen, const unsigned char* m, std::size_t mlen,
           const unsigned char* pk) {
    if (v == nullptr || siglen != v->signature_bytes()) return false;
    try {
        VerifyingKey key(*v, ByteView(pk, v->public_key_bytes()));
        return key.verify(ByteView(m, mlen), ByteView(sig, siglen));
    } catch (...) {
        return false;
    }
}

int verify_detached(const Variant* v, const unsigned char* sig, std::size_t siglen, const unsigned char* m,
                    std::size_t mlen, const unsigned char* pk) {
    return valid(v, sig, siglen, m, mlen, pk) ? 0 : -1;
}

int open(const Variant* v, unsigned char* m, unsigned long long* mlen, const unsigned char* sm, unsigned long long smlen,
         const unsigned char* pk) {
    if (v == nullptr || smlen < v->signature_bytes()) return -1;
    const std::size_t length = static_cast<std::size_t>(smlen - v->signature_bytes());
    if (!valid(v, sm + length, v->signature_bytes(), sm, length, pk)) return -1;
    std::memmove(m, sm, length);
    *mlen = length;
    return 0;
}

}  // namespace

}  // namespace mqkit::uov

using namespace mqkit::uov;

#define MQKIT_UOV_DEFINE(id, name, pk_bytes, sk_bytes, sig_bytes)                                              \
    static const Variant* id##_variant() {                                                                      \
        static const Variant* const v = usable(name);                                                           \
        return v;                                                                                               \
    }                                                                                                           \
    int mqkit_##id##_crypto_sign_keypair(unsigned char* pk, unsigned char* sk) {                               \
        return keypair(id##_variant(), pk, sk);                                                                 \
    }                                                                                                           \
    int mqkit_##id##_crypto_sign(unsigned char* sm, unsigned long long* smlen, const unsigned char* m,          \
                                 unsigned long long mlen, const unsigned char* sk) {                            \
        return sign_attached(id##_variant(), sm, smlen, m, mlen, sk);                                           \
    }                                                                                                           \
    int mqkit_##id##_crypto_sign_open(unsigned char* m, unsigned long long* mlen, const unsigned char* sm,       \
                                      unsigned long long smlen, const unsigned char* pk) {                      \
        return open(id##_variant(), m, mlen, sm, smlen, pk);                                                    \
    }                                                                                                           \
    int mqkit_##id##_crypto_sign_signature(unsigned char* sig, size_t* siglen, const unsigned char* m,         \
                                           size_t mlen, const unsigned char* sk) {                              \
        return sign_detached(id##_variant(), sig, siglen, m, mlen, sk);                                         \
    }                                                                                                           \
    int mqkit_##id##_crypto_sign_verify(const unsigned char* sig, size_t siglen, const unsigned char* m,       \
                                        size_t mlen, const unsigned char* pk) {                                 \
        return verify_detached(id##_variant(), sig, siglen, m, mlen, pk);                                       \
    }

extern "C" {

MQKIT_UOV_VARIANTS(MQKIT_UOV_DEFINE)

void mqkit_uov_kat_randombytes_init(const unsigned char entropy[48]) {
    CtrDrbg::Entropy e;
    std::memcpy(e.data(), entropy, e.size());
    std::lock_guard<std::mutex> hold(random_lock);
    kat_drbg = std::make_unique<CtrDrbg>(e);
}

void mqkit_uov_kat_randombytes_end(void) {
    std::lock_guard<std::mutex> hold(random_lock);
    kat_drbg.reset();
}

}
