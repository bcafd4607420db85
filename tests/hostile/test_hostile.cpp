// Every program as a careless or hostile user meets it: empty input, letters,
// negative numbers, zero, huge numbers, numbers past 32 bits, Windows line
// ends, binary data, files cut short and lines of 10 MB, on standard input or
// in the files the program reads. Each run must end within its time bound
// with the chosen status and a message that says what is wrong, write nothing
// but the expected files below its temporary root and nothing outside it, and
// a valid run must still give its exact output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using mqkit::testing::make_temp_dir;
using mqkit::testing::read_file;
using mqkit::testing::run_program;

#ifdef QUADCIPHER
const std::string kQuad = QUADCIPHER;
#else
const std::string kQuad;  // quad/ not built: its rows are skipped
#endif

// Time bound for one run, in seconds. A run that exceeds it is expected to come back from
// run_program with status 124, which the test reports as no answer.
constexpr int kSeconds = 30;
// One number of 10485760 digits: it tests both the length of a line and a value no integer type
// can hold. Messages that quote it must shorten it.
const std::string kTenMegabytes(10 << 20, '9');
// The same length as many small values. Each "7 " takes two bytes, so 10485760 bytes make 5242880
// values, the count that the "more than the 2 of its row" messages in the table spell out. A
// change to the size or the text here changes that number.
const std::string kTenMegabyteList = [] {
    std::string line;
    while (line.size() < (10u << 20)) line += "7 ";
    return line;
}();
// The explicit length keeps the zero bytes: without it the string would end at the first of them,
// after 6 of the 20 bytes. The literal is split after \x7f because a hex escape takes every hex
// digit that follows, and the E would be read as part of it.
const std::string kBinary("\x7f" "ELF\x02\x01\x00\x00\xff\xfe\r\n\x00\x1b[31m\x80\x81", 20);

// Files below the root.
const char* const kPrivateUov = "data/Private Key UOV.txt";
// For each verifier the Key and Values files are inputs that a case writes, and the Report is what
// a completed run adds, whether the signature is accepted or not. All are relative to the
// temporary root, in the same form as files_below returns them, so they can be compared as plain
// strings.
const char* const kRainbowKey = "rainbow/data/PublicKeycyclic.txt";
const char* const kRainbowValues = "rainbow/data/SignatureandHash_cyclic.txt";
// This report lies under rainbow/, while those of the other two verifiers lie in directories
// directly below the root. The test creates only the parent directories of input files, so the
// program has to make its own output directory.
const char* const kRainbowReport = "rainbow/rainbow_cyclic_output/Signature Verification.txt";
const char* const kUovKey = "uov/data/PublicKeyUOV.txt";
const char* const kUovValues = "uov/data/SignatureandHash_UOV.txt";
const char* const kUovReport = "uov_output/Signature Verification.txt";
const char* const kLrsKey = "lrsuov/data/PublicKeyLRS.txt";
const char* const kLrsValues = "lrsuov/data/SignatureandHash_LRS.txt";
const char* const kLrsReport = "lrsuov_output/Signature Verification.txt";
// Both outputs share one directory. The case quad_result_directory_blocked puts a regular file at
// quad/quad_output, so that this directory cannot be created and the program must say so.
const char* const kEncryption = "quad/quad_output/quad_GF2/encryption.txt";
const char* const kDecryption = "quad/quad_output/quad_GF2/decryption.txt";

// Small valid inputs: an all-zero key gives the value 0 for every polynomial
// at any signature, whatever structure the verification expects.
const std::string kPrivateKey = "o\n1\nv\n1\nMF\n1 2\nc\n3\nd\n4\ne\n5\nt\n1 2\n3 4\nv\n6 7\n";
// Joins the given line to itself; the line brings its own newline. Zero or a negative count gives
// no lines.
std::string repeat(const std::string& line, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i) lines += line;
    return lines;
}

