// The published known-answer vectors: count 0 of each variant held here, the
// DRBG's draws and the intermediate values the standard's description lists.

#include <gtest/gtest.h>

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
};

constexpr Vector kVectors[] = {
    {"Ip.rsp", "OV-Ip"},
    {"Ip-pkc.rsp", "OV-Ip-pkc"},
    {"Ip-pkc-skc.rsp", "OV-Ip-pkc-skc"},
    {"III-pkc-skc.rsp", "OV-III-pkc-skc"},
    {"V-pkc-skc.rsp", "OV-V-pkc-skc"},
};

TEST(UovKnownAnswers, CountZeroOfEachVariant) {
    for (const Vector& vec : kVectors) {
        SCOPED_TRACE(vec.variant);
        const std::string want = read_data(vec.file);
        ASSERT_FALSE(want.empty()) << vec.file;
        const std::string got = rsp_of(*variant_named(vec.variant), {0});
        EXPECT_EQ(first_difference(want, got), "");
        EXPECT_TRUE(want == got);
    }
}

// The same signature whichever constant-time kernel set signs.
TEST(UovKnownAnswers, EveryKernelSetSignsTheSame) {
    const std::string want = read_data("Ip-pkc-skc.rsp");
    const std::string before = mqkit::sign::ct::kernels_name();
    for (const auto& backend : mqkit::sign::ct::backends()) {
        if (!mqkit::sign::ct::use(backend.name)) continue;
        SCOPED_TRACE(backend.name);
        EXPECT_EQ(first_difference(want, rsp_of(*variant_named("OV-Ip-pkc-skc"), {0})), "");
    }
    mqkit::sign::ct::use(before);
}

// The master generator's first draws: count 0's seed and message.
struct CountZero {
    CtrDrbg::Entropy seed;
    std::vector<std::uint8_t> message = std::vector<std::uint8_t>(33);
    CountZero() {
        CtrDrbg::Entropy entropy;
        for (int i = 0; i < 48; ++i) entropy[i] = static_cast<std::uint8_t>(i);
        CtrDrbg master(entropy);
        master.generate(seed.data(), seed.size());
        master.generate(message.data(), message.size());
    }
};

TEST(UovKnownAnswers, DrbgDrawsOfCountZero) {
    const CountZero zero;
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

TEST(UovKnownAnswers, IntermediateValuesOfIpCountZero) {
    CtrDrbg count(CountZero().seed);
    SkSeed sk_seed;
    count.generate(sk_seed.data(), sk_seed.size());
    const KeyMaterial key = expand_secret_seed(*variant_named("OV-Ip"), sk_seed);
    auto first16 = [](std::span<const std::uint8_t> b) { return upper_hex(b.first(16)); };
    EXPECT_EQ(upper_hex(key.pk_seed), "1C0EE1111B08003F28E65E8B3BDEB037");
    EXPECT_EQ(first16(key.o), "CF8F221DFCDAF5950EDB38D506D85BEF");
    EXPECT_EQ(first16(key.p1), "0C379B7EBFA996623E466FE9DF78D936");
    EXPECT_EQ(first16(key.p2), "1305FF14C1526CB02DB9FA37807B41B6");
    EXPECT_EQ(first16(key.p3), "8AA4ACE9A616921AAE4CE55A990FC32F");
    EXPECT_EQ(first16(key.s), "E2C613D582941B55D0EA2B3FE06D39B4");
}

}  // namespace
