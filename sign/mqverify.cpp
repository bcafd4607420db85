/*
 * Hands the command line and the standard streams to run_mqverify; its result is the exit status.
 */
#include <iostream>

#include "sign/programs.hpp"

int main(int argc, char** argv) {
    return mqkit::sign::run_mqverify(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr);
}
