// The dialogue of quadcipher, its reports and result files, its arguments, in
// process (run_quadcipher) and as the built program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quad/decryption.hpp"
#include "quad/encryption.hpp"
#include "quad/main.hpp"
#include "common/memory_budget.hpp"
#include "common/program.hpp"
#include "quad/parameters.hpp"
#include "tests/quad/quad_reference.hpp"
#include "tests/support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using mqkit::testing::read_file;

// The transcript is kept in separate pieces so that a test can write the expected output as a sum:
// a refused n adds one more kAskN, a 'c' at the choice adds both questions and the choice again.
// They are compared byte for byte, so leading line breaks and trailing blanks count.
const std::string kBanner = "\n**********Implementation of QUAD stream cipher using random polynomials***********\n";
const std::string kAskN = "\nPlease enter the value of n (e.g 2 for small tests) ";
const std::string kAskL = "\nPlease enter the value of L (e.g 10 for small tests) ";
const std::string kAskChoice =
    "\nIf you want change input press 'c',If you want to exit press 'e',\nelse press any alphabet to continue  ";

// The paths are spelled out here and not taken from the program, so a changed layout below the
// root makes the tests fail.
std::string encryption_path(const std::string& root) { return root + "/quad/quad_output/quad_GF2/encryption.txt"; }
std::string decryption_path(const std::string& root) { return root + "/quad/quad_output/quad_GF2/decryption.txt"; }

// The two announcements stay separate because a run can end between them: when only the decryption
// file fails, the first is expected and the second is not.
std::string encryption_announcement(const std::string& root) {
    return "\n\nKey,Message,Keystream vector and ciphertext are written in \n" + encryption_path(root) + "\n";
}
std::string decryption_announcement(const std::string& root) {
    return "\nDecrypted message is written in " + decryption_path(root) + "\n";
}

// The text of one run after the dialogue, with "Time: T" and "Cpu Cycles: C"
// in place of the measured numbers.
std::string run_text(long long bits, const std::string& root, bool with_files = true) {
    // `bits` is the message length n*L, so answers of n = 2 and L = 10 need 20 here.
    std::string text = "\nInitialising Public maps,Key,Initialisation vector and choosing random message of " +
                       std::to_string(bits) + " bits....Initialisation completed\n";
    text += "\nEncrypting ....Message encrypted\n"
            "Time Elapsed in  Milli-Seconds for Keystream generation using GF2\n"
            "Time: T"
            "\n\nNumber of Cpu Cycles used for Keystream generation using GF2\n"
            "Cpu Cycles: C"
            "\n\nTime Elapsed in  Milli-Seconds for Ciphertext generation using message and keystream\n"
            "Time: T"
            "\n\nNumber of Cpu Cycles used for Ciphertext generation using message and keystream\n"
            "Cpu Cycles: C";
    // The keystream is reported in both halves, once for encrypting and once for decrypting; the
    // second pair of figures is headed Ciphertext in the first half and Message in this one.
    text += "\n\n\nDecrypting ....Message decrypted\n"
            "Time Elapsed in  Milli-Seconds for Keystream generation using GF2\n"
            "Time: T"
            "\n\nNumber of Cpu Cycles used for Keystream generation using GF2\n"
            "Cpu Cycles: C"
            "\n\nTime Elapsed in  Milli-Seconds for Message generation using keystream and ciphertext\n"
            "Time: T"
            "\n\nNumber of Cpu Cycles used for Message generation using keystream and ciphertext\n"
            "Cpu Cycles: C";
    // `with_files` is false for runs whose encryption file fails: both halves are still reported,
    // as the files are written after them, but neither announcement follows.
    if (with_files) text += encryption_announcement(root) + decryption_announcement(root);
    return text;
}

// Replaces the measured numbers. A time is a double in the stream's default
// notation, a cycle count an unsigned decimal.
std::string without_numbers(const std::string& text) {
    // The exponent belongs to the pattern because default notation writes small times like
    // 4.2e-05; without it "e-05" would remain after the T and the comparison would fail. The colon
    // keeps headings such as "Time Elapsed in" untouched.
    static const std::regex time("Time: -?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?");
    static const std::regex cycles("Cpu Cycles: [0-9]+");
    return std::regex_replace(std::regex_replace(text, time, "Time: T"), cycles, "Cpu Cycles: C");
}