// With m = 2 and n = 3 the key holds two blocks of n + 1 = 4 rows with 4 numbers each, hence 8
// lines. Some cases edit this text by character position: position 3 is the value of o1, and the
// first 60 characters end inside the fourth matrix row, which makes 13 + 4 = 17 lines. Changing
// the header means working those positions out again.
const std::string kRainbowZeroKey = "o1\n1\no2\n1\nv1\n1\nv2\n2\nm\n2\nn\n3\npk\n" + repeat("0 0 0 0\n", 8);
// Two hash values for m = 2 and three signature values for n = 3; the counts must match the key,
// or the verifier refuses the row as too short.
const std::string kRainbowValuesOk = "Hashvalue\n0 0\nSignature\n1 2 3\n";
// Each polynomial is one line here. For n = 2 it has 6 numbers, which is (n + 1)(n + 2) / 2, and o
// = 2 gives two lines.
const std::string kUovZeroKey = "o\n2\nn\n2\nMPK\n0 0 0 0 0 0\n0 0 0 0 0 0\n";
// Two blocks of 3 by 3 numbers for o = 2 and n = 2, then o values under ConnectionPolynomial. This
// is the smallest n allowed for o = 2, as n must be at least 2 * o - 2 = 2; the case
// lrs_too_few_variables takes o = 3 with n = 2, where 4 would be needed.
const std::string kLrsZeroKey = "o\n2\nn\n2\npk\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\nConnectionPolynomial\n1 2\n";
// Serves both the UOV and the LRS key, since each has o = 2 and n = 2.
const std::string kTwoValuesOk = "Hashvalue\n0 0\nSignature\n5 6\n";

// Puts a carriage return before every newline, so "o1\n" becomes "o1\r\n". Text that already has
// Windows line ends would get a second carriage return. The key files turned this way are refused,
// because a key line must match exactly, while menu and benchmark input with such line ends is
// accepted.
std::string crlf(const std::string& text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n') lines.push_back('\r');
        lines.push_back(c);
    }
    return lines;
}

// One run of one program with all that is expected of it. The last two members have defaults, so a
// row that stops after the message expects no new file and compares no golden output.
struct Case {
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // Points at one of the path constants of this file, which live as long as the program, so
    // copies of a Case stay valid. The path is looked at only when the test runs, which lets an
    // unbuilt program be skipped there.
    const std::string* program;
    std::string input;                                  // standard input
    std::vector<std::pair<std::string, std::string>> files;  // written below the root first
    // The meaning depends on the program: the benchmarks and the cipher use 1 for unusable input,
    // whereas the verifiers use 1 for a signature that does not match and 2 for unusable input.
    int status;
    std::string message;                // found in standard output or error
    // Compared as a whole set, so a file too many fails the case just as a missing one does; the
    // order does not matter.
    std::vector<std::string> created = {};  // the files the run adds below the root
    std::string golden = {};                // tests/data file: the exact start of standard output
};

// Paths supplied by the build as macros. Unlike the cipher's, these have no fallback, so the test
// does not compile unless they are all defined.
const std::string kBench256 = VERIFYBENCH256;
const std::string kBench31 = VERIFYBENCH31;
const std::string kPrivate = LOAD_PRIVATE_KEY;
const std::string kRainbow = VERIFY_RBCYCLIC;
const std::string kUov = VERIFY_UOV;
const std::string kLrs = VERIFY_LRS;

