#pragma once
// Named parameter sets: the scheme sizes the programs know by name, each in
// one row (as a scheme's params.h keeps them). mqbench (--param NAME), the
// benchmark programs (--param NAME, and their default lists) and the signer's
// benchmarks read them here.
//
// Adding a set is one row of kParameterSets: a name no other row has (letters,
// digits, '-' and '_': it becomes part of benchmark names and filters), the
// order of its field, its sizes as Shape::uov(v, o) or Shape::rainbow(v1, o1,
// o2), the benchmark lists it belongs to (0: none, then only --param names
// it) and where the sizes come from. tests/mq/test_parameter_sets.cpp checks
// every row.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mq/shape.hpp"

namespace mqkit::mq {

// The benchmark lists a set belongs to (bits of ParameterSet::lists).
enum ParameterList : unsigned {
    kClassicSizes = 1,  // verifier_benchmarks' sizes in both fields, each form
    kSweepSizes = 2,    // verifier_benchmarks' sweep: plain keys from small to beyond the caches
    kSignerSizes = 4,   // sign_benchmarks' sizes
};

struct ParameterSet {
    const char* name;   // --param's word, and the benchmarks' name of the sizes
    int field;          // the order of the field the set is defined over
    Shape shape;        // UOV (v, o) or Rainbow (v1, o1, o2)
    unsigned lists;     // ParameterList bits
    const char* about;  // where the sizes come from
};

inline constexpr ParameterSet kParameterSets[] = {
    {"uov_56_28", 256, Shape::uov(56, 28), kClassicSizes | kSweepSizes | kSignerSizes,
     "the toolkit's small UOV size, n = 84, m = 28; plain key of 0.1 MiB"},
    {"uov_68_44", 256, Shape::uov(68, 44), kClassicSizes | kSignerSizes, "UOV, n = 112, m = 44"},
    {"rainbow_17_13_13", 256, Shape::rainbow(17, 13, 13), kClassicSizes, "the toolkit's small Rainbow size, n = 43"},
    {"rainbow_36_32_32", 256, Shape::rainbow(36, 32, 32), kClassicSizes | kSignerSizes,
     "Rainbow, n = 100, m = 64 (historical comparison only: Rainbow was broken in 2022)"},
    {"uov_140_70", 256, Shape::uov(140, 70), kSweepSizes, "plain key of 1.7 MiB"},
    {"uov_220_110", 256, Shape::uov(220, 110), kSweepSizes, "plain key of 6.9 MiB"},
    {"uov_320_160", 256, Shape::uov(320, 160), kSweepSizes, "plain key of 18.4 MiB"},
    // The standard UOV's sets (uov/variants.hpp gives each its key formats):
    // round 2's, and round 3's resized Ip, III and V (Is is unchanged).
    {"OV-Is", 16, Shape::uov(96, 64), 0, "the standard UOV, round 2 and 3, NIST level 1, n = 160, m = 64 over GF(16)"},
    {"OV-Ip", 256, Shape::uov(68, 44), 0, "the standard UOV, round 2, NIST level 1, n = 112, m = 44"},
    {"OV-III", 256, Shape::uov(112, 72), 0, "the standard UOV, round 2, NIST level 3, n = 184, m = 72"},
    {"OV-V", 256, Shape::uov(148, 96), 0, "the standard UOV, round 2, NIST level 5, n = 244, m = 96"},
    {"OV-Ip-r3", 256, Shape::uov(74, 45), 0, "the standard UOV, round 3, NIST level 1, n = 119, m = 45"},
    {"OV-III-r3", 256, Shape::uov(121, 72), 0, "the standard UOV, round 3, NIST level 3, n = 193, m = 72"},
    {"OV-V-r3", 256, Shape::uov(163, 96), 0, "the standard UOV, round 3, NIST level 5, n = 259, m = 96"},
};

constexpr std::span<const ParameterSet> parameter_sets() { return kParameterSets; }

// The set of that name, if there is one.
constexpr const ParameterSet* parameter_set_named(std::string_view name) {
    for (const ParameterSet& set : kParameterSets)
        if (name == set.name) return &set;
    return nullptr;
}

// The sets of a benchmark list, in table order.
inline std::vector<const ParameterSet*> parameter_sets_in(unsigned list) {
    std::vector<const ParameterSet*> sets;
    for (const ParameterSet& set : kParameterSets)
        if ((set.lists & list) != 0) sets.push_back(&set);
    return sets;
}

// "uov_56_28, uov_68_44, ...": every name, for messages.
inline std::string parameter_set_names() {
    std::string names;
    for (const ParameterSet& set : kParameterSets) names += (names.empty() ? "" : ", ") + std::string(set.name);
    return names;
}

}  // namespace mqkit::mq