// Builds the text from the program's global vectors, so it describes the latest run made in this
// process. Call it after run() and before TearDown() releases the vectors; a run of the built
// program leaves these globals as they were.
std::string expected_encryption_file() {
    using quadtest::bits_of;
    using quadtest::plain_bit_block;
    return "\t\t\t********Implementation of Encryption of Quad Stream Cipher using GF2 ********\n\n"
           "Key\n(" + plain_bit_block(bits_of(vec_key)) + ")\n\n"
           "Message\n(" + plain_bit_block(bits_of(vec_message)) + ")\n\n"
           "Keystream vector\n(" + plain_bit_block(bits_of(vec_keystream)) + ")\n\n"
           "Ciphertext is\n(" + plain_bit_block(bits_of(vec_ciphertext)) + ")\n\n";
}

// Uses vec_message_decrypted and not vec_message, so it shows that the file holds what decryption
// produced. Whether that equals the message is a separate check.
std::string expected_decryption_file() {
    return "\t\t\t********Implementation of Decryption of Quad Stream Cipher using GF2 ********\n\n"
           "Message after decryption\n(" + quadtest::plain_bit_block(quadtest::bits_of(vec_message_decrypted)) +
           ")\n\n";
}

// The blocks of a result file, in order, with blanks and line breaks removed.
std::vector<std::string> blocks_of(const std::string& file) {
    std::vector<std::string> blocks;
    std::size_t at = 0;
    // Relies on the headings having no brackets of their own. An encryption file gives key,
    // message, keystream and ciphertext at indexes 0 to 3. An unclosed bracket takes the rest of
    // the text as its block, and the search then ends because `at` is npos.
    while ((at = file.find('(', at)) != std::string::npos) {
        const std::size_t end = file.find(')', at);
        std::string bits;
        // Keeping only digits drops the blanks between groups and the " \n " between lines, so
        // that index i in a block is bit i of the vector.
        for (char c : file.substr(at + 1, end - at - 1))
            if (c == '0' || c == '1') bits += c;
        blocks.push_back(bits);
        at = end;
    }
    return blocks;
}

// Gives each test a temporary root, exported as MQKIT_ROOT, and two ways to hold the dialogue.
// Both overwrite out_ and err_, so these must be checked before the next run. Only run() fills
// this process's global vectors; after run_program() the result files are all there is to look at.
class QuadDialogue : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = mqkit::testing::make_temp_dir();
        ::setenv("MQKIT_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        // The streams and vectors are globals that outlive a test. They are closed and released
        // here, before the directory with their files goes, so that no test sees the data of an
        // earlier one; the checks for a null vec_key depend on that.
        myfile_en.close();
        myfile_de.close();
        mqkit::quad::release_encryption_data();
        mqkit::quad::release_decryption_data();
        ::unsetenv("MQKIT_ROOT");
        fs::remove_all(root_);
    }

    // Runs the dialogue in this process.
    int run(const std::string& input) {
        // The end of `input` is the end of the dialogue's input, so a test can cut the dialogue
        // off at a chosen question by passing a shorter string.
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = mqkit::quad::run_quadcipher({}, in, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    // Runs the built program.
    int run_program(const std::string& input, const std::string& root, const std::vector<std::string>& args = {}) {
        // The root is passed explicitly, so a test can give the program another root than root_.
        // QUADCIPHER_PATH has to be defined at compile time as the path of the built program.
        const mqkit::testing::ProgramResult result =
            mqkit::testing::run_program(QUADCIPHER_PATH, input, {"MQKIT_ROOT=" + root}, args);
        out_ = result.out;
        err_ = result.err;
        return result.status;
    }

    // Shows that a run created neither directories nor files. Tests that put entries of their own
    // into root_ cannot use it and check single paths instead.
    bool root_is_empty() const { return fs::is_empty(root_); }

    std::string root_;
    std::string out_;
    std::string err_;
};

TEST_F(QuadDialogue, ExactTranscriptOfTheProgram) {
    ASSERT_EQ(run_program("2\n10\nx\n", root_), 0);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(20, root_));
    EXPECT_EQ(err_, "");
    // The run took place in another process, so its vectors are out of reach. The files are
    // therefore checked by their shape and by the relations between their blocks, not against
    // expected_encryption_file().
    const std::string encryption = read_file(encryption_path(root_));
    const std::string decryption = read_file(decryption_path(root_));
    // Key of 2 bits, 20-bit blocks in five groups, each block closed by ")\n\n".
    const std::string b = "\\([01]{4} [01]{4} [01]{4} [01]{4} [01]{4}\\)\n\n";
    EXPECT_TRUE(std::regex_match(
        encryption, std::regex("\t\t\t\\*{8}Implementation of Encryption of Quad Stream Cipher using GF2 \\*{8}\n\n"
                               "Key\n\\([01]{2}\\)\n\nMessage\n" + b + "Keystream vector\n" + b + "Ciphertext is\n" + b)))
        << encryption;
    EXPECT_TRUE(std::regex_match(
        decryption, std::regex("\t\t\t\\*{8}Implementation of Decryption of Quad Stream Cipher using GF2 \\*{8}\n\n"
                               "Message after decryption\n" + b)))
        << decryption;
    const auto e = blocks_of(encryption);
    const auto d = blocks_of(decryption);
    ASSERT_EQ(e.size(), 4u);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], e[1]);  // decrypted = message
    // The blocks hold characters. XOR of two digits cancels the common bits of '0' and leaves 0 or
    // 1, as '1' ^ '0' is 1; the single keystream digit needs the explicit ^ '0' to reach the same
    // form.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ((e[1][i] ^ e[3][i]), (e[2][i] ^ '0'));  // message ^ ciphertext = keystream
}