// gtest names the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds the table, one row per test. Each row holds a single message, so a run that must say two
// things in different places appears twice, as rainbow_windows_line_ends and
// rainbow_windows_line_ends_told do. Rows made by cutting a valid text depend on its layout:
// private_cut_short keeps 25 characters of the private key, which end after the line "e", the
// eleventh, and so the message speaks of 11 lines. The rows that replace the MF line keep
// everything from "c\n" onwards.
std::vector<Case> cases() {
    // Numbers past 32 bits are expected in two forms. The benchmarks refuse them and quote what
    // was typed, as in "got 4294967297". The key files' counts are held to the int range first and
    // then refused, so 4294967297 is reported as 2147483647 and -4294967296 as -2147483648. Keep
    // that difference in mind when adding a row for either kind of program.
    return {
        // The benchmarks: status 1 and "program: what" on standard error before any key is built.
        {"bench256_empty", &kBench256, "", {}, 1, "verifybench256: input ended before the scheme was entered\n"},
        {"bench256_letters", &kBench256, "uov\n", {}, 1, "verifybench256: the scheme must be a whole number, not \"uov\"\n"},
        {"bench256_negative", &kBench256, "1 1 -5 2", {}, 1, "verifybench256: v must not be negative, got -5\n"},
        {"bench256_zero", &kBench256, "2 4 3 0 1", {}, 1, "verifybench256: o1 must be at least 1 for LRS keys, got 0\n"},
        {"bench256_huge", &kBench256, "1 1 2 99999999999999999999999999", {}, 1,
         "verifybench256: o is out of range: 99999999999999999999999999\n"},
        {"bench256_past_32_bits", &kBench256, "1 2 4294967297 1", {}, 1, "verifybench256: v is too large, got 4294967297\n"},
        {"bench256_binary", &kBench256, kBinary, {}, 1, "verifybench256: the scheme must be a whole number, not \""},
        {"bench256_cut_short", &kBench256, "2\n1\n3\n", {}, 1, "verifybench256: input ended before o1 was entered\n"},
        {"bench256_ten_megabyte_line", &kBench256, "1 1 " + kTenMegabytes, {}, 1,
         "verifybench256: v is out of range: 9999999999999999999999999999999999999999...\n"},
        {"bench256_windows_line_ends", &kBench256, "1\r\n3\r\n2\r\n2\r\n", {}, 0, "Average Cpu Cycles: ", {}, "verifybench256_uov.txt"},
        {"bench31_empty", &kBench31, "", {}, 1, "verifybench31: input ended before the scheme was entered\n"},
        {"bench31_letters", &kBench31, "1 cyclic", {}, 1, "verifybench31: the form must be a whole number, not \"cyclic\"\n"},
        {"bench31_zero", &kBench31, "1 3 2 0", {}, 1, "verifybench31: o must be at least 1 for cyclic keys, got 0\n"},
        {"bench31_past_32_bits", &kBench31, "2 2 1 1 -2147483649", {}, 1, "verifybench31: o2 must not be negative, got -2147483649\n"},
        {"bench31_binary", &kBench31, "1 1 " + kBinary, {}, 1, "verifybench31: v must be a whole number, not \""},
        {"bench31_ten_megabyte_line", &kBench31, std::string(10 << 20, 'x'), {}, 1,
         "verifybench31: the scheme must be a whole number, not \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\"\n"},
        {"bench31_windows_line_ends", &kBench31, "1\r\n1\r\n2\r\n1\r\n", {}, 0, "Average Cpu Cycles: ", {}, "verifybench31_uov.txt"},

        // The cipher: status 1 when the input ends or is no number; values out
        // of range are refused and asked for again.
        {"quad_empty", &kQuad, "", {}, 1, "quadcipher: the input ended before a value of n was entered\n"},
        {"quad_letters", &kQuad, "two\n", {}, 1, "quadcipher: n must be a whole number, not \"two\"\n"},
        {"quad_negative", &kQuad, "-3\n", {}, 1, "quadcipher: n must be at least 1, not -3; please enter n again\n"},
        {"quad_zero", &kQuad, "2 0\n", {}, 1, "quadcipher: L must be at least 1, not 0; please enter L again\n"},
        {"quad_huge", &kQuad, "99999999999999999999\n", {}, 1,
         "quadcipher: n = 99999999999999999999 is out of range; please enter n again\n"},
        {"quad_past_32_bits", &kQuad, "4294967296\n", {}, 1, "quadcipher: n = 4294967296 is too large"},
        {"quad_binary", &kQuad, kBinary, {}, 1, "quadcipher: n must be a whole number, not \""},
        {"quad_cut_short", &kQuad, "2\n10\n", {}, 1, "quadcipher: the input ended before the choice was entered\n"},
        {"quad_ten_megabyte_line", &kQuad, "2 " + kTenMegabytes, {}, 1, "quadcipher: L = 99999999"},
        {"quad_exit", &kQuad, "2 10 e", {}, 0, "else press any alphabet to continue  "},
        {"quad_windows_line_ends", &kQuad, "2\r\n10\r\nx\r\n", {}, 0, "Decrypted message is written in ", {kEncryption, kDecryption}},
        {"quad_choice_word", &kQuad, "2 10 change it\n1 1 x\n", {}, 0,
         "random message of 1 bits....Initialisation completed\n", {kEncryption, kDecryption}},
        {"quad_result_directory_blocked", &kQuad, "2 3 x\n", {{"quad/quad_output", "a file"}}, 1,
         "/quad/quad_output/quad_GF2 could not be created (Not a directory)\n"},

        // load_private_key: status 2 when no usable key was loaded; the menu
        // asks again on an invalid choice and gives up when standard input ends.
        {"private_menu_empty", &kPrivate, "", {}, 2, "\nNo menu choice: standard input ended\n"},
        {"private_menu_letters_negative_zero_huge", &kPrivate, "abc -1 0 99999999999999999999 4294967297 \x01\x02", {}, 2,
         "\nPress valid value\nPress 1 for generating signature by using private key for cyclic UOV,2 for LRS UOV "
         "and 3 for UOV: \nPress valid value\n"},
        {"private_menu_ten_megabyte_word", &kPrivate, std::string(10 << 20, 'x') + "\n3", {{kPrivateUov, kPrivateKey}}, 0,
         "\nPress valid value\nPress 1 for generating signature by using private key for cyclic UOV,2 for LRS UOV "
         "and 3 for UOV: \nPrivate key 3 loaded: o = 1, v = 1, n = 2, D = 2\n"},
        {"private_file_missing", &kPrivate, "3", {}, 2, "Unable to open file"},
        {"private_file_empty", &kPrivate, "3", {{kPrivateUov, ""}}, 2, " has only 0 lines\n"},
        {"private_file_letters", &kPrivate, "3", {{kPrivateUov, "oil\nvinegar\n"}}, 2, "Error Number of Oil Variables not present\n"},
        {"private_negative_counts", &kPrivate, "3", {{kPrivateUov, "o\n-4\nv\n2\n"}}, 2,
         "Counts o = -4 and v = 2 cannot be used: no private key is loaded\n"},
        {"private_counts_past_32_bits", &kPrivate, "3", {{kPrivateUov, "o\n4294967297\nv\n1\n"}}, 2,
         "Counts o = 2147483647 and v = 1 cannot be used"},
        {"private_zero_counts", &kPrivate, "3", {{kPrivateUov, "o\n0\nv\n0\nMF\nc\nd\ne\n\nt\nv\n\n"}}, 0,
         "Private key 3 loaded: o = 0, v = 0, n = 0, D = 0\n"},
        {"private_value_huge", &kPrivate, "3", {{kPrivateUov, "o\n1\nv\n1\nMF\n1 99999999999\n" + kPrivateKey.substr(kPrivateKey.find("c\n"))}}, 2,
         "load_private_key: matrix_MF[0][1] = 99999999999 is outside 0 to 255 ("},
        {"private_windows_line_ends", &kPrivate, "3\r\n", {{kPrivateUov, crlf(kPrivateKey)}}, 2,
         "Error Number of Oil Variables not present\n"},
        {"private_binary", &kPrivate, "3", {{kPrivateUov, kBinary}}, 2, "Error Number of Oil Variables not present\n"},
        {"private_cut_short", &kPrivate, "3", {{kPrivateUov, kPrivateKey.substr(0, 25)}}, 2, " has only 11 lines\n"},
        {"private_ten_megabyte_line", &kPrivate, "3", {{kPrivateUov, "o\n1\nv\n1\nMF\n" + kTenMegabyteList + "\n"}}, 2,
         "holds 5242880 values, more than the 2 of its row; the rest is dropped\n"},
        {"private_short_line", &kPrivate, "3", {{kPrivateUov, "o\n1\nv\n1\nMF\n1\n" + kPrivateKey.substr(kPrivateKey.find("c\n"))}}, 2,
         "/data/Private Key UOV.txt, line 6: matrix_MF[0] has 1 value, fewer than the 2 of its row\n"},
        {"private_value_not_a_number", &kPrivate, "3", {{kPrivateUov, "o\n1\nv\n1\nMF\n1 2\nc\n3\nd\n4\ne\n5\nt\n1 2\n3 4\nv\n6 a7\n"}}, 2,
         "/data/Private Key UOV.txt, line 17, value 2: it is not a whole number (coeffv[1])\n"},
        // A private key's messages quote no text with a digit in it: it may be a secret value.
        {"private_key_line_missing", &kPrivate, "3", {{kPrivateUov, "o\n1\nv\n1\nMF\n1 2\nc\n3\n47\ne\n5\nt\n1 2\n3 4\nv\n6 7\n"}}, 2,
         "/data/Private Key UOV.txt, line 9: expected the key line \"d\", found a line of 2 characters\n"},
        {"private_valid", &kPrivate, "3\r\n", {{kPrivateUov, kPrivateKey}}, 0, "Private key 3 loaded: o = 1, v = 1, n = 2, D = 2\n"},

        // The verifiers: 0 authenticated, 1 not, 2 inputs unusable (no report).
        {"rainbow_no_files", &kRainbow, "", {}, 2, "Unable to open Public Key file"},
        {"rainbow_empty_files", &kRainbow, "", {{kRainbowKey, ""}, {kRainbowValues, ""}}, 2, " has only 0 lines\n"},
        {"rainbow_letters", &kRainbow, "", {{kRainbowKey, "rainbow\n"}, {kRainbowValues, kRainbowValuesOk}}, 2,
         "Error Number of Oil Variables(o1) not present\n"},
        {"rainbow_negative", &kRainbow, "",
         {{kRainbowKey, "o1\n1\no2\n1\nv1\n-1\nv2\n2\nm\n2\nn\n3\npk\n"}, {kRainbowValues, kRainbowValuesOk}}, 2, " has only 13 lines\n"},
        {"rainbow_zero_layer", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey.substr(0, 3) + "0" + kRainbowZeroKey.substr(4)}, {kRainbowValues, kRainbowValuesOk}}, 2,
         "the parameters must satisfy 1 <= o1 < m\n"},
        {"rainbow_huge_counts", &kRainbow, "", {{kRainbowKey, "o1\n1\no2\n1\nv1\n1\nv2\n2\nm\n99999999999\nn\n3\npk\n"}, {kRainbowValues, kRainbowValuesOk}},
         2, "Parameters m = 2147483647 and n = 3 cannot be used: no public key is loaded\n"},
        {"rainbow_value_out_of_range", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, "Hashvalue\n0 256\nSignature\n1 2 3\n"}}, 2,
         "verify_rbcyclic: hashvalue[1] = 256 is outside 0 to 255 ("},
        {"rainbow_value_not_a_number", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, "Hashvalue\n0 O\nSignature\n1 2 3\n"}}, 2,
         "/rainbow/data/SignatureandHash_cyclic.txt, line 2, value 2: \"O\" is not a whole number (hashvalue[1])\n"},
        {"rainbow_short_signature", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, "Hashvalue\n0 0\nSignature\n1 2\n"}}, 2,
         "/rainbow/data/SignatureandHash_cyclic.txt, line 4: signature has 2 values, fewer than the 3 of its row\n"},
        {"rainbow_windows_line_ends", &kRainbow, "", {{kRainbowKey, crlf(kRainbowZeroKey)}, {kRainbowValues, crlf(kRainbowValuesOk)}}, 2,
         "Error Number of Oil Variables(o1) not present\n"},
        {"rainbow_windows_line_ends_told", &kRainbow, "", {{kRainbowKey, crlf(kRainbowZeroKey)}, {kRainbowValues, crlf(kRainbowValuesOk)}}, 2,
         "/rainbow/data/PublicKeycyclic.txt, line 1: expected the key line \"o1\", found \"o1\\r\" (the line ends in a "
         "carriage return, as with Windows line ends; a key line must match exactly); o1 is read from this line: 0\n"},
        {"rainbow_binary", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, kBinary}}, 2, "Hash Values not present\n"},
        {"rainbow_cut_short", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey.substr(0, 60)}, {kRainbowValues, kRainbowValuesOk}}, 2, " has only 17 lines\n"},
        {"rainbow_ten_megabyte_line", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, "Hashvalue\n" + kTenMegabyteList + "\nSignature\n1 2 3\n"}}, 2,
         "holds 5242880 values, more than the 2 of its row; the rest is dropped\n"},
        {"rainbow_not_authenticated", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, "Hashvalue\n0 1\nSignature\n1 2 3\n"}}, 1,
         "Signature Authentication Failed\n", {kRainbowReport}},
        {"rainbow_valid", &kRainbow, "", {{kRainbowKey, kRainbowZeroKey}, {kRainbowValues, kRainbowValuesOk}}, 0, "Signature Authenticated\n", {kRainbowReport}},
        {"uov_letters", &kUov, "", {{kUovKey, "MPK\nzero\n"}, {kUovValues, kTwoValuesOk}}, 2, "Error Number of Oil Variables not present\n"},
        {"uov_counts_past_32_bits", &kUov, "", {{kUovKey, "o\n-4294967296\nn\n2\n"}, {kUovValues, kTwoValuesOk}}, 2,
         "Parameters o = -2147483648 and n = 2 cannot be used: no public key is loaded\n"},
        {"uov_signature_out_of_range", &kUov, "", {{kUovKey, kUovZeroKey}, {kUovValues, "Hashvalue\n0 0\nSignature\n256 6\n"}}, 2,
         "verify_uov: signature[0] = 256 is outside 0 to 255 ("},
        {"uov_mpk_missing", &kUov, "", {{kUovKey, "o\n2\nn\n2\nmpk\n"}, {kUovValues, kTwoValuesOk}}, 2,
         "/uov/data/PublicKeyUOV.txt, line 5: expected the key line \"MPK\", found \"mpk\"\n"},
        {"uov_windows_line_ends", &kUov, "", {{kUovKey, crlf(kUovZeroKey)}, {kUovValues, kTwoValuesOk}}, 2, "Error Number of Oil Variables not present\n"},
        {"uov_cut_short", &kUov, "", {{kUovKey, kUovZeroKey}, {kUovValues, "Hashvalue\n0 0\n"}}, 2, " has only 2 lines\n"},
        {"uov_ten_megabyte_line", &kUov, "", {{kUovKey, "o\n2\nn\n" + kTenMegabytes + "\n"}, {kUovValues, kTwoValuesOk}}, 2,
         "Parameters o = 2 and n = 2147483647 cannot be used"},
        {"uov_valid", &kUov, "", {{kUovKey, kUovZeroKey}, {kUovValues, kTwoValuesOk}}, 0, "Signature Authenticated\n", {kUovReport}},
        {"uov_values_as_atoi_reads_them", &kUov, "",
         {{kUovKey, "o\n 2\nn\n+2 variables\nMPK\n0 0 0 0 0 0\n\t0 0 0 0 0 0\r\n"}, {kUovValues, "Hashvalue\n0, 0,\nSignature\n5 6\n"}},
         0, "Signature Authenticated\n", {kUovReport}},
        {"lrs_too_few_variables", &kLrs, "",
         {{kLrsKey, "o\n3\nn\n2\npk\n" + repeat("0 0 0\n", 9) + "ConnectionPolynomial\n1 2 3\n"}, {kLrsValues, "Hashvalue\n0 0 0\nSignature\n3 4\n"}}, 2,
         "/lrsuov/data/PublicKeyLRS.txt: n = 2, o = 3: n must be at least 2*o - 2\n"},
        {"lrs_values_missing", &kLrs, "", {{kLrsKey, kLrsZeroKey}}, 2,
         "/lrsuov/data/SignatureandHash_LRS.txt cannot be opened: no such file or directory\n"
         "verify_lrs: the public key, signature and hash files cannot be used (see the messages on standard output "
         "and the details above)\n"},
        {"lrs_binary", &kLrs, "", {{kLrsKey, kBinary}, {kLrsValues, kTwoValuesOk}}, 2, "Error Number of Oil Variables not present\n"},
        {"lrs_no_polynomials", &kLrs, "", {{kLrsKey, "o\n0\nn\n0\npk\nConnectionPolynomial\n\n"}, {kLrsValues, "Hashvalue\n\nSignature\n\n"}}, 0,
         "Signature Authenticated\n", {kLrsReport}},
        {"lrs_valid", &kLrs, "", {{kLrsKey, kLrsZeroKey}, {kLrsValues, kTwoValuesOk}}, 0, "Signature Authenticated\n", {kLrsReport}},
        {"lrs_valid_report_told", &kLrs, "", {{kLrsKey, kLrsZeroKey}, {kLrsValues, kTwoValuesOk}}, 0,
         "/lrsuov_output/Signature Verification.txt\n", {kLrsReport}},
    };
}

