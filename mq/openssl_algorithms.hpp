#pragma once
// OpenSSL's algorithms, fetched once per process. EVP_shake256() and
// EVP_aes_128_ctr() look the algorithm up in the provider store at every
// initialisation, which costs about as much as hashing a short message or
// expanding a cyclic-seeded key's run; a fetched one is looked up once.

#include <openssl/evp.h>

namespace mqkit::mq::openssl {

inline const EVP_MD* shake256() {
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHAKE256", nullptr);
    return fetched != nullptr ? fetched : EVP_shake256();
}

inline const EVP_CIPHER* aes128ctr() {
    static EVP_CIPHER* const fetched = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    return fetched != nullptr ? fetched : EVP_aes_128_ctr();
}

inline const EVP_CIPHER* aes256ctr() {
    static EVP_CIPHER* const fetched = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    return fetched != nullptr ? fetched : EVP_aes_256_ctr();
}

}  // namespace mqkit::mq::openssl
