/*
 * Wraps standard input's descriptor in a throwing buffer and returns run_quadstream's status as
 * the exit status.
 */
#include <unistd.h>

#include <iostream>

#include "quadstream/descriptor_input.hpp"
#include "quadstream/quadstream.hpp"

int main(int argc, char** argv) {
    mqkit::quadstream::DescriptorInput input(STDIN_FILENO);
    std::istream in(&input);
    return mqkit::run_quadstream(mqkit::arguments_of(argc, argv), in, std::cout, std::cerr);
}