// Without MQKIT_ROOT, a default root that cannot take the results is told
// before the first question; the dialogue itself stays as it is.
TEST_F(QuadDialogue, ADefaultRootThatCannotTakeTheResultsIsToldBeforeTheDialogue) {
    ::unsetenv("MQKIT_ROOT");
    const std::string missing = root_ + "/missing", plain_file = root_ + "/plain-file";
    std::ofstream(plain_file) << "x";
    const std::string note_end =
        ": the results could not be written after the dialogue; set MQKIT_ROOT to a directory of your own (see "
        "quadcipher --help)\n";
    // The first two roots cannot take results and differ in the reason told; the third is a usable
    // directory and must give no note.
    struct Case { std::string default_root, err; };
    for (const Case& c : {Case{missing, "quadcipher: MQKIT_ROOT is not set and the directory " + missing +
                                            " does not exist" + note_end},
                          Case{plain_file, "quadcipher: MQKIT_ROOT is not set and " + plain_file +
                                               " is not a directory" + note_end},
                          Case{root_, ""}}) {
        mqkit::quad::QuadcipherOptions options;
        options.default_root = c.default_root;
        // The 'e' ends the dialogue before any result is due. Status 0 and an unchanged transcript
        // in all three cases show that the note is a warning and does not refuse the run.
        std::istringstream in("2\n3\ne\n");
        std::ostringstream out, err;
        EXPECT_EQ(mqkit::quad::run_quadcipher({}, in, out, err, options), 0);
        EXPECT_EQ(out.str(), kBanner + kAskN + kAskL + kAskChoice);
        EXPECT_EQ(err.str(), c.err);
    }
    // MQKIT_ROOT names the root: nothing is told before the dialogue.
    ::setenv("MQKIT_ROOT", missing.c_str(), 1);
    mqkit::quad::QuadcipherOptions options;
    // The default root that caused a note above is silent here, although MQKIT_ROOT names the same
    // missing directory: the early note depends on the variable being unset.
    options.default_root = missing;
    std::istringstream in("2\n3\ne\n");
    std::ostringstream out, err;
    EXPECT_EQ(mqkit::quad::run_quadcipher({}, in, out, err, options), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(fs::exists(plain_file));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(QuadDialogue, HelpAndVersionAnswerWithoutTheDialogue) {
    for (const char* flag : {"--help", "-h"}) {
        // The input holds a complete dialogue, so a flag that was ignored would lead to a run and
        // leave result files below the root.
        ASSERT_EQ(run_program("2\n10\nx\n", root_, {flag}), 0) << flag;
        EXPECT_EQ(err_, "") << flag;
        // rfind with position 0 can match only at the very start, so this tests that the output
        // begins with the usage line.
        EXPECT_EQ(out_.rfind("Usage: quadcipher [--help | --version]\n", 0), 0u) << out_;
        // What it does, the dialogue, the files below the root and the exit statuses.
        for (const char* part : {"QUAD stream cipher", "Dialogue on standard input:", "'c'", "'e'", "$MQKIT_ROOT",
                                 "/home/velmora", "quad/quad_output/quad_GF2/encryption.txt",
                                 "quad/quad_output/quad_GF2/decryption.txt", "Exit status:\n  0  ", "\n  1  ",
                                 "\n  2  "})
            EXPECT_NE(out_.find(part), std::string::npos) << flag << ": " << part;
        EXPECT_TRUE(root_is_empty());
    }
    ASSERT_EQ(run_program("", root_, {"--version"}), 0);
    EXPECT_EQ(out_, std::string("quadcipher, ") + mqkit::toolkit_version() + "\n");
    EXPECT_EQ(err_, "");
    std::istringstream in("2\n10\nx\n");
    std::ostringstream out, err;
    ASSERT_EQ(mqkit::quad::run_quadcipher({"-h"}, in, out, err), 0);
    EXPECT_EQ(out.str().rfind("Usage: quadcipher", 0), 0u);
    EXPECT_TRUE(root_is_empty());
}

TEST_F(QuadDialogue, AnyOtherArgumentIsRefusedBeforeTheDialogue) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-x"}, {"2"}, {"--verbose", "--help"}, {""}, {"help"}}) {
        std::istringstream in("2\n10\nx\n");
        std::ostringstream out, err;
        // Status 2 marks a wrong command line, 1 a run that failed. The message names the first
        // argument, so a --help after an unknown one does not rescue the call, and an empty
        // argument is refused and shown as "".
        EXPECT_EQ(mqkit::quad::run_quadcipher(args, in, out, err), 2) << args[0];
        EXPECT_EQ(out.str(), "") << args[0];
        EXPECT_EQ(err.str(), "quadcipher: unknown argument \"" + args[0] +
                                 "\"; quadcipher takes no arguments (see quadcipher --help)\n");
    }
    ASSERT_EQ(run_program("2\n10\nx\n", root_, {"--n=2"}), 2);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "quadcipher: unknown argument \"--n=2\"; quadcipher takes no arguments (see quadcipher --help)\n");
    EXPECT_TRUE(root_is_empty());
}

