/*
 * Hands the arguments and standard streams to run_verify_rbcyclic and returns its status.
 */
#include <iostream>

#include "sigtools/programs.hpp"

int main(int argc, char** argv) {
    return mqkit::sigtools::run_verify_rbcyclic(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr);
}
