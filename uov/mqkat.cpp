/*
 * Passes the command line and standard streams to run_mqkat and exits with its status.
 */
#include <iostream>

#include "uov/programs.hpp"

int main(int argc, char** argv) { return mqkit::uov::run_mqkat(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr); }
