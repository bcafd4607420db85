// The variant table against the sizes the standard lists, and its names.

#include <gtest/gtest.h>

#include "uov/variants.hpp"

namespace {

using namespace mqkit::uov;

struct Sizes {
    const char* name;
    std::size_t public_key, secret_key, signature;
    std::size_t p1, p2, p3, o;
};

// §2's tables; round 3's from §11 where it gives them (the rest by its formulas).
constexpr Sizes kSizes[] = {
    {"OV-Is", 412160, 348704, 96, 148992, 196608, 66560, 3072},
    {"OV-Is-pkc", 66576, 348704, 96, 148992, 196608, 66560, 3072},
    {"OV-Is-pkc-skc", 66576, 32, 96, 148992, 196608, 66560, 3072},
    {"OV-Ip", 278432, 237896, 128, 103224, 131648, 43560, 2992},
    {"OV-Ip-pkc", 43576, 237896, 128, 103224, 131648, 43560, 2992},
    {"OV-Ip-pkc-skc", 43576, 32, 128, 103224, 131648, 43560, 2992},
    {"OV-III", 1225440, 1044320, 200, 455616, 580608, 189216, 8064},
    {"OV-III-pkc", 189232, 1044320, 200, 455616, 580608, 189216, 8064},
    {"OV-III-pkc-skc", 189232, 32, 200, 455616, 580608, 189216, 8064},
    {"OV-V", 2869440, 2436704, 260, 1058496, 1363968, 446976, 14208},
    {"OV-V-pkc", 446992, 2436704, 260, 1058496, 1363968, 446976, 14208},
    {"OV-V-pkc-skc", 446992, 32, 260, 1058496, 1363968, 446976, 14208},
};

TEST(UovVariants, SizesAreTheStandards) {
    for (const Sizes& s : kSizes) {
        SCOPED_TRACE(s.name);
        const Variant* v = variant_named(s.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->round, 2);
        EXPECT_EQ(v->public_key_bytes(), s.public_key);
        EXPECT_EQ(v->secret_key_bytes(), s.secret_key);
        EXPECT_EQ(v->signature_bytes(), s.signature);
        EXPECT_EQ(v->p1_bytes(), s.p1);
        EXPECT_EQ(v->p2_bytes(), s.p2);
        EXPECT_EQ(v->s_bytes(), s.p2);
        EXPECT_EQ(v->p3_bytes(), s.p3);
        EXPECT_EQ(v->o_bytes(), s.o);
        ASSERT_NE(v->kat_sha256, nullptr);
        EXPECT_EQ(std::string(v->kat_sha256).size(), 64u);
    }
}

TEST(UovVariants, RoundThreeSetsAreApart) {
    const Variant* ip = variant_named("OV-Ip-r3");
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->n, 119);
    EXPECT_EQ(ip->m, 45);
    EXPECT_EQ(ip->round, 3);
    EXPECT_EQ(ip->kat_sha256, nullptr);
    EXPECT_EQ(ip->public_key_bytes(), 321300u);
    EXPECT_EQ(ip->signature_bytes(), 135u);
    EXPECT_EQ(variant_named("OV-Ip-r3-pkc")->public_key_bytes(), 46591u);
    EXPECT_EQ(variant_named("ov-iii-r3")->n, 193);
    EXPECT_EQ(variant_named("ov-v-r3-pkc-skc")->n, 259);
    EXPECT_EQ(variant_named("OV-Ip")->n, 112);
    EXPECT_EQ(variant_named("OV-Is-r3"), nullptr);  // Is is unchanged: one name
}

TEST(UovVariants, NamesMatchWithoutCase) {
    EXPECT_EQ(variant_named("ov-Ip-pkc"), variant_named("OV-Ip-pkc"));
    EXPECT_EQ(variant_named("OV-IP-PKC-SKC")->format, Format::pkc_skc);
    EXPECT_EQ(variant_named("ov-v-classic"), variant_named("OV-V"));
    EXPECT_EQ(variant_named("OV-Ip-pkc-classic"), nullptr);
    EXPECT_EQ(variant_named("OV-Ip-"), nullptr);
    EXPECT_EQ(variant_named(""), nullptr);
    EXPECT_EQ(variant_named("uov-Ip"), nullptr);
    EXPECT_EQ(variant_named("OV-Ip-pkc")->algorithm_name(), "OV(256,112,44)-pkc");
    EXPECT_EQ(variant_named("OV-Is-pkc-skc")->algorithm_name(), "OV(16,160,64)-pkc-skc");
    EXPECT_EQ(variant_named("OV-V-r3-pkc")->set_name(), "OV-V-r3");
    for (const Variant& v : variants()) EXPECT_EQ(variant_named(v.name), &v);
}

}  // namespace