TEST_F(QuadDialogue, ExactTranscriptInProcess) {
    ASSERT_EQ(run("2\n10\nx\n"), 0);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(20, root_));
    EXPECT_EQ(err_, "");
}

TEST_F(QuadDialogue, ResultFilesAreExactlyTheRunsData) {
    // 3 * 50 = 150 bits make a line of 120 and a second one of 30, which is seven groups of four
    // and a last group of two. The comparison thus covers the line break and the short group.
    ASSERT_EQ(run("3\n50\nx\n"), 0);
    EXPECT_EQ(read_file(encryption_path(root_)), expected_encryption_file());
    EXPECT_EQ(read_file(decryption_path(root_)), expected_decryption_file());
    // 150 bits: one full line, then a continuation line.
    EXPECT_NE(read_file(encryption_path(root_)).find(" \n "), std::string::npos);
    EXPECT_TRUE(mzd_equal(vec_message_decrypted, vec_message));
}

TEST_F(QuadDialogue, SecondRunLeavesNothingOfTheFirst) {
    // The first run has 4 * 70 = 280 message bits and the second has one. If a file were not
    // truncated or a vector kept its old size, the exact comparisons below would find the rest of
    // the longer run.
    ASSERT_EQ(run("4\n70\nx\n"), 0);
    const std::string first = read_file(encryption_path(root_));
    ASSERT_EQ(run("1\n1\nx\n"), 0);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(1, root_));
    EXPECT_EQ(read_file(encryption_path(root_)), expected_encryption_file());
    EXPECT_EQ(read_file(decryption_path(root_)), expected_decryption_file());
    EXPECT_LT(read_file(encryption_path(root_)).size(), first.size());
    // n = 1: the key block is a single digit.
    EXPECT_TRUE(std::regex_search(read_file(encryption_path(root_)), std::regex("Key\n\\([01]\\)\n\n")));
}

TEST_F(QuadDialogue, SecondProgramRunReplacesBothFiles) {
    ASSERT_EQ(run_program("5\n40\nx\n", root_), 0);
    ASSERT_EQ(run_program("1\n2\nx\n", root_), 0);
    const auto e = blocks_of(read_file(encryption_path(root_)));
    const auto d = blocks_of(read_file(decryption_path(root_)));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].size(), 1u);
    EXPECT_EQ(e[1].size(), 2u);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], e[1]);
    // The two message bits are random, so only the length can be compared; the (01) in the sample
    // just fills two places.
    EXPECT_EQ(read_file(decryption_path(root_)).size(),
              std::string("\t\t\t********Implementation of Decryption of Quad Stream Cipher using GF2 ********\n\n"
                          "Message after decryption\n(01)\n\n")
                  .size());
}

