// Every row of the parameter set table: a name of its own that a benchmark
// filter and a command line take as it is, a field the toolkit has or is
// given, sizes a key can have; and the lists the benchmarks read.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mq/parameter_sets.hpp"

namespace {

using namespace mqkit::mq;

TEST(ParameterSets, EveryRowIsWellFormed) {
    std::set<std::string> names;
    for (const ParameterSet& set : parameter_sets()) {
        const std::string name = set.name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
                  std::string::npos)
            << name;
        EXPECT_TRUE(set.field == 256 || set.field == 31 || set.field == 16) << name;
        const Shape& p = set.shape;
        EXPECT_GE(p.v, 1) << name;
        EXPECT_GE(p.m, 1) << name;
        EXPECT_EQ(p.n, p.v + p.m) << name;
        if (p.is_rainbow()) {
            EXPECT_GE(p.o1, 1) << name;
            EXPECT_GE(p.o2, 1) << name;
            EXPECT_EQ(p.m, p.o1 + p.o2) << name;
        }
        EXPECT_EQ(p.D, Shape::row_length(p.n)) << name;
        EXPECT_EQ(parameter_set_named(name), &set) << name;
    }
    EXPECT_EQ(parameter_set_named("uov_56_29"), nullptr);
    EXPECT_EQ(parameter_set_named(""), nullptr);
}

// The benchmarks' lists, in the order their names have always come.
TEST(ParameterSets, TheBenchmarksListsByName) {
    const auto names = [](unsigned list) {
        std::vector<std::string> out;
        for (const ParameterSet* set : parameter_sets_in(list)) out.push_back(set->name);
        return out;
    };
    EXPECT_EQ(names(kClassicSizes),
              (std::vector<std::string>{"uov_56_28", "uov_68_44", "rainbow_17_13_13", "rainbow_36_32_32"}));
    EXPECT_EQ(names(kSweepSizes), (std::vector<std::string>{"uov_56_28", "uov_140_70", "uov_220_110", "uov_320_160"}));
    EXPECT_EQ(names(kSignerSizes), (std::vector<std::string>{"uov_56_28", "uov_68_44", "rainbow_36_32_32"}));
    const Shape& p = parameter_set_named("rainbow_36_32_32")->shape;
    EXPECT_TRUE(p.is_rainbow());
    EXPECT_EQ(p.v, 36);
    EXPECT_EQ(p.o1, 32);
    EXPECT_EQ(p.o2, 32);
}

}  // namespace
