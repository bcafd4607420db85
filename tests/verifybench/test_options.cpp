// The GF(256) module's entry called in process with the options that tests and
// fuzzing use: the number of measured verifications and a fixed memory budget.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "verifybench/Verification.hpp"

namespace {

using mqkit::MemoryBudget;
using mqkit::verifybench::Options;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(const std::string& input, const Options& options) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = mqkit::verifybench::run<256>({}, in, out, err, options);
    return {status, out.str(), err.str()};
}

// Three measured verifications under a fixed budget.
Options small(std::uint64_t budget) {
    Options options;
    options.verifications = 3;
    options.memory = MemoryBudget::limit(budget);
    return options;
}

struct Case {
    const char* name;
    const char* input;
    std::uint64_t budget;
    const char* err;  // the whole of standard error ("" for a run)
};

class Budget : public ::testing::TestWithParam<Case> {};

TEST_P(Budget, RefusedBeforeAnyKeyOrRun) {
    const Case& c = GetParam();
    const Outcome r = run(c.input, small(c.budget));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, *c.err == '\0' ? 0 : 1);
    EXPECT_EQ(r.out.find("Time Elapsed") != std::string::npos, *c.err == '\0') << r.out;
}

// UOV (v, o) = (20, 12): n = 32, D = 560; a matrix key is 12 * 32 * 32 * 4 =
// 49152 bytes, a row key 12 * 560 * 4 = 26880. The working memory of the
// row form is D + m + n ints, that of the matrix form n + m + n.
INSTANTIATE_TEST_SUITE_P(
    Options, Budget,
    ::testing::Values(
        Case{"matrix_key_fits", "1 2 20 12", 49152, ""},
        Case{"matrix_key_one_byte_over", "1 2 20 12", 49151,
             "verifybench256: a key of 49152 bytes (48.0 KiB) does not fit in the memory budget of 49151 bytes "
             "(48.0 KiB)\n"},
        Case{"lrs_key_counts_its_multipliers", "1 4 20 12", 49152,
             "verifybench256: a key of 49200 bytes (48.0 KiB) does not fit in the memory budget of 49152 bytes "
             "(48.0 KiB)\n"},
        Case{"row_key_fits", "1 1 20 12", 26880, ""},
        Case{"row_form_without_polynomials", "1 1 32 0", 2000,
             "verifybench256: the working memory of one verification of 2368 bytes (2.3 KiB) does not fit in the "
             "memory budget of 2000 bytes (2.0 KiB)\n"},
        Case{"matrix_form_without_polynomials", "2 2 40 0 0", 300,
             "verifybench256: the working memory of one verification of 320 bytes (320 bytes) does not fit in the "
             "memory budget of 300 bytes (300 bytes)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Progress lines on standard error at every verification but the last (the
// times set to 0): the first after a line break where the prompts' line is
// open; standard output as without them.
TEST(Progress, LinesTellTheVerificationsDoneAndLeaveStandardOutputAsItIs) {
    const Outcome quiet = run("1 3 20 12", small(1 << 20));
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const auto digits_dropped = [](std::string text) {
        std::erase_if(text, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        return text;
    };
    for (const bool break_line : {false, true}) {
        Options options = small(1 << 20);
        options.progress = mqkit::verifybench::Progress{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                                        break_line};
        const Outcome told = run("1 3 20 12", options);
        ASSERT_EQ(told.status, 0);
        EXPECT_TRUE(std::regex_match(told.err, std::regex(std::string(break_line ? "\n" : "") +
                                                          "verifybench256: 1 of 3 verifications, about [0-9]+ s to go\n"
                                                          "verifybench256: 2 of 3 verifications, about [0-9]+ s to go\n")))
            << told.err;
        EXPECT_EQ(digits_dropped(told.out), digits_dropped(quiet.out));
    }
    // Not before the first time has passed.
    Options later = small(1 << 20);
    later.progress = mqkit::verifybench::Progress{};
    EXPECT_EQ(run("1 3 20 12", later).err, "");
}

// The programs write progress only where standard error is a terminal: never
// into a stream of their caller's.
TEST(Progress, TheProgramsWriteItOnlyToATerminal) {
    std::istringstream in;
    std::ostringstream err;
    EXPECT_FALSE(mqkit::verifybench::program_options(in, err).progress.has_value());
    EXPECT_EQ(mqkit::verifybench::program_options(std::cin, std::cerr).progress.has_value(),
              mqkit::is_terminal(std::cerr));
}

}  // namespace
