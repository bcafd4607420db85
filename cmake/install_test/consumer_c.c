/* A C harness of a user: the standard UOV through NIST's interface of the
 * installed shared library (OV-Ip-pkc): a key pair, a signed message, opened. */
#include <stdio.h>
#include <string.h>

#include "uov/api.h"

int main(void) {
    static unsigned char pk[MQKIT_ov_Ip_pkc_CRYPTO_PUBLICKEYBYTES], sk[MQKIT_ov_Ip_pkc_CRYPTO_SECRETKEYBYTES];
    static const unsigned char message[] = "a message from C";
    static unsigned char sm[sizeof message + MQKIT_ov_Ip_pkc_CRYPTO_BYTES], opened[sizeof sm];
    unsigned long long smlen = 0, mlen = 0;
    if (mqkit_ov_Ip_pkc_crypto_sign_keypair(pk, sk) != 0) return 1;
    if (mqkit_ov_Ip_pkc_crypto_sign(sm, &smlen, message, sizeof message, sk) != 0) return 1;
    if (mqkit_ov_Ip_pkc_crypto_sign_open(opened, &mlen, sm, smlen, pk) != 0) return 1;
    if (mlen != sizeof message || memcmp(opened, message, sizeof message) != 0) return 1;
    sm[0] ^= 1;
    if (mqkit_ov_Ip_pkc_crypto_sign_open(opened, &mlen, sm, smlen, pk) == 0) return 1;
    printf("OV-Ip-pkc from C: signed and opened\n");
    return 0;
}
