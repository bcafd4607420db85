/*
 * Hands the command line and standard streams to run_verifybench31, whose result becomes the exit
 * status.
 */
#include <iostream>

#include "verifybench/Verification.hpp"

int main(int argc, char** argv) { return run_verifybench31(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr); }
