#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "mqbench/mqbench.hpp"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Freed memory stays in the process: otherwise glibc maps each large key
    // array afresh and returns it at once, and the first configuration of a
    // run pays a page fault per 4 KiB at every key generation (Rainbow
    // (36, 32, 32): 11M ticks a key instead of 3M) while the later ones, after
    // glibc has raised its thresholds, do not.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    return mqkit::run_mqbench(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr);
}
