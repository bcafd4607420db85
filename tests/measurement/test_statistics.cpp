/*
 * Checks how timing samples are reduced to average, maximum and minimum, how these appear in the
 * text report, and how time and cycles are taken around a piece of work. The reductions return a
 * pointer to three values in that order. The array is reused by later calls, so a result must be
 * read or copied before the next call. The extremes start from fixed values, which can themselves
 * be reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "measurement/statistics.hpp"

namespace {

struct TimeCase {
    std::vector<double> samples;
    double average, maximum, minimum;
};

class AveMaxMin : public testing::TestWithParam<TimeCase> {};

TEST_P(AveMaxMin, Reduces) {
    auto c = GetParam();
    const double* r = ave_max_min(c.samples.data(), static_cast<int>(c.samples.size()));
    EXPECT_DOUBLE_EQ(r[0], c.average);
    EXPECT_EQ(r[1], c.maximum);
    EXPECT_EQ(r[2], c.minimum);
}

// The maximum starts at 0 and the minimum at 10000000. Samples 2e7 and 3e7 therefore report the
// minimum 1e7, and -1 and -3 report the maximum 0, although neither value was sampled.
INSTANTIATE_TEST_SUITE_P(
    Cases, AveMaxMin,
    testing::Values(TimeCase{{2.0, 4.0, 6.0}, 4.0, 6.0, 2.0},
                    // the fixed start values bound the reported extremes
                    TimeCase{{2e7, 3e7}, 2.5e7, 3e7, 10000000.0},
                    TimeCase{{-1.0, -3.0}, -2.0, 0.0, -3.0},
                    TimeCase{{5.0}, 5.0, 5.0, 5.0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Comparisons with NaN are false, so it cannot replace an extreme, but a sum that contains it is
// NaN.
TEST(AveMaxMin, NanNeverBecomesAnExtremeButPoisonsTheAverage) {
    std::vector<double> s{3.0, std::numeric_limits<double>::quiet_NaN(), 1.0};
    const double* r = ave_max_min(s.data(), 3);
    EXPECT_TRUE(std::isnan(r[0]));
    EXPECT_EQ(r[1], 3.0);
    EXPECT_EQ(r[2], 1.0);
}

TEST(AveMaxMin, OneArrayOverwrittenByEveryCall) {
    std::vector<double> a{1.0}, b{9.0};
    const double* first = ave_max_min(a.data(), 1);
    const double* second = ave_max_min(b.data(), 1);
    EXPECT_EQ(first, second);
    // The first pointer now reads the second call's result.
    EXPECT_EQ(first[0], 9.0);
}

TEST(AveMaxMinCpu, TruncatesAndStartsFromFixedValues) {
    std::vector<std::uint64_t> s{1, 2};
    const std::uint64_t* r = ave_max_min_cpu(s.data(), 2);
    // Integer division: 3 / 2 = 1.
    EXPECT_EQ(r[0], 1u);
    EXPECT_EQ(r[1], 2u);
    EXPECT_EQ(r[2], 1u);

    std::vector<std::uint64_t> big{2000000000ull, 3000000000ull};
    r = ave_max_min_cpu(big.data(), 2);
    EXPECT_EQ(r[0], 2500000000ull);
    // The minimum starts at 1000000000, below both samples.
    EXPECT_EQ(r[2], 1000000000ull);
}

TEST(AveMaxMinCpu, SumWrapsModulo2To64) {
    std::vector<std::uint64_t> s{~0ull, 3};
    const std::uint64_t* r = ave_max_min_cpu(s.data(), 2);
    EXPECT_EQ(r[0], 1u);  // (2^64 - 1 + 3) mod 2^64 = 2, halved
    EXPECT_EQ(r[1], ~0ull);
}

TEST(StatisticsReport, ExactText) {
    std::vector<double> t{2.0, 4.0, 6.5};
    std::vector<std::uint64_t> c{10, 20, 31};
    std::ostringstream out;
    mqkit::print_statistics_report(out, t.data(), c.data(), 3);
    // The stream prints six significant digits, so 12.5 / 3 appears as 4.16667, while the cycle
    // average 61 / 3 is cut to 20.
    EXPECT_EQ(out.str(),
              "Time Elapsed in  Micro-Seconds for Signature Verification\n"
              "Average Time: 4.16667\nMaximum Time: 6.5\nMinimum Time: 2"
              "\n\nNumber of Cpu Cycles used for Signature Verification\n"
              "Average Cpu Cycles: 20\nMaximum Cpu Cycles: 31\nMinimum Cpu Cycles: 10");
}

TEST(MeasurementBracket, CountsInsideTheTimedInterval) {
    Timer1 timer;
    std::uint64_t cycles = 0;
    // volatile keeps the loop from being optimised away, which would leave nothing to measure.
    volatile double sink = 0;
    measurement_bracket(timer, cycles, [&] {
        for (int i = 0; i < 100000; ++i) sink = sink + i;
    });
    EXPECT_GT(cycles, 0u);
    const double t = timer.getElapsedTimeInMicroSec();
    EXPECT_GE(t, 0.0);
    EXPECT_EQ(timer.getElapsedTimeInMicroSec(), t);  // stopped: the interval is fixed
}

TEST(Rdtsc, NeverRunsBackwards) {
    std::uint64_t previous = rdtsc();
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = rdtsc();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
