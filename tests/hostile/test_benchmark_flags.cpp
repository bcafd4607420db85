// The Google Benchmark programs refuse an argument they do not know with the
// status of every program of the toolkit for a command line it cannot use.

#include <gtest/gtest.h>

#include "tests/support/run_program.hpp"

namespace {

TEST(BenchmarkPrograms, AnUnknownArgumentIsAUsageError) {
    for (const char* program : {VERIFIER_BENCHMARKS, QUAD_BENCHMARKS, GF2_BENCHMARKS, SIGN_BENCHMARKS, UOV_BENCHMARKS}) {
        const mqkit::testing::ProgramResult r = mqkit::testing::run_program(program, "", {}, {"--bogus"}, 60);
        EXPECT_EQ(r.status, 2) << program << ": " << r.err;
        EXPECT_NE(r.err.find("unrecognized command-line flag: --bogus"), std::string::npos) << program << ": " << r.err;
        EXPECT_EQ(r.out, "") << program;
    }
}

}  // namespace
