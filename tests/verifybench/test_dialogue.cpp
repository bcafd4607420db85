// The benchmark programs as a user meets them: exact console text up to the
// report's numbers, the report's shape, and the refusal of unusable input.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace {

using mqkit::testing::read_file;
using mqkit::testing::run_program;

const std::string kBench256 = VERIFYBENCH256_PATH;
const std::string kBench31 = VERIFYBENCH31_PATH;
const std::string kData = MQKIT_TEST_DATA;

// Used with regex_match, so it has to cover all of the remaining output: the report ends on its
// last digit, without a line end. Times may carry a fraction or an exponent, cycle counts are
// plain digits.
const std::regex kReport(
    "Time Elapsed in  Micro-Seconds for Signature Verification\n"
    "Average Time: [0-9.e+-]+\nMaximum Time: [0-9.e+-]+\nMinimum Time: [0-9.e+-]+"
    "\n\nNumber of Cpu Cycles used for Signature Verification\n"
    "Average Cpu Cycles: [0-9]+\nMaximum Cpu Cycles: [0-9]+\nMinimum Cpu Cycles: [0-9]+");

struct Scripted {
    const char* name;
    const std::string* program;
    const char* input;
    const char* transcript;  // golden file: everything before the report
};

class Transcript : public ::testing::TestWithParam<Scripted> {};

// Cuts standard output at the length of the golden text: the part before must be equal, the part
// after must have the report's shape.
TEST_P(Transcript, PromptsThenReport) {
    const Scripted& run = GetParam();
    const auto result = run_program(*run.program, run.input);
    // Checked first and fatally, so that a refused run shows the program's own message instead of
    // a text mismatch.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string expected = read_file(kData + "/" + run.transcript);
    // read_file returns an empty string for a file it cannot open, and an empty expectation would
    // equal the start of any output.
    ASSERT_FALSE(expected.empty());
    // Has to be fatal: if the output were shorter than the golden text, the substr for the report
    // would start beyond its end and throw.
    ASSERT_EQ(result.out.substr(0, expected.size()), expected);
    const std::string report = result.out.substr(expected.size());
    EXPECT_TRUE(std::regex_match(report, kReport)) << report;
}