TEST_F(QuadDialogue, ChangeRepeatsBothQuestions) {
    // The rest of the choice's line is discarded: "c 7 8" asks again.
    ASSERT_EQ(run("2\n10\nc\n3\n4\nc 7 8\n5\n6\nx\n"), 0);
    // Three rounds, of which only the last counts: 5 * 6 = 30 bits. Had the 7 and 8 been taken as
    // answers, the run would have had 56 bits and the third round would be absent.
    EXPECT_EQ(without_numbers(out_),
              kBanner + kAskN + kAskL + kAskChoice + kAskN + kAskL + kAskChoice + kAskN + kAskL + kAskChoice +
                  run_text(30, root_));
    EXPECT_EQ(err_, "");
    // n and L are globals of the program, so they show the accepted answers directly.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(L, 6);
}

TEST_F(QuadDialogue, TheChoiceIsTheFirstCharacterOfItsLine) {
    // A word at the choice is one answer: "continue" is 'c', "exit now" is
    // 'e', "yes please" runs; the next question reads the next line.
    ASSERT_EQ(run("2\n10\ncontinue\n3\n4\n  yes please\n"), 0);
    // The blanks before "yes" are skipped, so the choice is 'y' and the run uses the second pair,
    // 3 * 4 = 12 bits.
    EXPECT_EQ(without_numbers(out_),
              kBanner + kAskN + kAskL + kAskChoice + kAskN + kAskL + kAskChoice + run_text(12, root_));
    EXPECT_EQ(err_, "");
    ASSERT_EQ(run_program("2 10 continue with 5\n1\n1\nexit now\n", root_), 0);
    // Numbers may share a line with the choice: 2 and 10 are taken from it, then "continue" is the
    // choice and "with 5" is dropped. The next n is therefore the 1 of the following line.
    EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice + kAskN + kAskL + kAskChoice);
    EXPECT_EQ(err_, "");
    // A line that ends the input after the word.
    ASSERT_EQ(run("2\n10\ncontinue"), 1);
    // The last word counts as a choice even without a line break after it. The end of input is an
    // error only at the next question, which has already been printed.
    EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice + kAskN);
    EXPECT_EQ(err_, "quadcipher: the input ended before a value of n was entered\n");
}

TEST_F(QuadDialogue, ExitEndsAtOnceAndCreatesNothing) {
    ASSERT_EQ(run("2\n10\ne\n"), 0);
    EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice);
    EXPECT_EQ(err_, "");
    // The result directories are made after the choice, so leaving at that point must not create
    // even the first of them.
    EXPECT_TRUE(root_is_empty());
    ASSERT_EQ(run_program("2\n10\ne\n", root_), 0);
    EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice);
    EXPECT_TRUE(root_is_empty());
}

TEST_F(QuadDialogue, UpperCaseLettersContinue) {
    for (const char* choice : {"C", "E", "y"}) {
        // Only the lower-case letters are commands. The three runs share one root, so the later
        // ones also overwrite existing results.
        ASSERT_EQ(run(std::string("2\n3\n") + choice + "\n"), 0) << choice;
        EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(6, root_)) << choice;
    }
}

TEST_F(QuadDialogue, ValuesOutOfRangeAreAskedAgain) {
    ASSERT_EQ(run("0\n-4\n2\n0\n10\nx\n"), 0);
    // A refusal repeats only the question it concerns: n is asked three times for 0, -4 and 2,
    // then L twice for 0 and 10. The accepted n is kept while L is asked again.
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskN + kAskN + kAskL + kAskL + kAskChoice + run_text(20, root_));
    EXPECT_EQ(err_,
              "quadcipher: n must be at least 1, not 0; please enter n again\n"
              "quadcipher: n must be at least 1, not -4; please enter n again\n"
              "quadcipher: L must be at least 1, not 0; please enter L again\n");
}

