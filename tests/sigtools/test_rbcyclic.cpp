/*
 * Tests the verification of Rainbow signatures under cyclic public keys, from loading the files to
 * the report and the program as a whole. Loader, verification and report share global sizes and
 * arrays. A test fills these either through load, which runs the real loader on crafted files, or
 * through install, which copies in a generated key. After that signverificationcyclic sets
 * hash_verify and result, which are compared with a plain evaluation of the key or printed in the
 * report.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sigtools/examples.hpp"
#include "sigtools/loadkeysignhash.hpp"
#include "sigtools/programs.hpp"
#include "sigtools/report.hpp"
#include "sigtools/signvericyclic.hpp"
#include "tests/sigtools/sig_test_support.hpp"

namespace {

using Polynomials = mqkit::mq::PolynomialSet<int>;

class RainbowCyclic : public sigtest::TempRootTest {
protected:
    // These are the fixed places the program falls back to when its arguments name no file, here
    // under the test's temporary root.
    std::string key_path() const { return at("/rainbow/data/PublicKeycyclic.txt"); }
    std::string values_path() const { return at("/rainbow/data/SignatureandHash_cyclic.txt"); }
    std::string report_path() const { return at("/rainbow/rainbow_cyclic_output/Signature Verification.txt"); }

    // A null argument means that the file is absent, so both old files are removed first: one left
    // by the previous case would be loaded instead. Only the text for standard output is returned;
    // what goes to err is dropped.
    std::string load(const char* key_file, const char* values_file) {
        std::filesystem::remove(key_path());
        std::filesystem::remove(values_path());
        if (key_file) sigtest::write_file(key_path(), sigtest::data_file(key_file));
        if (values_file) sigtest::write_file(values_path(), sigtest::data_file(values_file));
        // As in a fresh process: no earlier key.
        mqkit::sigtools::release_public_key();
        std::ostringstream out, err;
        mqkit::keyfiles::NoticeWriter notices(out, err);
        mqkit::sigtools::load_key_sign_hash_from(key_path(), values_path(), notices);
        return out.str();
    }

    // Puts key, signature and hash values where the loader would.
    void install(const Polynomials& key, int layer1_vinegar, int layer1_oil, const std::vector<int>& s,
                 const std::vector<int>& hash) {
        // The sizes must be set first, since initialize readies the arrays for m and n before the
        // loops fill them. o2 follows as m - o1. Everything is copied element by element, so a
        // later change to the caller's key or vectors needs a new install to be seen.
        m = key.count;
        n = key.n;
        v1 = layer1_vinegar;
        o1 = layer1_oil;
        v2 = v1 + o1;
        o2 = m - o1;
        initialize(m, n);
        for (int k = 0; k < m; ++k)
            for (int r = 0; r <= n; ++r)
                for (int c = 0; c <= n; ++c) matrix_PK[k][r][c] = key.at(k, r, c);
        for (int i = 0; i < n; ++i) signature[i] = s[i];
        for (int k = 0; k < m; ++k) hashvalue[k] = hash[k];
    }

    static std::vector<int> plain_values(const Polynomials& key, const std::vector<int>& s) {
        return mqkit::sigtools::matrix_values(key, s);
    }
};

// expected is a function because the temporary root, and with it the key path, is known only when
// the test runs. The lambdas in the table capture nothing, so they convert to this plain function
// pointer.
struct LoadCase {
    const char* key_file;
    const char* values_file;
    std::string (*expected)(const std::string& key_path);
};

const LoadCase kLoadCases[] = {
    {"rb_no_o1_key.txt", "rb_good_values.txt",
     [](const std::string&) { return std::string("Error Number of Oil Variables(o1) not present\n"); }},
    {"rb_no_m_key.txt", "rb_good_values.txt",
     [](const std::string&) { return std::string("Error Number of Oil Variables(o1+o2) not present\n"); }},
    {"rb_no_v1_section.txt", "rb_good_values.txt",
     [](const std::string&) {
         return std::string(
             "Error Number of Vinegar Variables(v1) not present\nError Number of Vinegar Variables(v2) not present\n");
     }},
    {"rb_no_pk_key.txt", "rb_good_values.txt", [](const std::string&) { return std::string("Matrix PK not present\n"); }},
    {"rb_short_key.txt", "rb_good_values.txt",
     [](const std::string& p) { return "File ended early: " + p + " has only 15 lines\n"; }},
    {"rb_good_key.txt", "rb_values_no_hash_key.txt",
     [](const std::string&) { return std::string("Hash Values not present\n"); }},
    {"rb_good_key.txt", "rb_values_only_signature.txt",
     [](const std::string&) { return std::string("Hash Values not present\nSignature not present\n"); }},
    {"rb_good_key.txt", nullptr, [](const std::string&) { return std::string("Unable to open file"); }},
    {nullptr, nullptr,
     [](const std::string&) { return std::string("Unable to open Public Key fileUnable to open file"); }},
    {nullptr, "rb_good_values.txt",
     [](const std::string&) {
         // A readable values file does not help here: without a key its contents are not stored,
         // which gives the second message.
         return std::string(
             "Unable to open Public Key file\nNo public key is loaded: the hash values and the signature are not stored\n");
     }},
    {"rb_negative_m.txt", "rb_good_values.txt",
     [](const std::string&) {
         return std::string(
             "Parameters m = -2 and n = 3 cannot be used: no public key is loaded\n"
             "No public key is loaded: the hash values and the signature are not stored\n");
     }},
};

TEST_F(RainbowCyclic, EachCraftedFileGivesItsMessagesAndCascade) {
    EXPECT_EQ(load("rb_good_key.txt", "rb_good_values.txt"), "");
    EXPECT_TRUE(mqkit::sigtools::public_key_status().usable());
    for (const LoadCase& c : kLoadCases) {
        EXPECT_EQ(load(c.key_file, c.values_file), c.expected(key_path()))
            << (c.key_file ? c.key_file : "(no key)") << " / " << (c.values_file ? c.values_file : "(no values)");
        // The status covers more than the key: it is also false in the rows where rb_good_key.txt
        // is loaded and only the hash values or the signature are missing.
        EXPECT_FALSE(mqkit::sigtools::public_key_status().usable());
    }
}

TEST_F(RainbowCyclic, LoaderFillsParametersKeySignatureAndHash) {
    load("rb_good_key.txt", "rb_good_values.txt");
    // The sizes fit together as v2 = 1 + 1 = 2, m = 1 + 1 = 2 and n = 2 + 1 = 3. Each matrix row
    // therefore has four entries, and [1][3][3] is the last entry of the last polynomial.
    EXPECT_EQ((std::vector<int>{o1, o2, v1, v2, m, n}), (std::vector<int>{1, 1, 1, 2, 2, 3}));
    EXPECT_EQ(std::vector<int>(matrix_PK[1][0], matrix_PK[1][0] + 4), (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(matrix_PK[1][3][3], 20);
    EXPECT_EQ(std::vector<int>(hashvalue, hashvalue + 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::vector<int>(signature, signature + 3), (std::vector<int>{3, 4, 5}));

    load("rb_good_key.txt", "rb_values_no_hash_key.txt");  // the line in the key's place is dropped
    // The zeros show that the 1 and 2 of the first load are gone, while the signature is still
    // read although the hash values were not found.
    EXPECT_EQ(std::vector<int>(hashvalue, hashvalue + 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(std::vector<int>(signature, signature + 3), (std::vector<int>{3, 4, 5}));
}

struct Sizes { int v1, o1, o2; };

// Each part is at least 1, since the verification needs 1 <= v1 < v2 < n. The 4 * 4 * 3 = 48
// triples include parts smaller than, equal to and larger than one another, with m from 2 to 9.
std::vector<Sizes> many_sizes() {
    std::vector<Sizes> sizes;
    for (int a : {1, 2, 3, 6})
        for (int b : {1, 2, 3, 5})
            for (int c : {1, 2, 4}) sizes.push_back({a, b, c});
    return sizes;
}

TEST_F(RainbowCyclic, AgreesWithPlainEvaluationOnCyclicKeys) {
    for (const Sizes& size : many_sizes())
        for (unsigned seed = 0; seed < 4; ++seed) {
            std::mt19937 rng(seed);
            const Polynomials key = mqkit::sigtools::random_rbcyclic_key(rng, size.v1, size.o1, size.o2);
            const std::vector<int> s = mqkit::sigtools::random_elements(rng, key.n);
            const std::vector<int> truth = plain_values(key, s);
            install(key, size.v1, size.o1, s, truth);
            signverificationcyclic();
            SCOPED_TRACE("seed " + std::to_string(seed) + " v1 " + std::to_string(size.v1) + " o1 " +
                         std::to_string(size.o1) + " o2 " + std::to_string(size.o2));
            EXPECT_EQ(std::vector<int>(hash_verify, hash_verify + m), truth);
            EXPECT_EQ(result, 1);

            // One wrong value: evaluation stops there, later entries read 0.
            const int wrong = static_cast<int>(seed % key.count);
            // The global copy is altered, so truth keeps the right values. The remainder moves the
            // wrong value around: with two polynomials, seeds 0 to 3 hit 0, 1, 0 and 1.
            hashvalue[wrong] ^= 1;
            signverificationcyclic();
            EXPECT_EQ(result, 0);
            // For m = 4 and wrong = 1, entries 0 and 1 hold computed values and entries 2 and 3
            // read 0. The run before filled all m entries, so the zeros also show that old results
            // do not survive into a new run.
            for (int k = 0; k < m; ++k) EXPECT_EQ(hash_verify[k], k <= wrong ? truth[k] : 0) << "k " << k;
        }
}

// Any single change to a key gives the values of the key that the block
// relations imply from it: entries the verification must not read change
// nothing, and every other entry moves the polynomials it reaches.
TEST_F(RainbowCyclic, ReadsExactlyTheEntriesTheBlocksDoNotDetermine) {
    for (const Sizes& size : many_sizes())
        for (unsigned seed = 0; seed < 3; ++seed) {
            std::mt19937 rng(1000 + seed);
            Polynomials key = mqkit::sigtools::random_rbcyclic_key(rng, size.v1, size.o1, size.o2);
            const std::vector<int> s = mqkit::sigtools::random_elements(rng, key.n);
            for (int trial = 0; trial < 20; ++trial) {
                Polynomials changed = key;
                const int k = std::uniform_int_distribution<int>(0, key.count - 1)(rng);
                const int r = std::uniform_int_distribution<int>(0, key.n)(rng);
                const int c = std::uniform_int_distribution<int>(0, key.n)(rng);
                // The mask is never 0, so the entry does change. Row and column may be n, the last
                // of the n + 1, and may also lie below the diagonal.
                changed.at(k, r, c) ^= 1 + std::uniform_int_distribution<int>(0, 254)(rng);
                Polynomials implied = changed;
                // A change to an entry that other blocks are derived from is carried into them
                // here, while a derived entry is set back to what the relations give. truth is
                // thus the result for a verification that reads only the independent entries.
                mqkit::sigtools::impose_cyclic_blocks(implied, size.v1, size.o1);
                const std::vector<int> truth = plain_values(implied, s);
                // The hash values passed are those expected for the changed key: a mismatch would
                // end the evaluation early and leave the later polynomials unchecked.
                install(changed, size.v1, size.o1, s, truth);
                signverificationcyclic();
                ASSERT_EQ(std::vector<int>(hash_verify, hash_verify + m), truth)
                    << "seed " << seed << " sizes " << size.v1 << "/" << size.o1 << "/" << size.o2
                    << " entry [" << k << "][" << r << "][" << c << "]";
                ASSERT_EQ(result, 1);
            }
        }
}

TEST_F(RainbowCyclic, ParametersOutsideTheNeedsEvaluateNothing) {
    // The rows have, in turn, v1 below 1, v1 equal to v2, v2 equal to n, o1 of 0, o1 equal to m,
    // which leaves nothing for o2, and a negative n.
    const int bad[][5] = {  // n, m, o1, v1, v2
        {5, 3, 1, 0, 2}, {5, 3, 1, 2, 2}, {5, 3, 1, 2, 5}, {5, 3, 0, 2, 3}, {5, 3, 3, 2, 3}, {-1, 3, 1, 1, 2}};
    for (const auto& p : bad) {
        n = p[0]; m = p[1]; o1 = p[2]; v1 = p[3]; v2 = p[4];
        mqkit::sigtools::release_public_key();  // nothing to read: a read would crash
        signverificationcyclic();
        EXPECT_EQ(result, 0);
    }
}

TEST_F(RainbowCyclic, ReportBytesListAllValuesAndASecondReportReplacesTheFirst) {
    std::filesystem::create_directories(std::filesystem::path(report_path()).parent_path());
    std::mt19937 rng(5);
    const Polynomials key = mqkit::sigtools::random_rbcyclic_key(rng, 2, 2, 2);
    const std::vector<int> s = mqkit::sigtools::random_elements(rng, key.n);
    std::vector<int> hash = plain_values(key, s);
    hash[0] ^= 1;
    install(key, 2, 2, s, hash);
    signverificationcyclic();
    print_signatureverification(result);
    // hash[0] is still flipped at this point, so the XOR gives back the computed value. Evaluation
    // stopped at polynomial 0, which leaves the other three of the m = 2 + 2 = 4 values as zeros.
    EXPECT_EQ(sigtest::read_file(report_path()),
              "\n\nSignature Verification\n\nHash values generated by verification process\n\nHashvalue= (" +
                  std::to_string(hash[0] ^ 1) +
                  ", 0, 0, 0)\n\n\nHash values generated by verification process are not equal to original "
                  "Hashvalues\nSo Signature Authentication Failed");
    hash[0] ^= 1;
    // install copies, so the restored value reaches the global only through a second call. The
    // comparison of the whole file below would fail if the second report were appended to the
    // first.
    install(key, 2, 2, s, hash);
    signverificationcyclic();
    print_signatureverification(result);
    std::string list;
    for (int k = 0; k < 4; ++k) list += (k ? ", " : "") + std::to_string(hash[k]);
    EXPECT_EQ(sigtest::read_file(report_path()),
              "\n\nSignature Verification\n\nHash values generated by verification process\n\nHashvalue= (" + list +
                  ")\n\n\nHash values generated by verification process are equal to original Hashvalues\n"
                  "So Signature Authenticated");
}

TEST_F(RainbowCyclic, AReportThatCannotBeCreatedIsToldOnStandardError) {
    testing::internal::CaptureStderr();
    // Unlike the test before, this one makes no directory for the report, so the file cannot be
    // created.
    print_signatureverification(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot create the verification report " + report_path() + "\n");
    EXPECT_FALSE(mqkit::sigtools::last_report_written());
}

// The program on its fixed files or on the files its arguments name.
TEST_F(RainbowCyclic, ProgramTakesItsFilesFromItsArgumentsAndNamesThemInItsMessages) {
    using mqkit::sigtools::run_verify_rbcyclic;
    std::mt19937 rng(3);
    // The sizes fit the key: v2 = 2 + 2 = 4, m = 2 + 2 = 4 and n = 4 + 2 = 6. The values files
    // written below therefore hold four hash values and six signature values.
    const mqkit::keyfiles::RainbowKey key{2, 2, 2, 4, 4, 6, mqkit::sigtools::random_rbcyclic_key(rng, 2, 2, 2)};
    const std::vector<int> s = mqkit::sigtools::random_elements(rng, key.n);
    ASSERT_TRUE(mqkit::keyfiles::write_rbcyclic_public_key(at("/k.txt"), key, key.key));
    ASSERT_TRUE(mqkit::keyfiles::write_signature_and_hash(at("/v.txt"), {plain_values(key.key, s), s}));

    const sigtest::EntryResult ok = sigtest::call(run_verify_rbcyclic, {at("/k.txt"), at("/v.txt")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "Signature Authenticated\n");
    EXPECT_EQ(ok.err, "verify_rbcyclic: the report is in " + report_path() + "\n");

    // The fixed files are not there: a named key file that is not there either is refused.
    const sigtest::EntryResult missing = sigtest::call(run_verify_rbcyclic, {"/nonexistent/key.txt"});
    // A single argument replaces only the key path. The signature and hash values are still looked
    // for in their fixed place, which is why the second detail names values_path().
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "Unable to open Public Key fileUnable to open file");
    EXPECT_EQ(missing.err, "\n/nonexistent/key.txt cannot be opened: no such file or directory\n\n" + values_path() +
                               " cannot be opened: no such file or directory\n"
                               "verify_rbcyclic: the public key, signature and hash files cannot be used (see the "
                               "messages on standard output and the details above)\n");

    // The key file holds v2 = n: named with the parameters.
    std::string text = sigtest::read_file(at("/k.txt"));
    // The text replaced is five characters long, line breaks included. If the file did not hold
    // it, find would give npos and replace would throw, so the edit cannot be missed unnoticed.
    text.replace(text.find("v2\n4\n"), 5, "v2\n6\n");
    sigtest::write_file(at("/k.txt"), text);
    const sigtest::EntryResult params = sigtest::call(run_verify_rbcyclic, {at("/k.txt"), at("/v.txt")});
    EXPECT_EQ(params.status, 2);
    // Both files load without a message, so standard output stays empty; the refusal comes from
    // the parameter check, as v2 = 6 is not below n = 6.
    EXPECT_EQ(params.out, "");
    EXPECT_EQ(params.err, "verify_rbcyclic: " + at("/k.txt") +
                              ": n = 6, m = 4, o1 = 2, v1 = 2, v2 = 6: the parameters must satisfy 1 <= v1 < v2 < n\n");

    // A signature value outside the field, named as the signature, with its place.
    sigtest::write_file(at("/v.txt"), "Hashvalue\n0 0 0 0\nSignature\n1 2 3 4 256 5\n");
    // The key file still holds the altered v2 of the step before, so it is written anew to leave
    // the signature value as the only fault.
    ASSERT_TRUE(mqkit::keyfiles::write_rbcyclic_public_key(at("/k.txt"), key, key.key));
    const sigtest::EntryResult range = sigtest::call(run_verify_rbcyclic, {at("/k.txt"), at("/v.txt")});
    EXPECT_EQ(range.status, 2);
    EXPECT_EQ(range.err, "verify_rbcyclic: signature[4] = 256 is outside 0 to 255 (" + at("/v.txt") +
                             ", line 4, value 5)\n");

    // A hash value that is no number is no longer read as 0 and verified.
    sigtest::write_file(at("/v.txt"), "Hashvalue\n0 0 0 O\nSignature\n1 2 3 4 5 6\n");
    const sigtest::EntryResult letter = sigtest::call(run_verify_rbcyclic, {at("/k.txt"), at("/v.txt")});
    EXPECT_EQ(letter.status, 2);
    EXPECT_EQ(letter.out, "");
    // The fourth hash value is the letter O, so reading fails before there is a number to check.
    // The detail therefore starts with the place in the file, and the program's general refusal
    // follows it, whereas the 256 above was read as a number and refused by its range.
    EXPECT_EQ(letter.err, at("/v.txt") + ", line 2, value 4: \"O\" is not a whole number (hashvalue[3])\n"
                          "verify_rbcyclic: the public key, signature and hash files cannot be used (see the messages "
                          "on standard output and the details above)\n");
}

}  // namespace
