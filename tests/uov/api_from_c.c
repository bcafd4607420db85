/* The interface from C: the header compiles as C99, and a key pair of
 * OV-Ip-pkc-skc signs a message that verifies (exit 0). */
#include <stdio.h>
#include <string.h>

#include "uov/api.h"

int main(void) {
    static unsigned char pk[MQKIT_ov_Ip_pkc_skc_CRYPTO_PUBLICKEYBYTES];
    unsigned char sk[MQKIT_ov_Ip_pkc_skc_CRYPTO_SECRETKEYBYTES];
    unsigned char sig[MQKIT_ov_Ip_pkc_skc_CRYPTO_BYTES];
    const unsigned char message[] = "from C";
    size_t siglen = 0;
    if (mqkit_ov_Ip_pkc_skc_crypto_sign_keypair(pk, sk) != 0) return 1;
    if (mqkit_ov_Ip_pkc_skc_crypto_sign_signature(sig, &siglen, message, sizeof message, sk) != 0) return 1;
    if (siglen != sizeof sig) return 1;
    if (mqkit_ov_Ip_pkc_skc_crypto_sign_verify(sig, siglen, message, sizeof message, pk) != 0) return 1;
    sig[0] ^= 1;
    if (mqkit_ov_Ip_pkc_skc_crypto_sign_verify(sig, siglen, message, sizeof message, pk) != -1) return 1;
    puts("signed and verified from C");
    return 0;
}
