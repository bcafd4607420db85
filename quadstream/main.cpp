#include <iostream>

#include "quadstream/quadstream.hpp"

int main(int argc, char** argv) { return mqkit::run_quadstream(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr); }
