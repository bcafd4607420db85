#include <iostream>

#include "mqbench/mqbench.hpp"

int main(int argc, char** argv) { return mqkit::run_mqbench(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr); }
