/*
 * Keeps the fixed table of UOV variants and answers lookups on it. Each row takes its field and
 * sizes from the shared parameter set table while compiling, so the three formats of one set
 * cannot disagree about its numbers. The lookups walk the array in table order and hand out
 * pointers or a span into it. These stay valid for the whole run, and since the table is constant,
 * threads may read it without a lock.
 */
#include "uov/variants.hpp"

#include <cctype>

namespace mqkit::uov {

namespace {

using F = Format;

// A row: the variant's name, its set's name in the parameter set table, the
// format, the round and the published digest.
constexpr Variant row(const char* name, const char* set_name, Format format, int round, const char* digest) {
    // kVariants is constexpr, so a set name missing from the table makes this null dereference a
    // compile error rather than a crash at run time.
    const mq::ParameterSet* set = mq::parameter_set_named(set_name);
    return {name, set, set->field, set->shape.n, set->shape.m, format, round, digest};
}

// §2 of the standard's description; the digests of §9.
constexpr Variant kVariants[] = {
    row("OV-Is", "OV-Is", F::classic, 2, "009a5a002c1e385055e596cb1d2a5100718770378255a15fa08884f6cb84e00d"),
    row("OV-Is-pkc", "OV-Is", F::pkc, 2, "5a8219aaed55759825e86b78991fcb25d09985aaa9ffbb0001b2e6e0c9c5a944"),
    row("OV-Is-pkc-skc", "OV-Is", F::pkc_skc, 2, "461679a78490f47c7b5b91024868828274946a798d55d52718166ab882155ed4"),
    row("OV-Ip", "OV-Ip", F::classic, 2, "ed74d7a3e71c53d84589b76cabc5a5fc6e4b2eb0bc51bfc0f54464650c5b283b"),
    row("OV-Ip-pkc", "OV-Ip", F::pkc, 2, "021c8789659665d3a79a8e8b3197f9c24937f94ffa43848795711fc8cf978fde"),
    row("OV-Ip-pkc-skc", "OV-Ip", F::pkc_skc, 2, "001f17cb920ceeeb511df3150ae6182403fbeaa1d14af5422a57328097c0322a"),
    row("OV-III", "OV-III", F::classic, 2, "57c1b74c269a6b21d4b97baa1767b001c731a504a8232e0d503de31418f94bc9"),
    row("OV-III-pkc", "OV-III", F::pkc, 2, "b9932f994a77ebe6f320cea43b48d5cb880d154eba87b91a7fdb002be2e88cbb"),
    row("OV-III-pkc-skc", "OV-III", F::pkc_skc, 2, "446d196796076acfba5a2b9e2d548ba57ae72bb557a938e1a46b5d29836facbd"),
    row("OV-V", "OV-V", F::classic, 2, "3b7fd1ed22adead19ba529da4bf4857cbc68997f0564a79239f8b19416ed4a43"),
    row("OV-V-pkc", "OV-V", F::pkc, 2, "06d872c57f77465336b216c11e87b3967c37b34d754e2ca0c1e99b19e04bd01e"),
    row("OV-V-pkc-skc", "OV-V", F::pkc_skc, 2, "ece106a7308d9dd5b895ec2e3449e2298c6439edd85dfb8dfd438ee111a2c8f4"),
    row("OV-Ip-r3", "OV-Ip-r3", F::classic, 3, nullptr),
    row("OV-Ip-r3-pkc", "OV-Ip-r3", F::pkc, 3, nullptr),
    row("OV-Ip-r3-pkc-skc", "OV-Ip-r3", F::pkc_skc, 3, nullptr),
    row("OV-III-r3", "OV-III-r3", F::classic, 3, nullptr),
    row("OV-III-r3-pkc", "OV-III-r3", F::pkc, 3, nullptr),
    row("OV-III-r3-pkc-skc", "OV-III-r3", F::pkc_skc, 3, nullptr),
    row("OV-V-r3", "OV-V-r3", F::classic, 3, nullptr),
    row("OV-V-r3-pkc", "OV-V-r3", F::pkc, 3, nullptr),
    row("OV-V-r3-pkc-skc", "OV-V-r3", F::pkc_skc, 3, nullptr),
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // Equal lengths keep b[i] in range below and rule out prefixes: "OV-Is" does not match
    // "OV-Is-pkc".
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
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new format lacks its word.
    return "classic";
}

std::string Variant::algorithm_name() const {
    return "OV(" + std::to_string(q) + "," + std::to_string(n) + "," + std::to_string(m) + ")-" + format_word(format);
}

std::span<const Variant> variants() { return kVariants; }

const Variant* variant_named(std::string_view name) {
    for (const Variant& v : kVariants) {
        if (same_ignoring_case(name, v.name)) return &v;
        // Classic rows carry no suffix in the table, so "ov-is-classic" is compared with "OV-Is" +
        // "-classic" and finds the OV-Is row. "OV-Is-pkc-classic" finds nothing, and the caller
        // gets nullptr.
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
