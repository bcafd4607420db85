/*
 * Runs the benchmark on the standard streams with a fixed 10000, taking no command-line arguments.
 */
#include <iostream>

#include "verifybench/Verification.hpp"

int main() { return mqkit::mq::run_verifybench(std::cin, std::cout, std::cerr, 10000); }
