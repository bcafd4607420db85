/* The standard UOV behind NIST's signature interface (as SUPERCOP and liboqs
 * call it), one namespaced set of functions per variant:
 *
 *   mqkit_ov_Ip_pkc_crypto_sign_keypair(pk, sk)
 *   mqkit_ov_Ip_pkc_crypto_sign(sm, &smlen, m, mlen, sk)         sm = m || signature
 *   mqkit_ov_Ip_pkc_crypto_sign_open(m, &mlen, sm, smlen, pk)
 *   mqkit_ov_Ip_pkc_crypto_sign_signature(sig, &siglen, m, mlen, sk)   detached
 *   mqkit_ov_Ip_pkc_crypto_sign_verify(sig, siglen, m, mlen, pk)
 *
 * and the sizes MQKIT_OV_Ip_pkc_CRYPTO_PUBLICKEYBYTES, _SECRETKEYBYTES,
 * _BYTES (the signature). Each returns 0 on success and -1 otherwise
 * (a signature that does not verify, a failed random draw). Key generation and
 * salts take their bytes from the operating system; only
 * mqkit_uov_kat_randombytes_init switches the process to NIST's DRBG, for the
 * known-answer files. crypto_sign_open writes nothing to m (nor to *mlen)
 * when the signature does not verify; m and sm may be the same buffer.
 * Names: round 2's OV-Is, OV-Ip, OV-III, OV-V (each classic, _pkc, _pkc_skc)
 * and round 3's sets as OV-Ip-r3 and so on (ov_Ip_r3_pkc). */
#ifndef MQKIT_UOV_API_H
#define MQKIT_UOV_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* X(identifier, name, public key bytes, secret key bytes, signature bytes) */
#define MQKIT_UOV_VARIANTS(X)                                          \
    X(ov_Is, "OV-Is", 412160, 348704, 96)                              \
    X(ov_Is_pkc, "OV-Is-pkc", 66576, 348704, 96)                       \
    X(ov_Is_pkc_skc, "OV-Is-pkc-skc", 66576, 32, 96)                   \
    X(ov_Ip, "OV-Ip", 278432, 237896, 128)                             \
    X(ov_Ip_pkc, "OV-Ip-pkc", 43576, 237896, 128)                      \
    X(ov_Ip_pkc_skc, "OV-Ip-pkc-skc", 43576, 32, 128)                  \
    X(ov_III, "OV-III", 1225440, 1044320, 200)                         \
    X(ov_III_pkc, "OV-III-pkc", 189232, 1044320, 200)                  \
    X(ov_III_pkc_skc, "OV-III-pkc-skc", 189232, 32, 200)               \
    X(ov_V, "OV-V", 2869440, 2436704, 260)                             \
    X(ov_V_pkc, "OV-V-pkc", 446992, 2436704, 260)                      \
    X(ov_V_pkc_skc, "OV-V-pkc-skc", 446992, 32, 260)                   \
    X(ov_Ip_r3, "OV-Ip-r3", 321300, 278087, 135)                       \
    X(ov_Ip_r3_pkc, "OV-Ip-r3-pkc", 46591, 278087, 135)                \
    X(ov_Ip_r3_pkc_skc, "OV-Ip-r3-pkc-skc", 46591, 32, 135)            \
    X(ov_III_r3, "OV-III-r3", 1347912, 1167440, 209)                   \
    X(ov_III_r3_pkc, "OV-III-r3-pkc", 189232, 1167440, 209)            \
    X(ov_III_r3_pkc_skc, "OV-III-r3-pkc-skc", 189232, 32, 209)         \
    X(ov_V_r3, "OV-V-r3", 3232320, 2801024, 275)                       \
    X(ov_V_r3_pkc, "OV-V-r3-pkc", 446992, 2801024, 275)                \
    X(ov_V_r3_pkc_skc, "OV-V-r3-pkc-skc", 446992, 32, 275)

#define MQKIT_UOV_DECLARE(id, name, pk, sk, sig)                                                               \
    enum { MQKIT_##id##_CRYPTO_PUBLICKEYBYTES = pk, MQKIT_##id##_CRYPTO_SECRETKEYBYTES = sk,                  \
           MQKIT_##id##_CRYPTO_BYTES = sig };                                                                  \
    int mqkit_##id##_crypto_sign_keypair(unsigned char* pk_, unsigned char* sk_);                             \
    int mqkit_##id##_crypto_sign(unsigned char* sm, unsigned long long* smlen, const unsigned char* m,        \
                                 unsigned long long mlen, const unsigned char* sk_);                          \
    int mqkit_##id##_crypto_sign_open(unsigned char* m, unsigned long long* mlen, const unsigned char* sm,     \
                                      unsigned long long smlen, const unsigned char* pk_);                    \
    int mqkit_##id##_crypto_sign_signature(unsigned char* sig_, size_t* siglen, const unsigned char* m,       \
                                           size_t mlen, const unsigned char* sk_);                            \
    int mqkit_##id##_crypto_sign_verify(const unsigned char* sig_, size_t siglen, const unsigned char* m,     \
                                        size_t mlen, const unsigned char* pk_);

MQKIT_UOV_VARIANTS(MQKIT_UOV_DECLARE)

/* Makes every later random draw of the process (keys, salts) come from
 * NIST's AES-256 CTR DRBG seeded with these 48 bytes, as the known-answer
 * generator does; not for keys in use. */
void mqkit_uov_kat_randombytes_init(const unsigned char entropy[48]);
/* Back to the operating system's generator. */
void mqkit_uov_kat_randombytes_end(void);

#ifdef __cplusplus
}
#endif

#endif