// Regular files below dir, relative to it.
std::set<std::string> files_below(const std::string& dir) {
    // Directories are left out: a program may create output directories, and the table lists files
    // only. Paths are made relative to dir so that they equal the constants above whatever the
    // temporary root is called.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

// Looks at direct entries only, but counts directories too, so a new output directory in the
// working directory is noticed without walking through everything below it.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Holds no state of its own; each case gets its root inside the test body.
class Hostile : public ::testing::TestWithParam<Case> {};

// Writes the case's files below a new root, takes snapshots, runs the program once with that root
// in its environment, and compares status, message, golden output and files. Most checks are
// EXPECT, so one failing run reports everything that differs.
TEST_P(Hostile, NoCrashNoHangClearMessageNothingOutsideTheRoot) {
    const Case& c = GetParam();
    // Comes before the root is made, so a skipped case leaves no directory behind.
    if (c.program->empty()) GTEST_SKIP() << "program not built";
    const std::string root = make_temp_dir();
    for (const auto& [below, content] : c.files) {
        fs::create_directories(fs::path(root + "/" + below).parent_path());
        // Binary mode writes carriage returns and zero bytes exactly as given. The stream is a
        // temporary, closed at the end of this statement, so the content is on file before the
        // program starts.
        std::ofstream(root + "/" + below, std::ios::binary) << content;
    }
    // Taken after the inputs are written and before the run; earlier, the inputs would count as
    // files the program created.
    const std::set<std::string> before = files_below(root);
    const std::set<std::string> cwd_before = names_in(fs::current_path());
    // This path may already exist on the machine, so the test compares its state before and after
    // instead of demanding that it be absent.
    const bool default_root_before = fs::exists("/home/velmora");

    // The root is passed through the environment and there are no command-line arguments; standard
    // input is the case's text.
    const auto result = run_program(*c.program, c.input, {"MQKIT_ROOT=" + root}, {}, kSeconds);

    // Checked apart from the status below so that a hang is reported as such and not only as a
    // wrong number.
    EXPECT_NE(result.status, 124) << "no answer within " << kSeconds << " s";
    // Messages are cut to 2000 characters here and below, since some cases feed in 10 MB that a
    // program could echo.
    EXPECT_EQ(result.status, c.status) << result.err.substr(0, 2000);
    // A message may appear on either stream, so both are searched as one text, standard output
    // first.
    const std::string said = result.out + result.err;
    EXPECT_NE(said.find(c.message), std::string::npos)
        << "out: " << result.out.substr(0, 2000) << "\nerr: " << result.err.substr(0, 2000);
    if (!c.golden.empty()) {
        const std::string expected = read_file(std::string(MQKIT_TEST_DATA) + "/" + c.golden);
        // An empty expected text would match any output, because the prefix of length 0 is always
        // equal; the test stops here instead.
        ASSERT_FALSE(expected.empty());
        // Only the start is compared, so what follows may differ between runs. If the output is
        // shorter than expected, substr returns all of it and the comparison fails without an
        // exception.
        EXPECT_EQ(result.out.substr(0, expected.size()), expected);
    }
    // What is there now minus what was there before. For uov_valid the two input files drop out
    // and only the report remains.
    std::set<std::string> created;
    for (const std::string& file : files_below(root))
        if (!before.count(file)) created.insert(file);
    EXPECT_EQ(created, std::set<std::string>(c.created.begin(), c.created.end()));
    EXPECT_EQ(names_in(fs::current_path()), cwd_before);
    EXPECT_EQ(fs::exists("/home/velmora"), default_root_before);
    fs::remove_all(root);
}

// The generator copies the table, so the temporary vector may go away. The lambda names each test
// after its case, which lets a single row be chosen with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Programs, Hostile, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
