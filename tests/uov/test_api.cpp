// NIST's interface of every variant: the header's sizes are the table's,
// count 0 of the known-answer files comes out of the C functions under the
// DRBG, and keys from the system's generator sign and verify; a signature
// that does not verify leaves the message buffer as it was.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "uov/api.h"
#include "uov/kat.hpp"
#include "uov/variants.hpp"

namespace {

using namespace mqkit::uov;

// One row per variant: the name, the three sizes from the C header and five entry points, so the
// tests can loop over C functions that differ only in name. `sign` and `open` handle message and
// signature as one buffer and count in unsigned long long; `signature` and `verify` keep the
// signature apart and count in size_t.
struct Api {
    const char* name;
    std::size_t pk, sk, sig;
    int (*keypair)(unsigned char*, unsigned char*);
    int (*sign)(unsigned char*, unsigned long long*, const unsigned char*, unsigned long long, const unsigned char*);
    int (*open)(unsigned char*, unsigned long long*, const unsigned char*, unsigned long long, const unsigned char*);
    int (*signature)(unsigned char*, size_t*, const unsigned char*, size_t, const unsigned char*);
    int (*verify)(const unsigned char*, size_t, const unsigned char*, size_t, const unsigned char*);
};

// Pastes `id` into the header's names, so ov_Ip_pkc_skc gives MQKIT_ov_Ip_pkc_skc_CRYPTO_BYTES and
// mqkit_ov_Ip_pkc_skc_crypto_sign. The list's own pk, sk and sig arguments stay unused here: the
// sizes must come from the header, or the size test would not be testing it.
#define MQKIT_UOV_ROW(id, name, pk, sk, sig)                                                                    \
    {name, MQKIT_##id##_CRYPTO_PUBLICKEYBYTES, MQKIT_##id##_CRYPTO_SECRETKEYBYTES, MQKIT_##id##_CRYPTO_BYTES,  \
     mqkit_##id##_crypto_sign_keypair, mqkit_##id##_crypto_sign, mqkit_##id##_crypto_sign_open,               \
     mqkit_##id##_crypto_sign_signature, mqkit_##id##_crypto_sign_verify},
const Api kApis[] = {MQKIT_UOV_VARIANTS(MQKIT_UOV_ROW)};

// Compares the text, not the pointer. An unknown name throws, which fails the calling test instead
// of handing it a wrong row.
const Api& api_of(const char* name) {
    for (const Api& a : kApis)
        if (std::string(a.name) == name) return a;
    throw std::logic_error(name);
}

using Bytes = std::vector<unsigned char>;

// The equal row counts catch a variant that is in one table and absent from the other; the loop
// then compares the sizes by name, so the order of the two tables does not matter.
TEST(UovApi, HeaderSizesAreTheTables) {
    EXPECT_EQ(std::size(kApis), variants().size());
    for (const Api& a : kApis) {
        SCOPED_TRACE(a.name);
        const Variant* v = variant_named(a.name);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->name, a.name);
        EXPECT_EQ(a.pk, v->public_key_bytes());
        EXPECT_EQ(a.sk, v->secret_key_bytes());
        EXPECT_EQ(a.sig, v->signature_bytes());
    }
}

// The fields of count 0 of a vector file.
std::map<std::string, Bytes> count_zero(const std::string& file) {
    // A file that cannot be opened yields an empty map, which the caller's check of the seed's
    // length turns into a failure.
    std::ifstream in(std::string(UOV_TEST_DATA) + "/" + file);
    std::map<std::string, Bytes> fields;
    std::string line;
    while (std::getline(in, line)) {
        // For "pk = 0AFF" the separator is found at 2, the hex starts at 5 and two bytes result.
        // Lines without the separator are passed over.
        const std::size_t eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), hex = line.substr(eq + 3);
        // These three are decimal numbers and would be misread as hex.
        if (key == "count" || key == "mlen" || key == "smlen") continue;
        Bytes bytes(hex.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        fields[key] = bytes;
    }
    return fields;
}

TEST(UovApi, KnownAnswersThroughTheInterface) {
    for (const auto& [file, name] : {std::pair{"Ip.rsp", "OV-Ip"}, {"Ip-pkc.rsp", "OV-Ip-pkc"},
                                     {"Ip-pkc-skc.rsp", "OV-Ip-pkc-skc"}, {"V-pkc-skc.rsp", "OV-V-pkc-skc"}}) {
        SCOPED_TRACE(name);
        const Api& a = api_of(name);
        auto fields = count_zero(file);
        // The generator's init takes a bare pointer, so the length has to be settled before the
        // call.
        ASSERT_EQ(fields["seed"].size(), 48u);
        mqkit_uov_kat_randombytes_init(fields["seed"].data());
        Bytes pk(a.pk), sk(a.sk);
        ASSERT_EQ(a.keypair(pk.data(), sk.data()), 0);
        EXPECT_TRUE(pk == fields["pk"]);
        EXPECT_TRUE(sk == fields["sk"]);
        const Bytes& msg = fields["msg"];
        Bytes sm(msg.size() + a.sig);
        unsigned long long smlen = 0;
        // Has to follow the key generation under the same seeding: the salt is the draw after the
        // secret seed, and any other order or extra draw changes `sm`.
        ASSERT_EQ(a.sign(sm.data(), &smlen, msg.data(), msg.size(), sk.data()), 0);
        mqkit_uov_kat_randombytes_end();
        EXPECT_EQ(smlen, sm.size());
        EXPECT_TRUE(sm == fields["sm"]);
        // Sized for the whole signed message, more than the opened message needs; only the first
        // `mlen` bytes are compared.
        Bytes back(sm.size(), 0);
        unsigned long long mlen = 0;
        ASSERT_EQ(a.open(back.data(), &mlen, sm.data(), smlen, pk.data()), 0);
        EXPECT_EQ(mlen, msg.size());
        EXPECT_TRUE(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(mlen)) == msg);
    }
}

