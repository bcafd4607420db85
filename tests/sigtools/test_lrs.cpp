/*
 * Checks the LRS signature verification against a plain evaluation of the same public key, over
 * random keys of many sizes. The verification takes its input from global variables, so the
 * fixture points these at the test's own key and vectors, signverification_LRS runs, and
 * hash_verify and result are compared afterwards. Further tests cover refused sizes, the exact
 * bytes of the report and the whole program run on files.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "field/basic.hpp"
#include "sigtools/examples.hpp"
#include "sigtools/programs.hpp"
#include "sigtools/signverilrs.hpp"
#include "tests/sigtools/sig_test_support.hpp"

namespace {

using mqkit::keyfiles::LrsKey;
using Polynomials = mqkit::mq::PolynomialSet<int>;

class LrsVerification : public sigtest::TempRootTest {
protected:
    // The globals only borrow: they point into the arguments, so the vectors must outlive the
    // verification and must not be resized before it. In return, a later change to an element,
    // such as a flipped hash value, is seen by the next run without a new install.
    void install(Polynomials& key, std::vector<int>& connection, std::vector<int>& s, std::vector<int>& hash) {
        pointers_ = key.pointers();
        n = key.n;
        oilvariables = key.count;
        matrix_PK = pointers_.matrices.data();
        conn_poly_array = connection.data();
        message = s.data();
        hashvalue = hash.data();
    }
    static std::vector<int> plain_values(const Polynomials& key, const std::vector<int>& s) {
        return mqkit::sigtools::matrix_values(key, s);
    }
    // matrix_PK points into this table, so it is a member: a local in install would be gone before
    // the verification reads it.
    Polynomials::Pointers pointers_;
};

struct Sizes { int o, n; };

std::vector<Sizes> many_sizes() {
    std::vector<Sizes> sizes;
    for (int o = 0; o <= 6; ++o) {
        // The smallest accepted n is 2*o - 2, except that o = 1 needs n = 1 and not 0.
        const int lowest = o <= 1 ? (o == 0 ? 0 : 1) : 2 * o - 2;
        // Steps of one cover the sizes next to the limit, steps of three the rest: o = 3 gives n =
        // 4, 5, 6, 7, 10 and 13.
        for (int nn = lowest; nn <= 2 * o + 7; nn += (nn < lowest + 3 ? 1 : 3)) sizes.push_back({o, nn});
    }
    return sizes;
}

TEST_F(LrsVerification, RecurrenceContinuesTheInitialValues) {
    std::vector<int> g{2, 3};
    conn_poly_array = g.data();
    int start[2] = {5, 7};
    int* sequence = lfsrgenerator(start, 2, 4);
    // The first coefficient goes with the newest value and the second with the one before it; the
    // next step then takes third as its newest value.
    const int third = mulTable(7, 2) ^ mulTable(5, 3);
    EXPECT_EQ(std::vector<int>(sequence, sequence + 4),
              (std::vector<int>{5, 7, third, mulTable(third, 2) ^ mulTable(7, 3)}));
    delete[] sequence;
    sequence = lfsrgenerator(start, 2, 2);  // N = L: a copy
    EXPECT_EQ(std::vector<int>(sequence, sequence + 2), (std::vector<int>{5, 7}));
    delete[] sequence;
}

TEST_F(LrsVerification, AgreesWithPlainEvaluationAndFlagsOneWrongValue) {
    for (const Sizes& size : many_sizes())
        for (unsigned seed = 0; seed < 3; ++seed) {
            // n stays below 50 and o*50 + n below 1000, so no two runs start from the same seed.
            std::mt19937 rng(seed * 1000 + size.o * 50 + size.n);
            LrsKey lrs = mqkit::sigtools::random_lrs_key(rng, size.o, size.n);
            std::vector<int> s = mqkit::sigtools::random_elements(rng, size.n);
            std::vector<int> hash = plain_values(lrs.key, s);
            const std::vector<int> truth = hash;
            install(lrs.key, lrs.connection, s, hash);
            signverification_LRS();
            SCOPED_TRACE("seed " + std::to_string(seed) + " o " + std::to_string(size.o) + " n " + std::to_string(size.n));
            EXPECT_EQ(std::vector<int>(hash_verify, hash_verify + size.o), truth);
            EXPECT_EQ(result, 1);
            // With no polynomials there is no value to spoil, and seed % size.o would divide by
            // zero.
            if (size.o == 0) continue;
            hash[seed % size.o] ^= 1;
            signverification_LRS();
            EXPECT_EQ(result, 0);
            // A mismatch lowers result but does not stop the evaluation, so every computed value
            // is still there.
            EXPECT_EQ(std::vector<int>(hash_verify, hash_verify + size.o), truth);
        }
}

// Any single change gives the values of the key whose recurrence rows are
// continued from the changed one: the generated entries of the recurrence rows
// and the entries below the diagonal are never read; all others are.
TEST_F(LrsVerification, ReadsExactlyTheEntriesTheRecurrenceDoesNotDetermine) {
    for (const Sizes& size : many_sizes()) {
        if (size.o == 0) continue;
        std::mt19937 rng(77 + size.o * 31 + size.n);
        LrsKey lrs = mqkit::sigtools::random_lrs_key(rng, size.o, size.n);
        std::vector<int> s = mqkit::sigtools::random_elements(rng, size.n);
        for (int trial = 0; trial < 30; ++trial) {
            Polynomials changed = lrs.key;
            const int k = std::uniform_int_distribution<int>(0, size.o - 1)(rng);
            const int r = std::uniform_int_distribution<int>(0, size.n)(rng);
            const int c = std::uniform_int_distribution<int>(0, size.n)(rng);
            // The mask lies between 1 and 255, so the XOR is certain to change the entry.
            changed.at(k, r, c) ^= 1 + std::uniform_int_distribution<int>(0, 254)(rng);
            Polynomials implied = changed;
            // A changed entry that the recurrence generates is overwritten here, while a change to
            // an entry it starts from spreads to those continued from it. The verification is
            // given changed, not implied, and must still arrive at the same values.
            mqkit::sigtools::impose_lrs_structure(implied, lrs.connection);
            std::vector<int> truth = plain_values(implied, s);
            install(changed, lrs.connection, s, truth);
            signverification_LRS();
            ASSERT_EQ(std::vector<int>(hash_verify, hash_verify + size.o), truth)
                << "o " << size.o << " n " << size.n << " entry [" << k << "][" << r << "][" << c << "]";
        }
    }
}

TEST_F(LrsVerification, TooFewVariablesEvaluateNothing) {
    // Three polynomials need n of at least 2*3 - 2 = 4 and five need 8, so 3 and 7 are each one
    // short; the last pair has a negative count.
    for (const Sizes& bad : {Sizes{1, 0}, Sizes{3, 3}, Sizes{5, 7}, Sizes{-1, 4}}) {
        n = bad.n;
        oilvariables = bad.o;
        matrix_PK = nullptr;  // would crash if read
        signverification_LRS();
        EXPECT_EQ(result, 0) << "o " << bad.o << " n " << bad.n;
    }
}

TEST_F(LrsVerification, ReportBytesWithNoPolynomial) {
    std::filesystem::create_directories(at("/lrsuov_output"));
    Polynomials key(0, 4);
    std::vector<int> g, s{1, 2, 3, 4}, hash;
    install(key, g, s, hash);
    signverification_LRS();
    // With no values to compare there can be no mismatch, so an empty key counts as authenticated.
    EXPECT_EQ(result, 1);
    print_signatureverification(result);
    EXPECT_EQ(sigtest::read_file(at("/lrsuov_output/Signature Verification.txt")),
              "Signature Verification\n\nHash values generated by verification process\n\nHashvalue= ()\n"
              "\n\nHash values generated by verification process are equal to original Hashvalues\n"
              "So Signature Authenticated");
}

// The program: a spoiled hash value gives status 1 and a report of every
// value; too few variables are refused with the key file named.
TEST_F(LrsVerification, ProgramReportsEveryValueAndRefusesTooFewVariables) {
    using mqkit::sigtools::run_verify_lrs;
    std::mt19937 rng(9);
    const LrsKey lrs = mqkit::sigtools::random_lrs_key(rng, 3, 5);
    const std::vector<int> s = mqkit::sigtools::random_elements(rng, 5);
    std::vector<int> hash = plain_values(lrs.key, s);
    const std::vector<int> truth = hash;
    // Only the claimed hash in the values file is wrong. The report prints the computed values,
    // which is why it is compared with truth and not with hash.
    hash[0] ^= 1;
    ASSERT_TRUE(mqkit::keyfiles::write_lrs_public_key(at("/k.txt"), lrs.key, lrs.connection));
    ASSERT_TRUE(mqkit::keyfiles::write_signature_and_hash(at("/v.txt"), {hash, s}));
    const sigtest::EntryResult failed = sigtest::call(run_verify_lrs, {at("/k.txt"), at("/v.txt")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "Signature Authentication Failed\n");
    const std::string report = at("/lrsuov_output/Signature Verification.txt");
    EXPECT_EQ(failed.err, "verify_lrs: the report is in " + report + "\n");
    EXPECT_EQ(sigtest::read_file(report),
              "Signature Verification\n\nHash values generated by verification process\n\nHashvalue= (" +
                  std::to_string(truth[0]) + ", " + std::to_string(truth[1]) + ", " + std::to_string(truth[2]) +
                  ")\n\n\nHash values generated by verification process are not equal to original Hashvalues\n"
                  "So Signature Authentication Failed");

    std::string rows;
    // Three polynomials of n + 1 = 3 rows each make nine rows, so the file is complete in shape
    // and is refused only because n = 2 is below 2*3 - 2 = 4.
    for (int i = 0; i < 9; ++i) rows += "0 0 0\n";
    sigtest::write_file(at("/k.txt"), "o\n3\nn\n2\npk\n" + rows + "ConnectionPolynomial\n1 2 3\n");
    sigtest::write_file(at("/v.txt"), "Hashvalue\n0 0 0\nSignature\n3 4\n");
    const sigtest::EntryResult few = sigtest::call(run_verify_lrs, {at("/k.txt"), at("/v.txt")});
    EXPECT_EQ(few.status, 2);
    EXPECT_EQ(few.err, "verify_lrs: " + at("/k.txt") + ": n = 2, o = 3: n must be at least 2*o - 2\n");
}

}  // namespace
