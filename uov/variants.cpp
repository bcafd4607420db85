#include "uov/variants.hpp"

#include <cctype>

namespace mqkit::uov {

namespace {

using F = Format;

// §2 of the standard's description; the digests of §9.
constexpr Variant kVariants[] = {
    {"OV-Is", 16, 160, 64, F::classic, 2, "009a5a002c1e385055e596cb1d2a5100718770378255a15fa08884f6cb84e00d"},
    {"OV-Is-pkc", 16, 160, 64, F::pkc, 2, "5a8219aaed55759825e86b78991fcb25d09985aaa9ffbb0001b2e6e0c9c5a944"},
    {"OV-Is-pkc-skc", 16, 160, 64, F::pkc_skc, 2, "461679a78490f47c7b5b91024868828274946a798d55d52718166ab882155ed4"},
    {"OV-Ip", 256, 112, 44, F::classic, 2, "ed74d7a3e71c53d84589b76cabc5a5fc6e4b2eb0bc51bfc0f54464650c5b283b"},
    {"OV-Ip-pkc", 256, 112, 44, F::pkc, 2, "021c8789659665d3a79a8e8b3197f9c24937f94ffa43848795711fc8cf978fde"},
    {"OV-Ip-pkc-skc", 256, 112, 44, F::pkc_skc, 2, "001f17cb920ceeeb511df3150ae6182403fbeaa1d14af5422a57328097c0322a"},
    {"OV-III", 256, 184, 72, F::classic, 2, "57c1b74c269a6b21d4b97baa1767b001c731a504a8232e0d503de31418f94bc9"},
    {"OV-III-pkc", 256, 184, 72, F::pkc, 2, "b9932f994a77ebe6f320cea43b48d5cb880d154eba87b91a7fdb002be2e88cbb"},
    {"OV-III-pkc-skc", 256, 184, 72, F::pkc_skc, 2, "446d196796076acfba5a2b9e2d548ba57ae72bb557a938e1a46b5d29836facbd"},
    {"OV-V", 256, 244, 96, F::classic, 2, "3b7fd1ed22adead19ba529da4bf4857cbc68997f0564a79239f8b19416ed4a43"},
    {"OV-V-pkc", 256, 244, 96, F::pkc, 2, "06d872c57f77465336b216c11e87b3967c37b34d754e2ca0c1e99b19e04bd01e"},
    {"OV-V-pkc-skc", 256, 244, 96, F::pkc_skc, 2, "ece106a7308d9dd5b895ec2e3449e2298c6439edd85dfb8dfd438ee111a2c8f4"},
    {"OV-Ip-r3", 256, 119, 45, F::classic, 3, nullptr},
    {"OV-Ip-r3-pkc", 256, 119, 45, F::pkc, 3, nullptr},
    {"OV-Ip-r3-pkc-skc", 256, 119, 45, F::pkc_skc, 3, nullptr},
    {"OV-III-r3", 256, 193, 72, F::classic, 3, nullptr},
    {"OV-III-r3-pkc", 256, 193, 72, F::pkc, 3, nullptr},
    {"OV-III-r3-pkc-skc", 256, 193, 72, F::pkc_skc, 3, nullptr},
    {"OV-V-r3", 256, 259, 96, F::classic, 3, nullptr},
    {"OV-V-r3-pkc", 256, 259, 96, F::pkc, 3, nullptr},
    {"OV-V-r3-pkc-skc", 256, 259, 96, F::pkc_skc, 3, nullptr},
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char* format_word(Format f) {
    switch (f) {
        case Format::classic: return "classic";
        case Format::pkc: return "pkc";
        case Format::pkc_skc: return "pkc-skc";
    }
    return "classic";
}

std::string Variant::algorithm_name() const {
    return "OV(" + std::to_string(q) + "," + std::to_string(n) + "," + std::to_string(m) + ")-" + format_word(format);
}

std::string Variant::set_name() const {
    std::string_view full = name;
    if (format == Format::pkc) full.remove_suffix(4);
    if (format == Format::pkc_skc) full.remove_suffix(8);
    return std::string(full);
}

std::span<const Variant> variants() { return kVariants; }

const Variant* variant_named(std::string_view name) {
    for (const Variant& v : kVariants) {
        if (same_ignoring_case(name, v.name)) return &v;
        if (v.format == Format::classic && same_ignoring_case(name, std::string(v.name) + "-classic")) return &v;
    }
    return nullptr;
}

std::string variant_list() {
    std::string list;
    for (const Variant& v : kVariants) {
        if (!list.empty()) list += ", ";
        list += v.name;
    }
    return list;
}


}  // namespace mqkit::uov
