// The readers' refusals, word for word, and what they accept.

#include <gtest/gtest.h>

#include "uov/formats.hpp"

namespace {

using namespace mqkit::uov;

// A wrong size for one kind of object of one variant, with the exact text expected for it.
struct Refusal {
    const char* variant;
    Kind kind;
    std::size_t size;
    const char* message;
};

// The sizes are near misses, zero, or the right size of something else, which the hint in brackets
// names. Where several variants share a size the hint gives one: 43576 fits two public keys, yet
// only OV-Ip-pkc is named. The 32 bytes offered to OV-Ip get no hint, although seven variants have
// secret keys of that size.
constexpr Refusal kRefusals[] = {
    {"OV-Ip-pkc", Kind::public_key, 43575, "a public key of OV-Ip-pkc has 43576 bytes, not 43575"},
    {"OV-Ip-pkc", Kind::public_key, 43577, "a public key of OV-Ip-pkc has 43576 bytes, not 43577"},
    {"OV-Ip-pkc", Kind::public_key, 0, "a public key of OV-Ip-pkc has 43576 bytes, not 0"},
    {"OV-Ip-pkc", Kind::public_key, 237896,
     "a public key of OV-Ip-pkc has 43576 bytes, not 237896 (that is the size of its secret key)"},
    {"OV-Ip", Kind::public_key, 43576,
     "a public key of OV-Ip has 278432 bytes, not 43576 (that is the size of a public key of OV-Ip-pkc)"},
    {"OV-III-pkc", Kind::public_key, 43576,
     "a public key of OV-III-pkc has 189232 bytes, not 43576 (that is the size of a public key of OV-Ip-pkc)"},
    {"OV-Ip-pkc-skc", Kind::secret_key, 237896,
     "a secret key of OV-Ip-pkc-skc has 32 bytes, not 237896 (that is the size of a secret key of OV-Ip)"},
    {"OV-Ip", Kind::secret_key, 32, "a secret key of OV-Ip has 237896 bytes, not 32"},
    {"OV-V-pkc-skc", Kind::secret_key, 446992,
     "a secret key of OV-V-pkc-skc has 32 bytes, not 446992 (that is the size of its public key)"},
    {"OV-Ip", Kind::signature, 127, "a signature of OV-Ip has 128 bytes, not 127"},
    {"OV-Ip", Kind::signature, 200,
     "a signature of OV-Ip has 128 bytes, not 200 (that is the size of a signature of OV-III)"},
    {"OV-Ip-r3", Kind::signature, 128,
     "a signature of OV-Ip-r3 has 135 bytes, not 128 (that is the size of a signature of OV-Ip)"},
};

// Each row is checked twice, through `size_problem` directly and through the reader of its kind,
// so the two cannot drift apart in wording.
TEST(UovFormats, RefusalsNameWhatWasExpected) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(std::string(r.variant) + " " + kind_word(r.kind) + " " + std::to_string(r.size));
        // Dereferenced unchecked, so a row's variant must be a name the table knows.
        const Variant& variant = *variant_named(r.variant);
        EXPECT_EQ(size_problem(variant, r.kind, r.size), r.message);
        // New for each row, so that a reader which sets nothing cannot pass on the previous row's
        // text.
        std::string problem;
        const Bytes bytes(r.size, 0x5A);
        // The readers return different types, hence one call per kind; all three must come back
        // empty and leave the reason in `problem`.
        switch (r.kind) {
            case Kind::public_key: EXPECT_FALSE(read_public_key(variant, bytes, problem)); break;
            case Kind::secret_key: EXPECT_FALSE(read_secret_key(variant, bytes, problem)); break;
            case Kind::signature: EXPECT_FALSE(read_signature(variant, bytes, problem)); break;
        }
        EXPECT_EQ(problem, r.message);
    }
}

// Follows one key through all three readers: the signer and the public key come from the same 32
// bytes, so the signature must verify once it has been read back.
TEST(UovFormats, ReadersAcceptTheirSizes) {
    const Variant& variant = *variant_named("OV-Ip-pkc-skc");
    // Starts non-empty to show that a successful read clears it.
    std::string problem = "stale";
    std::optional<SigningKey> signer = read_secret_key(variant, Bytes(32, 7), problem);
    ASSERT_TRUE(signer);
    EXPECT_EQ(problem, "");
    const KeyMaterial key = expand_secret_seed(variant, Bytes(32, 7));
    std::optional<VerifyingKey> verifier = read_public_key(variant, public_key_bytes(key), problem);
    ASSERT_TRUE(verifier);
    // `value()` throws if signing gives nothing, which fails the test here and not at a later,
    // less telling line.
    const Bytes signature = signer->sign(Bytes{'m'}, Salt{}).value();
    const std::optional<Bytes> read = read_signature(variant, signature, problem);
    ASSERT_TRUE(read);
    EXPECT_TRUE(verifier->verify(Bytes{'m'}, *read));
}

// Checks the lookup from a size back to variants, where sharing is normal: a size alone does not
// identify a variant.
TEST(UovFormats, VariantsOfASize) {
    EXPECT_EQ(variants_of_size(Kind::public_key, 43576).size(), 2u);  // Ip-pkc and Ip-pkc-skc
    EXPECT_EQ(variants_of_size(Kind::secret_key, 237896).size(), 2u);  // Ip and Ip-pkc
    EXPECT_EQ(variants_of_size(Kind::secret_key, 32).size(), 7u);      // every pkc-skc
    EXPECT_EQ(variants_of_size(Kind::signature, 128).size(), 3u);
    // A size that no variant has gives an empty list, not an error.
    EXPECT_TRUE(variants_of_size(Kind::public_key, 12345).empty());
}

}  // namespace