TEST_F(QuadDialogue, SizesBeyondInt32AreAskedAgain) {
    ASSERT_EQ(run("70000\n99999999999999999999999\n2\n1073741824\n3\nx\n"), 0);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskN + kAskN + kAskL + kAskL + kAskChoice + run_text(6, root_));
    std::istringstream lines(err_);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    // 70000 * 70001 / 2 + 1 = 2450035001 is above 2147483647, so the count of monomials is what
    // rules this n out.
    EXPECT_NE(line.find("n = 70000 is too large: the number of monomials n(n+1)/2 + 1 must not exceed 2147483647"),
              std::string::npos)
        << line;
    ASSERT_TRUE(std::getline(lines, line));
    // This number does not fit 64 bits, so there is no value to compare with the limit; the
    // message repeats the digits as they were typed.
    EXPECT_EQ(line, "quadcipher: n = 99999999999999999999999 is out of range; please enter n again");
    ASSERT_TRUE(std::getline(lines, line));
    // 2 * 1073741824 = 2147483648 is one above the limit, while the largest L offered gives
    // 2147483646. The bound in the message depends on the n already accepted.
    EXPECT_NE(line.find("L = 1073741824 is too large: the message of n*L bits must not exceed 2147483647 bits, "
                        "so with n = 2 L can be at most 1073741823"),
              std::string::npos)
        << line;
    EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(QuadDialogue, SystemTooLargeForMemoryIsAskedAgain) {
    // n = 60000 keeps D within 32 bits but its systems need petabytes.
    ASSERT_EQ(run("60000\n3\n2\nx\n"), 0);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskN + kAskL + kAskChoice + run_text(6, root_));
    // 60000 * 60001 / 2 + 1 = 1800030001 passes the 32-bit check, so the memory check has to
    // refuse it. The budget differs between machines, which is why only the fixed parts of the
    // message are compared.
    EXPECT_NE(err_.find("quadcipher: n = 60000 is too large for this machine: a set of four systems of "),
              std::string::npos)
        << err_;
    EXPECT_NE(err_.find("half of the memory this program may use); please enter n again\n"), std::string::npos) << err_;
}

TEST_F(QuadDialogue, AGivenMemoryLimitRefusesLargerRuns) {
    // Under a limit that fits n = 4, L = 8 but neither n = 40 nor L = 100000.
    const mqkit::MemoryBudget budget = mqkit::MemoryBudget::limit(mqkit::quad::run_bytes(4, 8));
    std::istringstream in("40\n4\n100000\n8\nx\n");
    std::ostringstream out, err;
    // The limit is exactly the need of n = 4 and L = 8, so the accepted run also shows that an
    // exact fit is allowed. The braces fill the first member of the options and leave the others
    // at their defaults.
    ASSERT_EQ(mqkit::quad::run_quadcipher({}, in, out, err, {budget}), 0);
    EXPECT_EQ(without_numbers(out.str()), kBanner + kAskN + kAskN + kAskL + kAskL + kAskChoice + run_text(32, root_));
    // n is judged by the systems alone, as L is not known yet; L is judged by the whole run with
    // the accepted n. The byte counts come from the program's own functions, so this checks the
    // message and the decision, not the formulas.
    EXPECT_EQ(err.str(), "quadcipher: n = 40 is too large for this machine: a set of four systems of " +
                             std::to_string(mqkit::quad::systems_bytes(40)) + " bytes (" +
                             mqkit::readable_bytes(mqkit::quad::systems_bytes(40)) +
                             ") does not fit in the memory budget of " + std::to_string(budget.bytes()) + " bytes (" +
                             mqkit::readable_bytes(budget.bytes()) + "); please enter n again\n"
                             "quadcipher: L = 100000 is too large for this machine: with n = 4 a run of " +
                             std::to_string(mqkit::quad::run_bytes(4, 100000)) + " bytes (" +
                             mqkit::readable_bytes(mqkit::quad::run_bytes(4, 100000)) +
                             ") does not fit in the memory budget of " + std::to_string(budget.bytes()) + " bytes (" +
                             mqkit::readable_bytes(budget.bytes()) + "); please enter L again\n");
}

TEST_F(QuadDialogue, SignedNumbersAreNumbers) {
    ASSERT_EQ(run("+2\n+3\nx\n"), 0);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(6, root_));
    // The most negative 64-bit number is a number, refused as too small.
    ASSERT_EQ(run("-9223372036854775808\n-9223372036854775809\n1\n1\ne\n"), 0);
    // One below the smallest 64-bit number cannot be represented and gets the range message, while
    // the smallest itself is read and then refused as below 1.
    EXPECT_EQ(err_,
              "quadcipher: n must be at least 1, not -9223372036854775808; please enter n again\n"
              "quadcipher: n = -9223372036854775809 is out of range; please enter n again\n");
}

