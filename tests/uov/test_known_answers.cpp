// The published known-answer vectors: count 0 of each variant held here, the
// DRBG's draws and the intermediate values the standard's description lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sign/ct_gf256.hpp"
#include "uov/drbg.hpp"
#include "uov/kat.hpp"
#include "uov/scheme.hpp"

namespace {

using namespace mqkit::uov;

std::string read_data(const std::string& name) {
    std::ifstream file(std::string(UOV_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string rsp_of(const Variant& variant, std::vector<int> counts) {
    std::string text;
    write_rsp(variant, [&](std::string_view piece) { text += piece; }, counts);
    return text;
}

// The first line that differs, with the field's name, for a readable failure.
std::string first_difference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b) return "";
        if (la != lb || more_a != more_b) {
            std::size_t at = 0;
            while (at < la.size() && at < lb.size() && la[at] == lb[at]) ++at;
            return "line " + std::to_string(line) + " (" + la.substr(0, la.find(' ')) + ") differs at column " +
                   std::to_string(at);
        }
    }
}

struct Vector {
    const char* file;
    const char* variant;
    int count = 0;
};

constexpr Vector kVectors[] = {
    {"Is.rsp", "OV-Is"},
    {"Is-pkc-skc.rsp", "OV-Is-pkc-skc"},
    {"Ip.rsp", "OV-Ip"},
    {"Ip-pkc.rsp", "OV-Ip-pkc"},
    {"Ip-pkc-skc.rsp", "OV-Ip-pkc-skc"},
    {"III-pkc-skc.rsp", "OV-III-pkc-skc"},
    {"V-pkc-skc.rsp", "OV-V-pkc-skc"},
    // The two counts whose first vinegar gives a singular system.
    {"Is-pkc-skc-count19.rsp", "OV-Is-pkc-skc", 19},
    {"Is-pkc-skc-count71.rsp", "OV-Is-pkc-skc", 71},
};

TEST(UovKnownAnswers, PublishedCounts) {
    for (const Vector& vec : kVectors) {
        SCOPED_TRACE(vec.file);
        const std::string want = read_data(vec.file);
        ASSERT_FALSE(want.empty()) << vec.file;
        const std::string got = rsp_of(*variant_named(vec.variant), {vec.count});
        EXPECT_EQ(first_difference(want, got), "");
        EXPECT_TRUE(want == got);
    }
}

// The same key and signature whichever constant-time kernel set computes
// them: GF(256) with padded vectors (Ip, III) and whole blocks (V), and
// GF(16) at the counts whose first vinegar is singular.
TEST(UovKnownAnswers, EveryKernelSetSignsTheSame) {
    const std::string on_every_set[] = {"Ip-pkc-skc.rsp", "III-pkc-skc.rsp", "V-pkc-skc.rsp",
                                        "Is-pkc-skc-count19.rsp", "Is-pkc-skc-count71.rsp"};
    const std::string before = mqkit::sign::ct::kernels_name();
    for (const auto& backend : mqkit::sign::ct::backends()) {
        if (!mqkit::sign::ct::use(backend.name)) continue;
        SCOPED_TRACE(backend.name);
        for (const Vector& vec : kVectors) {
            if (std::find(std::begin(on_every_set), std::end(on_every_set), vec.file) == std::end(on_every_set)) continue;
            SCOPED_TRACE(vec.file);
            EXPECT_EQ(first_difference(read_data(vec.file), rsp_of(*variant_named(vec.variant), {vec.count})), "");
        }
    }
    mqkit::sign::ct::use(before);
}

// The bytes of the field `name = HEX` of an .rsp text.
std::vector<std::uint8_t> field_bytes(const std::string& rsp, const std::string& name) {
    const std::size_t at = rsp.find("\n" + name + " = ");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 4;
    const std::string hex = rsp.substr(from, rsp.find('\n', from) - from);
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

// Each published signature verifies with the key prepared once and with the
// key expanded at the call, on every kernel set; with its message changed,
// with neither.
TEST(UovKnownAnswers, PublishedSignaturesVerify) {
    const std::string before = mqkit::sign::ct::kernels_name();
    for (const Vector& vec : kVectors) {
        SCOPED_TRACE(vec.file);
        const Variant& variant = *variant_named(vec.variant);
        const std::string rsp = read_data(vec.file);
        const std::vector<std::uint8_t> pk = field_bytes(rsp, "pk"), sm = field_bytes(rsp, "sm"),
                                        msg = field_bytes(rsp, "msg");
        ASSERT_EQ(pk.size(), variant.public_key_bytes());
        ASSERT_EQ(sm.size(), msg.size() + variant.signature_bytes());
        const ByteView signature = ByteView(sm).subspan(msg.size());
        std::vector<std::uint8_t> changed = msg;
        changed.back() ^= 0x01;
        VerifyingKey prepared(variant, pk);
        EXPECT_TRUE(prepared.verify(msg, signature));
        EXPECT_FALSE(prepared.verify(changed, signature));
        for (const auto& backend : mqkit::sign::ct::backends()) {
            if (!mqkit::sign::ct::use(backend.name)) continue;
            EXPECT_TRUE(verify_expanding(variant, pk, msg, signature)) << backend.name;
            EXPECT_FALSE(verify_expanding(variant, pk, changed, signature)) << backend.name;
        }
    }
    mqkit::sign::ct::use(before);
}

// The master generator's draws for one count: its seed and message.
struct CountDraws {
    CtrDrbg::Entropy seed;
    std::vector<std::uint8_t> message;
    explicit CountDraws(int count) {
        CtrDrbg::Entropy entropy;
        for (int i = 0; i < 48; ++i) entropy[i] = static_cast<std::uint8_t>(i);
        CtrDrbg master(entropy);
        for (int i = 0; i <= count; ++i) {
            master.generate(seed.data(), seed.size());
            message.assign(33 * static_cast<std::size_t>(i + 1), 0);
            master.generate(message.data(), message.size());
        }
    }
};

TEST(UovKnownAnswers, DrbgDrawsOfCountZero) {
    const CountDraws zero(0);
    const auto& seed = zero.seed;
    const auto& message = zero.message;
    EXPECT_EQ(upper_hex(seed).substr(0, 16), "061550234D158C5E");
    EXPECT_EQ(upper_hex(message).substr(0, 8), "D81C4D8D");
    EXPECT_EQ(upper_hex(message).substr(58), "BB556AC8");

    CtrDrbg count(seed);
    SkSeed sk_seed;
    count.generate(sk_seed.data(), sk_seed.size());
    Salt salt;
    count.generate(salt.data(), salt.size());
    EXPECT_EQ(upper_hex(sk_seed).substr(0, 8), "7C9935A0");
    EXPECT_EQ(upper_hex(sk_seed).substr(56), "36737F2D");
    EXPECT_EQ(upper_hex(salt), "8626ED79D451140800E03B59B956F821");

    // One draw of 48 bytes is not the two draws of 32 and 16.
    CtrDrbg once(seed);
    std::uint8_t both[48];
    once.generate(both, sizeof both);
    EXPECT_EQ(upper_hex(std::span(both, 32)), upper_hex(sk_seed));
    EXPECT_NE(upper_hex(std::span(both + 32, 16)), upper_hex(salt));
}

// The first 16 bytes of the parts of count 0's key, as the description lists them.
struct Intermediate {
    const char* variant;
    const char *o, *p1, *p2, *p3, *s;
};
constexpr Intermediate kIntermediates[] = {
    {"OV-Ip", "CF8F221DFCDAF5950EDB38D506D85BEF", "0C379B7EBFA996623E466FE9DF78D936",
     "1305FF14C1526CB02DB9FA37807B41B6", "8AA4ACE9A616921AAE4CE55A990FC32F", "E2C613D582941B55D0EA2B3FE06D39B4"},
    {"OV-Is", "CF8F221DFCDAF5950EDB38D506D85BEF", "0C379B7EBFA996623E466FE9DF78D936",
     "02840693F80DA1593FD0DD51B3F0C8EA", "77BFBABF0C7B370577074EAA5D3C1FB5", "1D30BB0F27C45C0ED02A9DF5B1D634FD"},
};

TEST(UovKnownAnswers, IntermediateValuesOfCountZero) {
    CtrDrbg count(CountDraws(0).seed);
    SkSeed sk_seed;
    count.generate(sk_seed.data(), sk_seed.size());
    auto first16 = [](std::span<const std::uint8_t> b) { return upper_hex(b.first(16)); };
    for (const Intermediate& want : kIntermediates) {
        SCOPED_TRACE(want.variant);
        const KeyMaterial key = expand_secret_seed(*variant_named(want.variant), sk_seed);
        EXPECT_EQ(upper_hex(key.pk_seed), "1C0EE1111B08003F28E65E8B3BDEB037");
        EXPECT_EQ(first16(key.o), want.o);
        EXPECT_EQ(first16(key.p1), want.p1);
        EXPECT_EQ(first16(key.p2), want.p2);
        EXPECT_EQ(first16(key.p3), want.p3);
        EXPECT_EQ(first16(key.s), want.s);
    }
}

// Counts 19 and 71 of OV-Is-pkc-skc sign at the second vinegar, count 0 at the first.
TEST(UovKnownAnswers, RetryCountsTakeTwoTries) {
    const Variant& variant = *variant_named("OV-Is-pkc-skc");
    for (const auto& [count, want] : {std::pair{0, 1}, {19, 2}, {71, 2}}) {
        const CountDraws draws(count);
        CtrDrbg drbg(draws.seed);
        SkSeed sk_seed;
        drbg.generate(sk_seed.data(), sk_seed.size());
        Salt salt;
        drbg.generate(salt.data(), salt.size());
        int tries = 0;
        ASSERT_TRUE(SigningKey(variant, sk_seed).sign(draws.message, salt, &tries)) << "count " << count;
        EXPECT_EQ(tries, want) << "count " << count;
    }
}

}  // namespace
