/*
 * Wraps the descriptors of standard input and output in throwing stream buffers and returns what
 * run_quadstream makes of them as exit status.
 */
#include <unistd.h>

#include <iostream>

#include "quadstream/descriptor_input.hpp"
#include "quadstream/descriptor_output.hpp"
#include "quadstream/quadstream.hpp"

int main(int argc, char** argv) {
    mqkit::quadstream::DescriptorInput input(STDIN_FILENO);
    std::istream in(&input);
    mqkit::quadstream::DescriptorOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    return mqkit::run_quadstream(mqkit::arguments_of(argc, argv), in, out, std::cerr);
}
