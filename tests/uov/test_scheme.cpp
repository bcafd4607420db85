// Key generation, signing and verification of every variant, both rounds, on seeded random keys: the public map vanishes on the oil space,
// the engine's evaluation equals the plain walk over the key, the formats of
// one set agree, signatures verify and one changed byte refutes them.

#include <gtest/gtest.h>

#include <random>

#include "field/basic.hpp"
#include "field/gf16.hpp"
#include "sign/ct_gf256.hpp"
#include "uov/scheme.hpp"

namespace {

using namespace mqkit::uov;
using mqkit::SecretBytes;

Bytes random_bytes(std::mt19937_64& rng, std::size_t size) {
    Bytes b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// One variant of each set: the formats are compared with each other below.
std::vector<const Variant*> classic_sets() {
    std::vector<const Variant*> sets;
    for (const Variant& v : variants())
        if (v.format == Format::classic) sets.push_back(&v);
    return sets;
}

const Variant& with_format(const Variant& set, Format f) {
    for (const Variant& v : variants())
        if (v.set_name() == set.set_name() && v.format == f) return v;
    throw std::logic_error("no such format");
}

TEST(UovScheme, PublicMapVanishesOnTheOilSpaceAndEngineAgrees) {
    for (const Variant* variant : classic_sets()) {
        for (std::uint64_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE(std::string(variant->name) + " seed " + std::to_string(seed));
            std::mt19937_64 rng(seed);
            const Bytes sk_seed = random_bytes(rng, kSkSeedBytes);
            const KeyMaterial key = expand_secret_seed(*variant, sk_seed);
            const Bytes epk = public_key_bytes(key);
            VerifyingKey verifier(*variant, epk);
            const int v = variant->v(), o = variant->o();
            // s = (O x, x), element by element with the field's table.
            const bool gf16 = variant->q == 16;
            const std::size_t vb = variant->vinegar_bytes();
            auto mul = [&](int a, int b) { return gf16 ? mqkit::gf16::mul(a, b) : mulTable(a, b); };
            auto oil = [&](int i, int j) { return gf16 ? mqkit::gf16::get(&key.o[j * vb], i) : key.o[j * vb + i]; };
            std::vector<int> elements(variant->n, 0);
            for (int j = 0; j < o; ++j) {
                elements[v + j] = static_cast<int>(rng() % variant->q);
                for (int i = 0; i < v; ++i) elements[i] ^= mul(oil(i, j), elements[v + j]);
            }
            Bytes s(variant->bytes_of(variant->n));
            if (gf16) mqkit::gf16::pack(elements.data(), elements.size(), s.data());
            else std::copy(elements.begin(), elements.end(), s.begin());
            EXPECT_EQ(evaluate_plain(*variant, epk, s), Bytes(variant->hash_bytes(), 0));
            EXPECT_EQ(verifier.evaluate(s), Bytes(variant->hash_bytes(), 0));
            for (int point = 0; point < 3; ++point) {
                const Bytes r = random_bytes(rng, variant->bytes_of(variant->n));
                EXPECT_EQ(verifier.evaluate(r), evaluate_plain(*variant, epk, r)) << "point " << point;
            }
        }
    }
}

TEST(UovScheme, FormatsOfOneSetAgree) {
    for (const Variant* classic : classic_sets()) {
        SCOPED_TRACE(classic->name);
        const Variant& pkc = with_format(*classic, Format::pkc);
        const Variant& skc = with_format(*classic, Format::pkc_skc);
        std::mt19937_64 rng(7);
        const Bytes sk_seed = random_bytes(rng, kSkSeedBytes);
        const Bytes message = random_bytes(rng, 50);
        Salt salt;
        for (auto& b : salt) b = static_cast<std::uint8_t>(rng());

        const KeyMaterial a = expand_secret_seed(*classic, sk_seed);
        const KeyMaterial b = expand_secret_seed(pkc, sk_seed);
        const KeyMaterial c = expand_secret_seed(skc, sk_seed);
        const Bytes epk = public_key_bytes(a), cpk = public_key_bytes(b);
        EXPECT_EQ(cpk, public_key_bytes(c));
        EXPECT_EQ(expanded_public_key(pkc, cpk), epk);
        EXPECT_EQ(expanded_public_key(*classic, epk), epk);
        const SecretBytes esk = secret_key_bytes(a), csk = secret_key_bytes(c);
        EXPECT_TRUE(esk == secret_key_bytes(b));
        EXPECT_TRUE(SecretBytes(esk.begin(), esk.begin() + 32) == csk);
        ASSERT_EQ(epk.size(), classic->public_key_bytes());
        ASSERT_EQ(cpk.size(), pkc.public_key_bytes());
        ASSERT_EQ(esk.size(), classic->secret_key_bytes());
        ASSERT_EQ(csk.size(), 32u);

        const auto s1 = SigningKey(*classic, esk).sign(message, salt);
        const auto s2 = SigningKey(pkc, esk).sign(message, salt);
        const auto s3 = SigningKey(skc, csk).sign(message, salt);
        ASSERT_TRUE(s1 && s2 && s3);
        EXPECT_EQ(*s1, *s2);
        EXPECT_EQ(*s1, *s3);
        EXPECT_TRUE(VerifyingKey(*classic, epk).verify(message, *s1));
        EXPECT_TRUE(VerifyingKey(pkc, cpk).verify(message, *s1));
        EXPECT_TRUE(VerifyingKey(skc, cpk).verify(message, *s1));
    }
}

TEST(UovScheme, OneChangedByteRefutes) {
    for (const Variant* variant : classic_sets()) {
        SCOPED_TRACE(variant->name);
        const Variant& pkc = with_format(*variant, Format::pkc);
        std::mt19937_64 rng(11);
        const Bytes sk_seed = random_bytes(rng, kSkSeedBytes);
        const KeyMaterial key = expand_secret_seed(pkc, sk_seed);
        const Bytes cpk = public_key_bytes(key);
        SigningKey signer(pkc, secret_key_bytes(key));
        VerifyingKey prepared(pkc, cpk);
        // The key prepared once and the key expanded at the call give one verdict.
        auto verify = [&](const Bytes& message, const Bytes& signature) {
            const bool verdict = prepared.verify(message, signature);
            EXPECT_EQ(verify_expanding(pkc, cpk, message, signature), verdict);
            return verdict;
        };
        for (std::size_t length : {0, 1, 33, 1000}) {
            const Bytes message = random_bytes(rng, length);
            Salt salt;
            for (auto& b : salt) b = static_cast<std::uint8_t>(rng());
            const Bytes signature = signer.sign(message, salt).value();
            ASSERT_TRUE(verify(message, signature)) << "length " << length;
            const std::size_t salt_at = variant->bytes_of(variant->n);
            for (std::size_t at : {std::size_t{0}, salt_at - 1, salt_at, signature.size() - 1}) {
                Bytes changed = signature;
                changed[at] ^= 0x01;
                EXPECT_FALSE(verify(message, changed)) << "signature byte " << at;
            }
            if (length > 0) {
                Bytes changed = message;
                changed[length / 2] ^= 0x80;
                EXPECT_FALSE(verify(changed, signature));
            }
            EXPECT_FALSE(verify(message, Bytes(signature.begin(), signature.end() - 1)));
            Bytes longer = signature;
            longer.push_back(0);
            EXPECT_FALSE(verify(message, longer));
        }
        // One changed byte of the key: in pk_seed, and in P3.
        const Bytes message = random_bytes(rng, 20);
        const Bytes signature = signer.sign(message, Salt{}).value();
        for (std::size_t at : {std::size_t{3}, cpk.size() - 1}) {
            Bytes changed = cpk;
            changed[at] ^= 0x10;
            EXPECT_FALSE(VerifyingKey(pkc, changed).verify(message, signature)) << "key byte " << at;
        }
    }
}

// Every variant, on every kernel set: the key expanded at the call and the key
// prepared once give one verdict on many signatures, valid and with one byte
// changed in the message, the salt, s, or the key (pk_seed or P1 as the
// format holds it, and P3).
TEST(UovScheme, ExpandingVerificationAgreesWithThePreparedKey) {
    const std::string before = mqkit::sign::ct::kernels_name();
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        std::mt19937_64 rng(13);
        const KeyMaterial key = expand_secret_seed(variant, random_bytes(rng, kSkSeedBytes));
        const Bytes pk = public_key_bytes(key);
        const SigningKey signer(variant, secret_key_bytes(key));
        const std::size_t salt_at = variant.bytes_of(variant.n);
        const bool seeded = variant.format != Format::classic;
        for (int k = 0; k < 4; ++k) {
            const Bytes message = random_bytes(rng, 1 + rng() % 64);
            Salt salt;
            for (auto& b : salt) b = static_cast<std::uint8_t>(rng());
            const Bytes signature = signer.sign(message, salt).value();
            struct Case {
                const char* what;
                Bytes pk, message, signature;
            };
            auto changed = [&](Bytes bytes, std::size_t at) {
                bytes[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                return bytes;
            };
            const std::size_t key_at = rng() % (seeded ? kPkSeedBytes : variant.p1_bytes());
            const std::size_t p3_at = pk.size() - 1 - rng() % variant.p3_bytes();
            const Case cases[] = {
                {"valid", pk, message, signature},
                {"message", pk, changed(message, rng() % message.size()), signature},
                {"salt", pk, message, changed(signature, salt_at + rng() % kSaltBytes)},
                {"s", pk, message, changed(signature, rng() % salt_at)},
                {"key seed or P1", changed(pk, key_at), message, signature},
                {"P3", changed(pk, p3_at), message, signature},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", signature " + std::to_string(k));
                // A changed coefficient may meet a zero product of s's
                // elements: the plain evaluation of the changed key decides.
                bool valid = std::string(c.what) == "valid";
                if (c.pk != pk) {
                    Bytes hash(variant.hash_bytes());
                    shake256({c.message, ByteView(c.signature).subspan(salt_at)}, hash.data(), hash.size());
                    valid = evaluate_plain(variant, expanded_public_key(variant, c.pk),
                                           ByteView(c.signature).first(salt_at)) == hash;
                }
                EXPECT_EQ(VerifyingKey(variant, c.pk).verify(c.message, c.signature), valid);
                for (const auto& backend : mqkit::sign::ct::backends()) {
                    if (!mqkit::sign::ct::use(backend.name)) continue;
                    EXPECT_EQ(verify_expanding(variant, c.pk, c.message, c.signature), valid) << backend.name;
                }
            }
        }
    }
    mqkit::sign::ct::use(before);
}

// A key whose systems are all singular (S zero: A is zero for every vinegar)
// makes 256 tries and gives no signature.
TEST(UovScheme, SingularSystemsExhaustTheTries) {
    const Variant& variant = *variant_named("OV-Ip");
    std::mt19937_64 rng(3);
    const KeyMaterial key = expand_secret_seed(variant, random_bytes(rng, kSkSeedBytes));
    SecretBytes esk = secret_key_bytes(key);
    std::fill(esk.end() - static_cast<std::ptrdiff_t>(variant.s_bytes()), esk.end(), 0);
    int tries = 0;
    EXPECT_FALSE(SigningKey(variant, esk).sign(Bytes{1, 2, 3}, Salt{}, &tries).has_value());
    EXPECT_EQ(tries, kMaxVinegarTries);
    // One column of S zero leaves A of rank o - 1 at most: singular too.
    SecretBytes one_column = secret_key_bytes(key);
    const std::size_t s_at = one_column.size() - variant.s_bytes();
    for (int i = 0; i < variant.v(); ++i)
        std::fill_n(one_column.begin() + static_cast<std::ptrdiff_t>(s_at + (static_cast<std::size_t>(i) * variant.o() + 5) * variant.hash_bytes()),
                    variant.hash_bytes(), 0);
    EXPECT_FALSE(SigningKey(variant, one_column).sign(Bytes{1, 2, 3}, Salt{}, &tries).has_value());
    EXPECT_EQ(tries, kMaxVinegarTries);
    // A drawn key signs at its first try almost always.
    EXPECT_TRUE(SigningKey(variant, secret_key_bytes(key)).sign(Bytes{1, 2, 3}, Salt{}, &tries).has_value());
    EXPECT_LE(tries, 3);
}

}  // namespace
