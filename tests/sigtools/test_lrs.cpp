#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "field/basic.hpp"
#include "sigtools/key_files.hpp"
#include "tests/sigtools/sig_test_support.hpp"
#include "sigtools/signverilrs.hpp"

int n = 0;
int oilvariables = 0;
int*** matrix_PK = nullptr;
int* message = nullptr;
int* hashvalue = nullptr;
int* conn_poly_array = nullptr;

namespace {

using mqkit::sigtools::LrsKey;
using mqkit::sigtools::MatrixKey;

class LrsVerification : public sigtest::TempRootTest {
protected:
    void install(MatrixKey& key, std::vector<int>& connection, std::vector<int>& s, std::vector<int>& hash) {
        pointers_ = key.pointers();
        n = key.n;
        oilvariables = key.count;
        matrix_PK = pointers_.matrices.data();
        conn_poly_array = connection.data();
        message = s.data();
        hashvalue = hash.data();
    }
    static std::vector<int> plain_values(const MatrixKey& key, const std::vector<int>& s) {
        std::vector<int> values;
        for (int k = 0; k < key.count; ++k) values.push_back(key.value(k, s));
        return values;
    }
    MatrixKey::Pointers pointers_;
};

struct Sizes { int o, n; };

std::vector<Sizes> many_sizes() {
    std::vector<Sizes> sizes;
    for (int o = 0; o <= 6; ++o) {
        const int lowest = o <= 1 ? (o == 0 ? 0 : 1) : 2 * o - 2;
        for (int nn = lowest; nn <= 2 * o + 7; nn += (nn < lowest + 3 ? 1 : 3)) sizes.push_back({o, nn});
    }
    return sizes;
}

TEST_F(LrsVerification, RecurrenceContinuesTheInitialValues) {
    std::vector<int> g{2, 3};
    conn_poly_array = g.data();
    int start[2] = {5, 7};
    int* sequence = lfsrgenerator(start, 2, 4);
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
            if (size.o == 0) continue;
            hash[seed % size.o] ^= 1;
            signverification_LRS();
            EXPECT_EQ(result, 0);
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
            MatrixKey changed = lrs.key;
            const int k = std::uniform_int_distribution<int>(0, size.o - 1)(rng);
            const int r = std::uniform_int_distribution<int>(0, size.n)(rng);
            const int c = std::uniform_int_distribution<int>(0, size.n)(rng);
            changed.at(k, r, c) ^= 1 + std::uniform_int_distribution<int>(0, 254)(rng);
            MatrixKey implied = changed;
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
    MatrixKey key(0, 4);
    std::vector<int> g, s{1, 2, 3, 4}, hash;
    install(key, g, s, hash);
    signverification_LRS();
    EXPECT_EQ(result, 1);
    print_signatureverification(result);
    EXPECT_EQ(sigtest::read_file(at("/lrsuov_output/Signature Verification.txt")),
              "Signature Verification\n\nHash values generated by verification process\n\nHashvalue= ()\n"
              "\n\nHash values generated by verification process are equal to original Hashvalues\n"
              "So Signature Authenticated");
}

}  // namespace
