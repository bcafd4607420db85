/*
 * Checks how a private key file is loaded into global arrays, and what is said and left behind
 * when it cannot be used. A menu choice read from an input stream picks the file; the tests place
 * a crafted file at that path, run load_privatekey_from on string streams, and then look at the
 * notices, private_key_status and the globals. The globals outlast a load, so the checks must
 * follow the load they are about. The last test runs the whole program and checks its exit status
 * and both output streams.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sigtools/loadprivatekey.hpp"
#include "sigtools/programs.hpp"
#include "tests/sigtools/sig_test_support.hpp"

namespace {

const std::string kPrompt =
    "Press 1 for generating signature by using private key for cyclic UOV,2 for LRS UOV and 3 for UOV: ";

class PrivateKeyLoader : public sigtest::TempRootTest {
protected:
    // Places a crafted file as the UOV private key and loads it by choice 3.
    std::string load(const std::string& data_name) {
        // An empty name writes nothing, so the loader meets a missing file, provided no earlier
        // load of the same test left one there.
        if (!data_name.empty()) sigtest::write_file(at("/data/Private Key UOV.txt"), sigtest::data_file(data_name));
        std::istringstream in("3\n");
        std::ostringstream out;
        mqkit::keyfiles::NoticeWriter notices(out, err_);
        mqkit::sigtools::load_privatekey_from(in, notices);
        // Only the notices come back; what goes to err_ gathers there from load to load.
        return out.str();
    }
    std::string path() const { return at("/data/Private Key UOV.txt"); }
    std::ostringstream err_;
};

// The loaded rows are bare pointers, so count must not exceed the row's length.
std::vector<int> row(const int* values, int count) { return std::vector<int>(values, values + count); }

TEST_F(PrivateKeyLoader, ReadsEverySectionOfAWellFormedFile) {
    EXPECT_EQ(load("private_good.txt"), kPrompt);
    EXPECT_TRUE(mqkit::sigtools::private_key_status().usable());
    EXPECT_EQ(oilvariables, 1);
    EXPECT_EQ(vinegarvariables, 2);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(D, 5);
    // The expected values count up from 1 to 21 in section order, so a section read from the wrong
    // place shows up as shifted numbers.
    EXPECT_EQ(row(matrix_MF[0], 5), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(row(coeffc[0], 2), (std::vector<int>{6, 7}));
    EXPECT_EQ(row(coeffd[0], 1), (std::vector<int>{8}));
    EXPECT_EQ(row(coeffe, 1), (std::vector<int>{9}));
    EXPECT_EQ(row(coefft[0], 3), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(row(coefft[2], 3), (std::vector<int>{16, 17, 18}));
    EXPECT_EQ(row(coeffv, 3), (std::vector<int>{19, 20, 21}));
}

TEST_F(PrivateKeyLoader, InitializeSizesFromTheCounts) {
    initialize(2, 3);
    EXPECT_EQ(n, 5);
    // This 12 and the 5 above both fit v * (v + 1) / 2 + o * v: 6 + 6 here, 3 + 2 for o = 1 and v
    // = 2.
    EXPECT_EQ(D, 12);
    matrix_MF[1][11] = 1;  // last entry of the second row exists
    coefft[4][4] = 1;
}

struct MessageCase {
    const char* file;
    // A function and not a string, because some messages hold the path, which is known only while
    // the test runs.
    std::string (*expected)(const std::string& path);
};

// A count key missing alone costs one notice: its value line is read in its place and the later
// keys still line up. Once reading is a line out of step, each later key is reported too.
const MessageCase kMessageCases[] = {
    {"private_no_o_key.txt", [](const std::string&) { return std::string("Error Number of Oil Variables not present\n"); }},
    {"private_o_with_cr.txt",
     [](const std::string&) {
         return std::string(
             "Error Number of Oil Variables not present\nError Number of Vinegar Variables not present\n"
             "Matrix MF not present\nCoeffc not present\nCoeffd not present\nCoeffe not present\n"
             "Coefft not present\nCoeffv not present\n");
     }},
    {"private_missing_mf.txt",
     [](const std::string&) {
         return std::string(
             "Matrix MF not present\nCoeffc not present\nCoeffd not present\nCoeffe not present\n"
             "Coefft not present\nCoeffv not present\n");
     }},
    {"private_short.txt",
     [](const std::string& p) {
         return "File ended early: " + p + " has only 12 lines\nCoefft not present\nCoeffv not present\n";
     }},
    {"private_surplus.txt",
     [](const std::string& p) {
         return "Line 8 of " + p + " holds 3 values, more than the 2 of its row; the rest is dropped\n";
     }},
    {"private_negative.txt",
     [](const std::string&) { return std::string("Counts o = -1 and v = 2 cannot be used: no private key is loaded\n"); }},
    {"", [](const std::string&) { return std::string("Unable to open file"); }},
};

TEST_F(PrivateKeyLoader, EachCraftedFileGivesItsMessagesAndCascade) {
    for (const MessageCase& c : kMessageCases) {
        EXPECT_EQ(load(c.file), kPrompt + c.expected(path())) << "file " << c.file;
        // Even dropped surplus values make the key unusable, though the rest was read.
        EXPECT_FALSE(mqkit::sigtools::private_key_status().usable()) << "file " << c.file;
        // The last case needs the file to be absent.
        std::filesystem::remove(path());
    }
}

TEST_F(PrivateKeyLoader, CarriageReturnKeyReadsTheKeyLineAsTheCount) {
    // The key line itself is read as o, giving 0, and the line after it as v, giving 1. So n is 0
    // + 1, and D is 1 + 0.
    load("private_o_with_cr.txt");
    EXPECT_EQ(oilvariables, 0);
    EXPECT_EQ(vinegarvariables, 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(D, 1);
}

TEST_F(PrivateKeyLoader, SurplusIsDroppedAndNegativeCountsAllocateNothing) {
    load("private_surplus.txt");
    EXPECT_EQ(row(coeffc[0], 2), (std::vector<int>{6, 7}));
    EXPECT_EQ(row(coeffd[0], 1), (std::vector<int>{8}));  // the next array is untouched
    // Loading right after a file that filled the arrays shows that the earlier key is given up,
    // not kept.
    load("private_negative.txt");
    EXPECT_EQ(matrix_MF, nullptr);
    EXPECT_EQ(coeffv, nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(PrivateKeyLoader, MenuAsksAgainUntilAValidChoiceAndStopsAtEndOfInput) {
    sigtest::write_file(at("/data/Private Key LRS.txt"), sigtest::data_file("private_good.txt"));
    {
        // Three wrong lines each bring the notice and a new prompt, so the prompt appears four
        // times.
        std::istringstream in("4\n0\nabc\n2\n");
        std::ostringstream out;
        mqkit::keyfiles::NoticeWriter notices(out, err_);
        mqkit::sigtools::load_privatekey_from(in, notices);
        const std::string again = "\nPress valid value\n";
        EXPECT_EQ(out.str(), kPrompt + again + kPrompt + again + kPrompt + again + kPrompt);
        EXPECT_EQ(a, 2);
        EXPECT_TRUE(mqkit::sigtools::private_key_status().usable());
    }
    for (const char* input : {"", "7\n", "x y"}) {
        std::istringstream in(input);
        std::ostringstream out;
        mqkit::keyfiles::NoticeWriter notices(out, err_);
        mqkit::sigtools::load_privatekey_from(in, notices);
        // The number of prompts depends on the input, so only the end of the text is compared.
        EXPECT_TRUE(out.str().ends_with(kPrompt + "\nNo menu choice: standard input ended\n")) << out.str();
        EXPECT_TRUE(mqkit::sigtools::private_key_status().menu_ended);
    }
}

// The program: its exit status, and on standard error what is wrong and where.
TEST_F(PrivateKeyLoader, ProgramRefusesWhatItCannotUseAndSaysWhere) {
    using mqkit::sigtools::run_load_private_key;
    sigtest::write_file(path(), sigtest::data_file("private_good.txt"));
    sigtest::EntryResult loaded = sigtest::call(run_load_private_key, {}, "3\n");
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.out, kPrompt + "\nPrivate key 3 loaded: o = 1, v = 2, n = 3, D = 5\n");
    EXPECT_EQ(loaded.err, "");

    sigtest::write_file(path(), sigtest::data_file("private_out_of_range.txt"));
    sigtest::EntryResult range = sigtest::call(run_load_private_key, {}, "3\n");
    EXPECT_EQ(range.status, 2);
    EXPECT_EQ(range.out, kPrompt);
    // Index 4 counts from 0 and value 5 from 1; both mean the same entry. The leading line break
    // ends the line that the prompt left open.
    EXPECT_EQ(range.err, "\nload_private_key: matrix_MF[0][4] = 300 is outside 0 to 255 (" + path() +
                             ", line 6, value 5)\n");

    sigtest::write_file(path(), sigtest::data_file("private_o_with_cr.txt"));
    sigtest::EntryResult cr = sigtest::call(run_load_private_key, {}, "3\n");
    EXPECT_EQ(cr.status, 2);
    EXPECT_TRUE(cr.err.starts_with(path() + ", line 1: expected the key line \"o\", found \"o\\r\" (the line ends "
                                   "in a carriage return, as with Windows line ends; a key line must match exactly); "
                                   "o is read from this line: 0\n"))
        << cr.err;
    EXPECT_TRUE(cr.err.ends_with("\nload_private_key: no usable private key was loaded (see the messages on "
                                 "standard output and the details above)\n"))
        << cr.err;

    sigtest::EntryResult ended = sigtest::call(run_load_private_key, {}, "");
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.out, kPrompt + "\nNo menu choice: standard input ended\n");
    EXPECT_EQ(ended.err, "load_private_key: no usable private key was loaded (see the messages on standard output)\n");

    // The argument is refused before the menu, so no prompt is printed.
    sigtest::EntryResult argument = sigtest::call(run_load_private_key, {"3"});
    EXPECT_EQ(argument.status, 2);
    EXPECT_EQ(argument.out, "");
    EXPECT_EQ(argument.err, "load_private_key: unknown argument \"3\"; load_private_key takes no arguments (see "
                            "load_private_key --help)\n");
}

}  // namespace
