// The program quadcipher; everything but its entry is in main.cpp.
#include <iostream>

#include "quad/main.hpp"

int main(int argc, char** argv) { return mqkit::quad::run_quadcipher(mqkit::arguments_of(argc, argv), std::cin, std::cout, std::cerr); }