TEST_F(QuadDialogue, EndOfInputEndsWithAnError) {
    // `out` shows how far each dialogue came. "2 10" has no line break, yet both numbers count and
    // the input ends at the choice; "0\n" is refused first, so n is asked twice before the end is
    // noticed.
    struct Case { const char* input; const char* message; std::string out; };
    for (const Case& c : {Case{"", "before a value of n", kBanner + kAskN},
                          Case{"2\n", "before a value of L", kBanner + kAskN + kAskL},
                          Case{"2 10", "before the choice", kBanner + kAskN + kAskL + kAskChoice},
                          Case{"0\n", "before a value of n", kBanner + kAskN + kAskN},
                          Case{"2\n10\nc\n", "before a value of n", kBanner + kAskN + kAskL + kAskChoice + kAskN}}) {
        EXPECT_EQ(run(c.input), 1) << c.input;
        EXPECT_EQ(out_, c.out) << c.input;
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_TRUE(root_is_empty());
    }
    EXPECT_EQ(run_program("2\n", root_), 1);
    EXPECT_NE(err_.find("the input ended before a value of L was entered"), std::string::npos) << err_;
}

TEST_F(QuadDialogue, TextInPlaceOfANumberEndsWithAnError) {
    // Unlike a number out of range, text that is not a number ends the run. A word is refused as a
    // whole: "2.5" must not become 2 with ".5" left for L, nor "0x10" a 0. A lone sign or two
    // signs are no number either.
    for (const char* input : {"abc\n", "2.5\n10\nx\n", "12abc\n", "+\n", "2\nten\nx\n", "2\n-\n", "+-2\n", "--2\n",
                              "2\n0x10\n"}) {
        EXPECT_EQ(run(input), 1) << input;
        EXPECT_NE(err_.find("must be a whole number"), std::string::npos) << err_;
        EXPECT_TRUE(root_is_empty());
    }
    EXPECT_EQ(run("abc\n"), 1);
    EXPECT_EQ(err_, "quadcipher: n must be a whole number, not \"abc\"\n");
    EXPECT_EQ(run_program("2\nten\n", root_), 1);
    EXPECT_EQ(err_, "quadcipher: L must be a whole number, not \"ten\"\n");
}

TEST_F(QuadDialogue, ExistingDirectoriesAreKept) {
    const std::string result_dir = root_ + "/quad/quad_output/quad_GF2";
    fs::create_directories(result_dir);
    // One marker file lies at each of the three levels, so removing and remaking any of these
    // directories would lose its marker.
    std::ofstream(root_ + "/quad/keep.txt") << "a";
    std::ofstream(root_ + "/quad/quad_output/keep.txt") << "b";
    std::ofstream(result_dir + "/keep.txt") << "c";
    ASSERT_EQ(run("2\n3\nx\n"), 0);
    EXPECT_EQ(read_file(root_ + "/quad/keep.txt"), "a");
    EXPECT_EQ(read_file(root_ + "/quad/quad_output/keep.txt"), "b");
    EXPECT_EQ(read_file(result_dir + "/keep.txt"), "c");
    EXPECT_EQ(read_file(encryption_path(root_)), expected_encryption_file());
}

TEST_F(QuadDialogue, CreatesTheThreeDirectories) {
    ASSERT_EQ(run("1\n1\nx\n"), 0);
    EXPECT_TRUE(fs::is_directory(root_ + "/quad"));
    EXPECT_TRUE(fs::is_directory(root_ + "/quad/quad_output"));
    EXPECT_TRUE(fs::is_directory(root_ + "/quad/quad_output/quad_GF2"));
}

