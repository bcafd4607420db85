// The Google Benchmark programs' main: the library's own, after the process
// is told to keep the memory it frees (measurement/process_memory.hpp).

#include "benchmarks/run.hpp"
#include "measurement/process_memory.hpp"

int main(int argc, char** argv) {
    mqkit::keep_freed_memory();
    return mqkit::benchmarks::run_benchmarks(argc, argv);
}
