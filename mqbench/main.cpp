/*
 * Hands the arguments and standard streams to run_mqbench, whose result becomes the exit status.
 */
#include <iostream>

#include "measurement/process_memory.hpp"
#include "mqbench/mqbench.hpp"

int main(int argc, char** argv) {
    mqkit::keep_freed_memory();
    return mqkit::run_mqbench(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr);
}
