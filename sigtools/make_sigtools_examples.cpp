/*
 * Passes the command line and standard streams to run_make_sigtools_examples and returns its
 * status.
 */
#include <iostream>

#include "sigtools/programs.hpp"

int main(int argc, char** argv) {
    return mqkit::sigtools::run_make_sigtools_examples(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr);
}
