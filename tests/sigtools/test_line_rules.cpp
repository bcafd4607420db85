/*
 * Pins down how the text of a key file turns into integers, first for single lines and then for a
 * reader that walks a file in order. The reader tests write a small file under a temporary root; a
 * read uses up its line even when that was not the expected one. Notices go to a string stream and
 * counts to a LoadStatus, and the tests compare both.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "sigtools/line_rules.hpp"
#include "tests/sigtools/sig_test_support.hpp"

namespace {

using mqkit::sigtools::KeyFile;
using mqkit::sigtools::LoadStatus;
using mqkit::sigtools::line_value;
using mqkit::sigtools::list_values;

struct ValueCase { const char* line; int value; };

TEST(LineRules, ValueLinesFollowAtoi) {
    // A number past the int range stops at its nearest end: 99999999999 gives 2147483647. The
    // lowest int is written as a subtraction because 2147483648 does not fit in an int.
    const ValueCase cases[] = {
        {"12", 12},        {"12abc", 12},      {"", 0},          {"abc", 0},
        {"  7", 7},        {"\t-3", -3},       {"+5x", 5},       {"- 5", 0},
        {"o", 0},          {"o\r", 0},         {"3 4", 3},       {"007", 7},
        {"2147483647", 2147483647},            {"-2147483648", -2147483647 - 1},
        {"99999999999", 2147483647},           {"-99999999999", -2147483647 - 1},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(line_value(c.line), c.value) << "line \"" << c.line << "\"";
}

struct ListCase { const char* line; std::vector<int> values; };

TEST(LineRules, ListLinesSplitAtSpacesOnly) {
    // A piece between spaces is worth its leading number, so 3, tab, 7 is one piece and gives 3,
    // while x gives 0 instead of being skipped.
    const ListCase cases[] = {
        {"3   7    1", {3, 7, 1}},
        {"  3 7 1  ", {3, 7, 1}},
        {"3, 7, 1, ", {3, 7, 1}},
        {"3,7,1", {3}},
        {"3\t7 1", {3, 1}},
        {"", {}},
        {"   ", {}},
        {"x 5", {0, 5}},
        {"1 2 3\r", {1, 2, 3}},
    };
    for (const ListCase& c : cases) EXPECT_EQ(list_values(c.line), c.values) << "line \"" << c.line << "\"";
}

class KeyFileTest : public sigtest::TempRootTest {};

TEST_F(KeyFileTest, KeysMatchOnlyExactlyAndMissingKeysAreReadAsValues) {
    const std::string path = at("/f.txt");
    // The four reads use up the first four lines in turn; X is left unread.
    sigtest::write_file(path, "o \n4\nv\n2\nX\n");
    std::ostringstream out;
    LoadStatus status;
    KeyFile file(path, out, status);
    EXPECT_EQ(file.read_parameter("o", "no o\n"), 0);  // "o " is not the key; it is the value
    EXPECT_EQ(file.read_parameter("v", "no v\n"), 4);  // "4" stands where "v" should
    EXPECT_TRUE(file.read_key("v", "no key\n"));
    EXPECT_FALSE(file.read_key("MF", "no key\n"));  // "2": dropped
    EXPECT_EQ(out.str(), "no o\nno v\nno key\n");
    EXPECT_EQ(status.keys_missing, 3);
}

TEST_F(KeyFileTest, SurplusValuesAreDroppedAndAnEarlyEndIsToldOnce) {
    const std::string path = at("/f.txt");
    sigtest::write_file(path, "1 2 3 4\n5");
    std::ostringstream out;
    LoadStatus status;
    KeyFile file(path, out, status);
    int row[3] = {9, 9, 9};
    int guard = 77;  // must survive: nothing is stored past the row
    file.read_list(row, 2);
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 2);
    EXPECT_EQ(row[2], 9);
    EXPECT_EQ(guard, 77);
    int last[2] = {9, 9};
    file.read_list(last, 2);  // the last line has no newline: still a line
    EXPECT_EQ(last[0], 5);
    EXPECT_EQ(last[1], 9);
    // Reading past the end gives an empty line both times, but the end is told and counted once.
    EXPECT_EQ(file.read_line(), "");
    EXPECT_EQ(file.read_line(), "");
    EXPECT_EQ(out.str(), "Line 1 of " + path + " holds 4 values, more than the 2 of its row; the rest is dropped\n"
                         "File ended early: " + path + " has only 2 lines\n");
    EXPECT_EQ(status.surplus_lines, 1);
    EXPECT_EQ(status.ended_early, 1);
    EXPECT_FALSE(status.usable());
}

}  // namespace