// The result directories are made and tried before any work: a root that
// cannot hold them ends the run at once with the path and the reason.
TEST_F(QuadDialogue, ResultDirectoriesThatCannotBeMadeStopBeforeAnyWork) {
    const std::string plain_file = root_ + "/plain-file";
    std::ofstream(plain_file) << "x";
    const std::string missing = root_ + "/missing";
    const std::string blocked = root_ + "/blocked";  // quad_GF2 is a file
    fs::create_directories(blocked + "/quad/quad_output");
    std::ofstream(blocked + "/quad/quad_output/quad_GF2") << "x";
    struct Case { std::string root, message; };
    // The cases fail at different steps. A missing root is not created, a root that is a file
    // cannot hold a directory, and a file named quad_GF2 is noticed only when a file is to be
    // created inside it.
    for (const Case& c :
         {Case{missing, "quadcipher: the directory " + missing + "/quad could not be created (No such file or directory)\n"},
          Case{plain_file, "quadcipher: the directory " + plain_file + "/quad could not be created (Not a directory)\n"},
          Case{blocked, "quadcipher: no file can be created in the result directory " + blocked +
                            "/quad/quad_output/quad_GF2 (Not a directory)\n"}}) {
        ASSERT_EQ(run_program("2\n3\nx\n", c.root), 1) << c.root;
        EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice) << c.root;  // nothing computed
        EXPECT_EQ(err_, c.message);
        ::setenv("MQKIT_ROOT", c.root.c_str(), 1);
        ASSERT_EQ(run("2\n3\nx\n"), 1) << c.root;
        EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice) << c.root;
        EXPECT_EQ(err_, c.message);
        // The set-up would have filled these pointers. They are null at the start because the
        // TearDown() of earlier tests released the data.
        EXPECT_EQ(vec_key, nullptr);  // no set-up, no keystream
        EXPECT_EQ(vec_keystream, nullptr);
    }
    // The failed runs must leave the disk as it was: no root created and neither plain file
    // overwritten.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(read_file(plain_file), "x");
    EXPECT_EQ(read_file(blocked + "/quad/quad_output/quad_GF2"), "x");
}

TEST_F(QuadDialogue, ResultDirectoryWithoutWritePermission) {
    // The superuser can write despite the permission bits, so the run would succeed and the test
    // would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const std::string result_dir = root_ + "/quad/quad_output/quad_GF2";
    fs::create_directories(result_dir);
    // Read and execute remain, so the directory exists and can be entered; the lack of write
    // permission shows only when a file is created in it.
    fs::permissions(result_dir, fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_EQ(run("2\n3\nx\n"), 1);
    fs::permissions(result_dir, fs::perms::owner_all);
    EXPECT_EQ(out_, kBanner + kAskN + kAskL + kAskChoice);
    EXPECT_EQ(err_, "quadcipher: no file can be created in the result directory " + result_dir +
                        " (Permission denied)\n");
}

TEST_F(QuadDialogue, TheProbeLeavesNothingBehind) {
    ASSERT_EQ(run("2\n3\nx\n"), 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ + "/quad/quad_output/quad_GF2"))
        names.insert(entry.path().filename().string());
    // Comparing the whole listing finds a leftover file whatever its name is.
    EXPECT_EQ(names, (std::set<std::string>{"decryption.txt", "encryption.txt"}));
}

TEST_F(QuadDialogue, EncryptionFileThatIsADirectory) {
    // A directory in the place of the file does not disturb the check of the result directory, so
    // the failure comes only when the file is opened, after both halves were computed and
    // reported.
    fs::create_directories(encryption_path(root_));
    ASSERT_EQ(run("2\n3\nx\n"), 1);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(6, root_, false));
    EXPECT_NE(err_.find("the result file " + encryption_path(root_) + " could not be opened"), std::string::npos)
        << err_;
}

TEST_F(QuadDialogue, DecryptionFileThatIsADirectory) {
    fs::create_directories(decryption_path(root_));
    ASSERT_EQ(run_program("2\n3\nx\n", root_), 1);
    // The encryption file is finished and announced before the decryption file is opened, so its
    // announcement stays in the transcript and the file is complete although the status is 1.
    EXPECT_EQ(without_numbers(out_),
              kBanner + kAskN + kAskL + kAskChoice + run_text(6, root_, false) + encryption_announcement(root_));
    EXPECT_NE(err_.find("the result file " + decryption_path(root_) + " could not be opened"), std::string::npos)
        << err_;
    EXPECT_EQ(blocks_of(read_file(encryption_path(root_))).size(), 4u);
}

TEST_F(QuadDialogue, ResultFileThatCannotBeWritten) {
    // /dev/full can be opened for writing but each write fails for lack of space. This reaches the
    // path for failed writes, which a file that cannot be opened never does.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_directories(root_ + "/quad/quad_output/quad_GF2");
    fs::create_symlink("/dev/full", encryption_path(root_));
    ASSERT_EQ(run("2\n3\nx\n"), 1);
    EXPECT_EQ(without_numbers(out_), kBanner + kAskN + kAskL + kAskChoice + run_text(6, root_, false));
    EXPECT_EQ(err_, "quadcipher: the result file " + encryption_path(root_) +
                        " could not be written (No space left on device)\n");
}

}  // namespace