// Runs the detached pair first, then the combined pair on one shared buffer. The refusals work on
// copies or shortened lengths, so `sig` and `buffer` are still intact for the calls that must
// succeed.
TEST(UovApi, EveryVariantSignsAndVerifies) {
    for (const Api& a : kApis) {
        SCOPED_TRACE(a.name);
        Bytes pk(a.pk), sk(a.sk);
        ASSERT_EQ(a.keypair(pk.data(), sk.data()), 0);
        const Bytes message = {'a', 'b', 'c', 'd', 'e'};
        Bytes sig(a.sig);
        size_t siglen = 0;
        ASSERT_EQ(a.signature(sig.data(), &siglen, message.data(), message.size(), sk.data()), 0);
        EXPECT_EQ(siglen, a.sig);
        EXPECT_EQ(a.verify(sig.data(), siglen, message.data(), message.size(), pk.data()), 0);
        // One byte short must be refused by its length, with the same -1 as a signature that does
        // not match.
        EXPECT_EQ(a.verify(sig.data(), siglen - 1, message.data(), message.size(), pk.data()), -1);
        Bytes changed = sig;
        changed[siglen - 1] ^= 1;  // the salt
        EXPECT_EQ(a.verify(changed.data(), siglen, message.data(), message.size(), pk.data()), -1);
        EXPECT_EQ(a.verify(sig.data(), siglen, message.data(), message.size() - 1, pk.data()), -1);

        // Signed in place, opened in place.
        Bytes buffer(message.size() + a.sig);
        // The message occupies the first 5 bytes and the signature's room follows, so input and
        // output of the signing overlap completely.
        std::copy(message.begin(), message.end(), buffer.begin());
        // 12345 is a marker that no success here would give, as the message has 5 bytes; finding
        // it later shows that `mlen` was not written.
        unsigned long long smlen = 0, mlen = 12345;
        ASSERT_EQ(a.sign(buffer.data(), &smlen, buffer.data(), message.size(), sk.data()), 0);
        ASSERT_EQ(smlen, buffer.size());
        // The signed message is the message followed by the signature, so its tail must pass as a
        // detached signature.
        EXPECT_EQ(a.verify(buffer.data() + message.size(), a.sig, message.data(), message.size(), pk.data()), 0);
        // A changed signed message: nothing written to m or mlen.
        Bytes bad = buffer;
        bad[0] ^= 1;
        // As long as the whole signed message and filled with a marker, so a stray write behind
        // the message's 5 bytes shows up too.
        Bytes m(bad.size(), 0xAA);
        EXPECT_EQ(a.open(m.data(), &mlen, bad.data(), bad.size(), pk.data()), -1);
        EXPECT_TRUE(m == Bytes(bad.size(), 0xAA));
        EXPECT_EQ(mlen, 12345u);
        // Shorter than a signature alone: the message length, taken as this size less the
        // signature's, would wrap around in unsigned arithmetic, so the size has to be tested
        // first.
        EXPECT_EQ(a.open(m.data(), &mlen, bad.data(), a.sig - 1, pk.data()), -1);
        EXPECT_TRUE(m == Bytes(bad.size(), 0xAA));
        ASSERT_EQ(a.open(buffer.data(), &mlen, buffer.data(), smlen, pk.data()), 0);
        EXPECT_EQ(mlen, message.size());
        EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + 5) == message);
    }
}

}  // namespace
