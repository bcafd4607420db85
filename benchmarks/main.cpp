// The Google Benchmark programs' main: the library's own, after the process
// is told to keep the memory it frees (measurement/process_memory.hpp).

#include <benchmark/benchmark.h>

#include "measurement/process_memory.hpp"

int main(int argc, char** argv) {
    mqkit::keep_freed_memory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
