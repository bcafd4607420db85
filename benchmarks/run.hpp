#pragma once
// The end of every benchmark program's main: Google Benchmark reads its flags
// and runs the benchmarks. An argument it does not know is refused with the
// toolkit's status for a command line that cannot be used.

#include <benchmark/benchmark.h>

#include "common/program.hpp"

namespace mqkit::benchmarks {

inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return kUsageError;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace mqkit::benchmarks