// Answers come in the order scheme, form, sizes: "2 1 2 1 1" is Rainbow in the standard form with
// v1 = 2, o1 = 1, o2 = 1. Forms share a golden file because the prompts do not depend on the form;
// LRS has its own because generate_key writes an extra line end for keys with multipliers. The
// rows also show that spaces and line ends both separate answers, that a leading plus is accepted
// and that sizes of 0 run to the report.
INSTANTIATE_TEST_SUITE_P(
    Programs, Transcript,
    ::testing::Values(Scripted{"gf256_uov_standard", &kBench256, "1\n1\n2\n1\n", "verifybench256_uov.txt"},
                      Scripted{"gf256_uov_alternative", &kBench256, "1\n2\n3\n2\n", "verifybench256_uov.txt"},
                      Scripted{"gf256_uov_cyclic", &kBench256, "1\n3\n2\n2\n", "verifybench256_uov.txt"},
                      Scripted{"gf256_uov_lrs", &kBench256, "1\n4\n2\n1\n", "verifybench256_uov_lrs.txt"},
                      Scripted{"gf256_rainbow_standard", &kBench256, "2 1 2 1 1", "verifybench256_rainbow.txt"},
                      Scripted{"gf256_rainbow_cyclic", &kBench256, "2\n3\n1\n1\n1\n", "verifybench256_rainbow.txt"},
                      Scripted{"gf256_rainbow_lrs", &kBench256, "2\n4\n1\n1\n1\n", "verifybench256_rainbow_lrs.txt"},
                      Scripted{"gf256_empty_key", &kBench256, "1 2 0 0", "verifybench256_uov.txt"},
                      Scripted{"gf31_uov_standard", &kBench31, "1\n1\n2\n1\n", "verifybench31_uov.txt"},
                      Scripted{"gf31_uov_alternative", &kBench31, "1\n2\n2\n2\n", "verifybench31_uov.txt"},
                      Scripted{"gf31_uov_cyclic", &kBench31, "1\n3\n1\n1\n", "verifybench31_uov.txt"},
                      Scripted{"gf31_rainbow_cyclic", &kBench31, "2\n3\n1\n1\n1\n", "verifybench31_rainbow.txt"},
                      Scripted{"gf31_rainbow_alternative", &kBench31, "+2 2 3 0 2", "verifybench31_rainbow.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    const std::string* program;
    const char* input;
    const char* message;  // the whole of standard error
};

class BadInput : public ::testing::TestWithParam<Refusal> {};

// Standard output may hold the prompts up to the refused answer, so only the absence of the report
// is checked there, while standard error is compared whole. A program that hung would be stopped
// after 30 seconds with status 124 and fail the first check.
TEST_P(BadInput, ClearMessageAndFailureStatusWithoutReport) {
    const Refusal& r = GetParam();
    const auto result = run_program(*r.program, r.input, {}, {}, 30);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string(r.message));
    EXPECT_EQ(result.out.find("Time Elapsed"), std::string::npos);
}

// The size limits are met one at a time. 4294967296 can be read but exceeds an int; the 23-digit
// number cannot even be read into 64 bits. With n = 70000 the variable count fits an int, but a
// row of 70000 * 70003 / 2 = 2450105000 coefficients does not. Three sizes of 2147483647 each pass
// on their own, and only their sum, 6442450941, is refused.
INSTANTIATE_TEST_SUITE_P(
    Programs, BadInput,
    ::testing::Values(
        Refusal{"empty_input", &kBench256, "", "verifybench256: input ended before the scheme was entered\n"},
        Refusal{"scheme_outside_table", &kBench256, "3\n",
                "verifybench256: the scheme must be 1 (UOV) or 2 (Rainbow), not 3\n"},
        Refusal{"form_outside_table", &kBench256, "1\n5\n", "verifybench256: the form must be 1, 2, 3 or 4, not 5\n"},
        Refusal{"gf31_has_no_lrs_form", &kBench31, "2\n4\n", "verifybench31: the form must be 1, 2 or 3, not 4\n"},
        Refusal{"text_for_a_number", &kBench256, "1\n1\nabc\n", "verifybench256: v must be a whole number, not \"abc\"\n"},
        Refusal{"number_with_trailing_text", &kBench31, "1 1 3x", "verifybench31: v must be a whole number, not \"3x\"\n"},
        Refusal{"input_ends_midway", &kBench256, "2 3 4 5", "verifybench256: input ended before o2 was entered\n"},
        Refusal{"negative_size", &kBench256, "1 2 -1 3", "verifybench256: v must not be negative, got -1\n"},
        Refusal{"cyclic_without_vinegar", &kBench256, "1 3 0 4",
                "verifybench256: v must be at least 1 for cyclic keys, got 0\n"},
        Refusal{"lrs_without_oil", &kBench256, "1 4 3 0", "verifybench256: o must be at least 1 for LRS keys, got 0\n"},
        Refusal{"rainbow_cyclic_without_second_layer", &kBench31, "2 3 2 2 0",
                "verifybench31: o2 must be at least 1 for cyclic keys, got 0\n"},
        Refusal{"beyond_32_bits", &kBench256, "1 1 4294967296", "verifybench256: v is too large, got 4294967296\n"},
        Refusal{"beyond_64_bits", &kBench256, "1 1 99999999999999999999999",
                "verifybench256: v is out of range: 99999999999999999999999\n"},
        Refusal{"row_length_overflows", &kBench256, "1 1 70000 0",
                "verifybench256: n = 70000 variables is too large: a key row would need 2450105000 coefficients, "
                "more than 2147483647\n"},
        Refusal{"parameters_sum_overflows", &kBench31, "2 2 2147483647 2147483647 2147483647",
                "verifybench31: n = 6442450941 variables is too large\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The alternative form with v = o = 30000 has n = 60000 and needs 30000 * 60000 * 60000 ints of 4
// bytes, which is 432000000000000 bytes. Its row length, 60000 * 60003 / 2 = 1800090000, still
// fits an int, so the refusal comes from the budget and not from the earlier size checks.
TEST(BadInput, KeyLargerThanTheMemoryBudgetIsRefusedBeforeAllocating) {
    const auto result = run_program(kBench256, "1 2 30000 30000", {}, {}, 30);
    EXPECT_EQ(result.status, 1);
    // The budget depends on the machine running the test, so only the text around that figure is
    // compared. Searching backwards from position 0 can match at the very start only.
    EXPECT_EQ(result.err.rfind("verifybench256: a key of 432000000000000 bytes (392.9 TiB) does not fit in the memory "
                               "budget of ",
                               0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find(", half of the memory this program may use)\n"), std::string::npos) << result.err;
}

// The command line: help and version on standard output with status 0,
// anything else refused with status 2 before the dialogue starts.
struct CommandLine {
    const char* name;
    const std::string* program;
    std::vector<std::string> arguments;
    int status;
    std::string out;  // "@file" for a golden file
    std::string err;
};

class Arguments : public ::testing::TestWithParam<CommandLine> {};

TEST_P(Arguments, ExactTextAndStatus) {
    const CommandLine& c = GetParam();
    // The input is a complete set of valid answers: a program that ignored its arguments would run
    // the benchmark and fail on the text, not on missing input.
    const auto result = run_program(*c.program, "1 1 2 2", {}, c.arguments, 30);
    EXPECT_EQ(result.status, c.status);
    // A leading @ names a golden file below the data directory; other expectations are taken
    // literally.
    const std::string out = c.out.rfind('@', 0) == 0 ? read_file(kData + "/" + c.out.substr(1)) : c.out;
    // An unreadable golden file also reads as empty and must not pass for a program that prints
    // nothing. The literal "" of the refused command lines stays allowed.
    ASSERT_FALSE(c.out.rfind('@', 0) == 0 && out.empty()) << c.out;
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, c.err);
}

// Appended directly to the program's name, so the version line starts with, for example,
// "verifybench31, mqkit ".
const std::string kVersion = std::string(", mqkit ") + MQKIT_VERSION_TEXT + "\n";

// Of several unknown arguments the first is the one reported: {"1", "3"} names "1". The empty
// argument reaches the program as a word of its own because run_program quotes it as ''.
INSTANTIATE_TEST_SUITE_P(
    Programs, Arguments,
    ::testing::Values(
        CommandLine{"gf256_help", &kBench256, {"--help"}, 0, "@verifybench256_help.txt", ""},
        CommandLine{"gf256_short_help", &kBench256, {"-h"}, 0, "@verifybench256_help.txt", ""},
        CommandLine{"gf31_help", &kBench31, {"--help"}, 0, "@verifybench31_help.txt", ""},
        CommandLine{"gf256_version", &kBench256, {"--version"}, 0, "verifybench256" + kVersion, ""},
        CommandLine{"gf31_version", &kBench31, {"--version"}, 0, "verifybench31" + kVersion, ""},
        CommandLine{"gf256_unknown_option", &kBench256, {"--verbose"}, 2, "",
                    "verifybench256: unknown argument \"--verbose\"; verifybench256 takes no arguments (see "
                    "verifybench256 --help)\n"},
        CommandLine{"gf31_parameters_as_arguments", &kBench31, {"1", "3"}, 2, "",
                    "verifybench31: unknown argument \"1\"; verifybench31 takes no arguments (see verifybench31 "
                    "--help)\n"},
        CommandLine{"gf31_empty_argument", &kBench31, {""}, 2, "",
                    "verifybench31: unknown argument \"\"; verifybench31 takes no arguments (see verifybench31 "
                    "--help)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
