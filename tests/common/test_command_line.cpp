// The one CLI11 parse of the programs: what its refusals say, exactly.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/command_line.hpp"

namespace {

// Runs command lines through parse_command_line and compares the result, both streams and the
// stored value exactly. Refused lines sit in a table that one loop checks against a parser with a
// required --scheme and an optional --v; an accepted line has its own test.
struct Case {
    mqkit::Arguments args;
    const char* err;  // after "prog: ", before " (see prog --help)\n"
};

TEST(CommandLine, RefusalsSayWhatIsWrongInTheOrderGiven) {
    // An unknown option claims no value: in "--field 16" the 16 is left over and listed with it,
    // while "--bogus=3" carries its value along and is told by name alone.
    const Case cases[] = {
        {{"--scheme", "uov", "--scheme", "rainbow"}, "--scheme is given 2 times, but is taken once"},
        {{"--scheme", "uov", "--v", "1", "--v", "2", "--v", "3"}, "--v is given 3 times, but is taken once"},
        {{"--scheme", "uov", "--field", "16"}, "unknown option --field; arguments not expected: --field 16"},
        {{"--scheme", "uov", "--bogus"}, "unknown option --bogus"},
        {{"--scheme", "uov", "--bogus=3"}, "unknown option --bogus"},
        {{"--scheme", "uov", "extra1", "extra2"}, "arguments not expected: extra1 extra2"},
        {{"--scheme", "uov", "extra"}, "an argument not expected: extra"},
        // A required option missing where an unknown one was given: the unknown one.
        {{"--schem", "uov"}, "unknown option --schem; arguments not expected: --schem uov"},
        {{"--v", "1"}, "--scheme is required"},
    };
    for (const Case& c : cases) {
        CLI::App app("prog");
        std::string scheme, v;
        app.add_option("--scheme", scheme)->required();
        app.add_option("--v", v);
        std::ostringstream out, err;
        // The row's expected text is streamed so that a failure in this shared loop shows which
        // case it was.
        EXPECT_EQ(mqkit::parse_command_line(app, c.args, "prog", out, err), mqkit::kUsageError) << c.err;
        EXPECT_EQ(err.str(), std::string("prog: ") + c.err + " (see prog --help)\n");
        EXPECT_EQ(out.str(), "");
    }
}

TEST(CommandLine, AnAcceptedCommandLineGoesOn) {
    CLI::App app("prog");
    std::string scheme;
    app.add_option("--scheme", scheme)->required();
    std::ostringstream out, err;
    // An empty optional means there is no exit status to return, so the program carries on.
    EXPECT_EQ(mqkit::parse_command_line(app, {"--scheme", "uov"}, "prog", out, err), std::nullopt);
    EXPECT_EQ(scheme, "uov");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
