// The command-line number rule: every text outside [low, high] or not plain
// digits is refused with its reason, and nothing wraps.

#include <gtest/gtest.h>

#include <cstdint>

#include "common/numbers.hpp"

namespace {

// Runs option_number over a table of texts and bounds, comparing the exact refusal text and, for
// accepted texts, the number.
TEST(OptionNumber, ValuesAndRefusals) {
    constexpr std::uint64_t kMax = UINT64_MAX;
    // The rows sit on the edges of the rule. Leading zeros are accepted, so 007 gives 7.
    // 18446744073709551616 is 2^64 and would wrap to 0, a value inside the bounds, so only an
    // overflow check refuses it. The last text has 41 characters, and its message quotes the first
    // 40 followed by dots.
    const struct {
        const char* text;
        std::uint64_t low, high;
        std::uint64_t value;   // when accepted
        const char* problem;   // "" when accepted
    } cases[] = {
        {"0", 0, 10, 0, ""},
        {"10", 0, 10, 10, ""},
        {"007", 0, 10, 7, ""},
        {"18446744073709551615", 0, kMax, kMax, ""},
        {"11", 0, 10, 0, "--n: \"11\" is beyond 10"},
        {"7", 0, 5, 0, "--n: \"7\" is beyond 5"},
        {"0", 1, 10, 0, "--n: \"0\" is below 1"},
        {"18446744073709551616", 0, kMax, 0, "--n: \"18446744073709551616\" is beyond 18446744073709551615"},
        {"99999999999999999999", 0, kMax, 0, "--n: \"99999999999999999999\" is beyond 18446744073709551615"},
        {"-1", 0, kMax, 0, "--n: \"-1\" is not a whole number"},
        {"+1", 0, 10, 0, "--n: \"+1\" is not a whole number"},
        {" 1", 0, 10, 0, "--n: \" 1\" is not a whole number"},
        {"2junk", 0, 10, 0, "--n: \"2junk\" is not a whole number"},
        {"", 0, 10, 0, "--n: \"\" is not a whole number"},
        {"1111111111222222222233333333334444444444x", 0, 10, 0,
         "--n: \"1111111111222222222233333333334444444444...\" is not a whole number"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps an earlier refusal from showing up in an accepted
        // one.
        std::string problem;
        const auto value = mqkit::option_number("--n", c.text, c.low, c.high, problem);
        EXPECT_EQ(problem, c.problem) << c.text;
        // In refused rows the value column is a filler 0 and is not compared.
        if (*c.problem == '\0') {
            ASSERT_TRUE(value) << c.text;
            EXPECT_EQ(*value, c.value) << c.text;
        } else {
            EXPECT_FALSE(value) << c.text;
        }
    }
}

}  // namespace
