/*
 * Checks how single lines of a key file are read, from the rules for one value up to a reader that
 * walks through a file. The first tests call the text functions directly. The later ones write a
 * file, read it through a LineReader in a fixed order of calls, and compare the stored values, the
 * counters in the status and the rendered notices. Each read continues where the one before
 * stopped, so the calls must follow the lines of the file. The last test covers the strict mode,
 * which reports through stopped_by instead of the notices.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "keyfiles/line_reader.hpp"
#include "keyfiles/text.hpp"
#include "tests/sigtools/sig_test_support.hpp"

namespace {

using mqkit::keyfiles::atoi_finds_digits;
using mqkit::keyfiles::LineReader;
using mqkit::keyfiles::Mode;
using mqkit::keyfiles::line_value;
using mqkit::keyfiles::list_values;
using mqkit::keyfiles::Notices;
using mqkit::keyfiles::NoticeWriter;
using mqkit::keyfiles::RowName;
using mqkit::keyfiles::whole_number;

// The expected results of three functions for one line: value for line_value, whole for
// whole_number, digits for atoi_finds_digits. They are kept apart because a value of 0 can be a
// real zero or a line without a number.
struct ValueCase { const char* line; int value; bool whole; bool digits; };

// line_value is atoi; a value line or piece is refused when atoi finds no
// digit (atoi_finds_digits); whole_number is digits alone.
TEST(LineRules, ValueLinesFollowAtoiAndOnlyDigitsAreWholeNumbers) {
    // A line can have digits for atoi without being whole: "12abc" and "  7" both give a value,
    // yet trailing text or a leading blank makes whole false. One sign directly before the digits
    // is accepted, as "+5" and "-0" show. Numbers too large for an int stop at its limits. The
    // smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    const ValueCase cases[] = {
        {"12", 12, true, true},           {"12abc", 12, false, true},      {"", 0, false, false},
        {"abc", 0, false, false},         {"  7", 7, false, true},         {"\t-3", -3, false, true},
        {"+5x", 5, false, true},          {"- 5", 0, false, false},        {"o", 0, false, false},
        {"o\r", 0, false, false},         {"3 4", 3, false, true},         {"007", 7, true, true},
        {"4\r", 4, false, true},          {"-0", 0, true, true},           {"+5", 5, true, true},
        {"-", 0, false, false},           {"x8", 0, false, false},         {"+-5", 0, false, false},
        {"\v\f\r\n 9", 9, false, true},   {"  ", 0, false, false},         {"3,", 3, false, true},
        {"2147483647", 2147483647, true, true},                            {"-2147483648", -2147483647 - 1, true, true},
        {"99999999999", 2147483647, true, true},                           {"-99999999999", -2147483647 - 1, true, true},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(line_value(c.line), c.value) << "line \"" << c.line << "\"";
        EXPECT_EQ(whole_number(c.line), c.whole) << "line \"" << c.line << "\"";
        EXPECT_EQ(atoi_finds_digits(c.line), c.digits) << "line \"" << c.line << "\"";
    }
}

struct ListCase { const char* line; std::vector<int> values; };

// A piece that is not split is read by atoi up to its first odd character: "3,7,1" is one piece
// and gives 3, and "3\t7 1" gives 3 and 1. A piece without digits still takes its place as 0, so
// "x 5" keeps the 5 in second position.
TEST(LineRules, ListLinesSplitAtSpacesOnly) {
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

TEST(LineRules, QuotedTextIsEscapedAndCutShort) {
    EXPECT_EQ(mqkit::keyfiles::quoted("o\r"), "\"o\\r\"");
    // The literal is broken after \x7f because a hex escape takes in all hex digits that follow,
    // and E is one. The length of 5 counts the bytes 0x7f, E, 0x01, the quote and the backslash.
    EXPECT_EQ(mqkit::keyfiles::quoted(std::string("\x7f" "E\x01\"\\", 5)), "\"\\x7fE\\x01\\\"\\\\\"");
    // 50 characters are cut to 40, and the dots mark the cut.
    EXPECT_EQ(mqkit::keyfiles::quoted(std::string(50, '9')), "\"" + std::string(40, '9') + "...\"");
}

class LineReaderTest : public sigtest::TempRootTest {};

TEST_F(LineReaderTest, KeysMatchOnlyExactlyAndMissingKeysAreReadAsValues) {
    const std::string path = at("/f.txt");
    // The two kinds of read treat a wrong line differently: read_parameter uses the line itself as
    // the value and consumes nothing more, while read_key drops it. That is why the five lines
    // last for five calls and the sixth runs past the end.
    sigtest::write_file(path, "o \n4\nv\r\n2\nX\n");
    Notices notices;
    LineReader file(path, notices);
    EXPECT_EQ(file.read_parameter("o", "no o\n"), 0);  // "o " is not the key; it is the value
    EXPECT_EQ(file.read_parameter("v", "no v\n"), 4);  // "4" stands where "v" should
    EXPECT_FALSE(file.read_key("v", "no key\n"));      // "v\r" is not "v"
    EXPECT_FALSE(file.read_key("MF", "no key\n"));     // "2": dropped
    EXPECT_TRUE(file.read_key("X", "no key\n"));
    EXPECT_FALSE(file.read_key("Y", "no key\n"));      // past the end
    std::ostringstream out, err;
    NoticeWriter writer(out, err);
    writer.write(notices);
    EXPECT_EQ(out.str(), "no o\nno v\nno key\nno key\nFile ended early: " + path + " has only 5 lines\nno key\n");
    EXPECT_EQ(err.str(), path + ", line 1: expected the key line \"o\", found \"o \"; o is read from this line: 0\n" +
                             path + ", line 2: expected the key line \"v\", found \"4\"; v is read from this line: 4\n" +
                             path + ", line 3: expected the key line \"v\", found \"v\\r\" (the line ends in a "
                                    "carriage return, as with Windows line ends; a key line must match exactly)\n" +
                             path + ", line 4: expected the key line \"MF\", found \"2\"\n" +
                             path + ", line 6: expected the key line \"Y\", but the file ended\n");
    // One for each call that did not find its key: o, v, v again, MF and Y. Running past the end
    // counts as a missing key as well as an early end.
    EXPECT_EQ(notices.status.keys_missing, 5);
    EXPECT_EQ(notices.status.ended_early, 1);
}

TEST_F(LineReaderTest, ListLinesTellSurplusShortNonNumbersAndTheFirstValueOutsideTheField) {
    const std::string path = at("/f.txt");
    sigtest::write_file(path, "1 2 3 4\n5\n7 x8 300 9y\n256 -1\n6 7\n8");
    Notices notices;
    LineReader file(path, notices);
    // Filled with 9 so that untouched places can be told from stored ones; the row holds 3 but
    // only 2 are asked for.
    int row[3] = {9, 9, 9};
    int guard = 77;  // must survive: nothing is stored past the row
    file.read_list(row, 2, RowName{"a", 0});
    EXPECT_EQ(std::vector<int>(row, row + 3), (std::vector<int>{1, 2, 9}));
    EXPECT_EQ(guard, 77);
    int two[2] = {9, 9};
    file.read_list(two, 2, RowName{"b"});
    // A short line stores what it has and leaves the rest of the row as it was: the second place
    // is still 9, not 0.
    EXPECT_EQ(std::vector<int>(two, two + 2), (std::vector<int>{5, 9}));
    int four[4] = {};
    // The two indices name the row and the reader adds the position, so the third value of this
    // line is reported as matrix_PK[1][2][2].
    file.read_list(four, 4, RowName{"matrix_PK", 1, 2});
    EXPECT_EQ(std::vector<int>(four, four + 4), (std::vector<int>{7, 0, 300, 9}));
    file.read_list(two, 2, RowName{"c"});
    file.read_list(two, 2, RowName{"d"});
    file.read_list(two, 2, RowName{"e"});  // the last line has no newline: still a line
    file.read_list(two, 2, RowName{"f"});  // past the end: told once
    file.read_list(two, 2, RowName{"g"});
    std::ostringstream out, err;
    NoticeWriter writer(out, err);
    writer.write(notices);
    EXPECT_EQ(out.str(), "Line 1 of " + path + " holds 4 values, more than the 2 of its row; the rest is dropped\n"
                         "File ended early: " + path + " has only 6 lines\n");
    EXPECT_EQ(err.str(), path + ", line 2: b has 1 value, fewer than the 2 of its row\n" +
                             path + ", line 3, value 2: \"x8\" is not a whole number (matrix_PK[1][2][1])\n" +
                             path + ", line 6: e has 1 value, fewer than the 2 of its row\n");
    EXPECT_EQ(notices.status.first_outside_field, "matrix_PK[1][2][2] = 300 is outside 0 to 255 (" + path +
                                                      ", line 3, value 3)");
    EXPECT_EQ(notices.status.surplus_lines, 1);
    // The rows b and e. The reads of f and g find no line at all, which counts as one early end
    // and not as short lines.
    EXPECT_EQ(notices.status.short_lines, 2);
    EXPECT_EQ(notices.status.values_not_numbers, 1);  // "x8"; "9y" reads 9, as atoi reads it
    EXPECT_EQ(notices.status.ended_early, 1);
    EXPECT_FALSE(notices.status.usable());
}

TEST_F(LineReaderTest, DetailsStopAfterTwentyAndStartOnANewLineAfterAnOpenOne) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "x\n";
    const std::string path = at("/f.txt");
    sigtest::write_file(path, text);
    Notices notices;
    LineReader file(path, notices);
    int value = 0;
    for (int i = 0; i < 25; ++i) file.read_list(&value, 1, RowName{"r", i});
    EXPECT_EQ(notices.status.values_not_numbers, 25);
    std::ostringstream out, err;
    NoticeWriter writer(out, err);
    // Leaves the line on standard output open, since this text has no newline; the first detail
    // must then begin with one.
    writer.text("Unable to open file");
    writer.write(notices);
    const std::string shown = err.str();
    EXPECT_TRUE(shown.starts_with("\n" + path + ", line 1, value 1: \"x\" is not a whole number (r[0][0])\n")) << shown;
    EXPECT_TRUE(shown.ends_with(path + ", line 20, value 1: \"x\" is not a whole number (r[19][0])\n"
                                       "(5 more problems of this file are not shown)\n")) << shown;
}

TEST_F(LineReaderTest, AFileThatCannotBeOpenedSaysWhy) {
    Notices notices;
    LineReader file(at("/no/such.txt"), notices);
    ASSERT_FALSE(file.is_open());
    // The reader only knows that the file did not open; the caller supplies the text, and this
    // call adds the one notice with the reason.
    file.report_not_opened("Unable to open file");
    ASSERT_EQ(notices.list.size(), 1u);
    EXPECT_EQ(notices.list[0].text, "Unable to open file");
    EXPECT_EQ(notices.list[0].detail, at("/no/such.txt") + " cannot be opened: no such file or directory");
    EXPECT_EQ(notices.status.files_missing, 1);
}

// The strict mode: the first problem stops the reading, with its line; a value
// is digits alone (at most 6) in 0 to 255, a list line holds exactly its row,
// nothing lands past the row, and the notices stay empty.
struct StrictCase {
    const char* what;
    const char* text;  // read as: key "k", parameter "p", a list of 3
    // The expected stopped_by text; empty means that the whole file was read.
    const char* stopped_by;
};

TEST_F(LineReaderTest, StrictReadingStopsAtTheFirstProblem) {
    // In "key missing" the 999 further down goes unmentioned, because only the first problem is
    // kept. Digits are counted, not the size of the number: "007" passes and "0000001" does not,
    // though it is 1. A piece too long to be a value is quoted by its first 12 characters only.
    const StrictCase cases[] = {
        {"whole", "k\np\n7\n1 2 3\n", ""},
        {"spaces", "k\np\n007\n  1   2 3  \n", ""},
        {"key missing", "x\np\n7\n1 2 999\n", "line 1: the key line \"k\" is missing"},
        {"key with a carriage return", "k\r\np\n7\n1 2 3\n", "line 1: the key line \"k\" is missing"},
        {"key past the end", "", "line 1: the key line \"k\" is missing"},
        {"two values for one", "k\np\n7 8\n1 2 3\n", "line 3: expected 1 values, found 2"},
        {"value outside the field", "k\np\n7\n1 2 256\n", "line 4: 256 is outside 0 to 255"},
        {"sign", "k\np\n7\n1 -2 3\n", "line 4: \"-2\" is not a whole number"},
        {"seven digits", "k\np\n7\n1 0000001 3\n", "line 4: \"0000001\" is not a whole number"},
        {"long piece cut", "k\np\n7\nabcdefghijklmnop\n", "line 4: \"abcdefghijkl\" is not a whole number"},
        {"carriage return", "k\np\n7\n1 2 3\r\n", "line 4: \"3\r\" is not a whole number"},
        {"surplus", "k\np\n7\n1 2 3 4 5\n", "line 4: expected 3 values, found 5"},
        {"short", "k\np\n7\n1 2\n", "line 4: expected 3 values, found 2"},
        {"list past the end", "k\np\n7\n", "line 4: the file ends early"},
    };
    for (const StrictCase& c : cases) {
        const std::string path = at("/strict.txt");
        sigtest::write_file(path, c.text);
        Notices notices;
        LineReader file(path, notices, Mode::strict);
        // The two 77 values stand behind the row of three; the surplus line with five values would
        // overwrite them if the reader stored before it counted.
        int row[5] = {-1, -1, -1, 77, 77};
        const bool key = file.read_key("k");
        const int p = file.read_parameter("p");
        // All three reads are made even when the first has failed, which shows that a stopped
        // reader does not replace its first message.
        file.read_list(row, 3, RowName{"r"});
        EXPECT_EQ(file.stopped_by(), c.stopped_by) << c.what;
        // read_key must return false exactly in the cases whose message names the key line; a
        // fault further down leaves it true.
        EXPECT_EQ(key, std::string(c.stopped_by).find("key line") == std::string::npos) << c.what;
        EXPECT_EQ(row[3], 77) << c.what;
        EXPECT_EQ(row[4], 77) << c.what;
        if (std::string(c.stopped_by).empty()) {
            EXPECT_EQ(p, 7) << c.what;
            EXPECT_EQ(std::vector<int>(row, row + 3), (std::vector<int>{1, 2, 3})) << c.what;
        }
        EXPECT_TRUE(notices.list.empty()) << c.what;
        // The status stays usable even after a stop, so a caller in strict mode has to ask
        // stopped_by and cannot rely on the notices.
        EXPECT_TRUE(notices.status.usable()) << c.what;
    }
}

}  // namespace
