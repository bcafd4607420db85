#pragma once
// The harness of the signature tools' fuzz targets. The parts of an input
// (cut at NUL bytes, see fuzz_support.hpp) become the program's fixed files
// below a temporary root; for a program that reads standard input, part 0 is
// standard input. The program's own entry runs on them; each target is a
// small file naming its entry and files.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "common/program.hpp"

namespace mqkit::fuzz {

struct DriverUnderTest {
    int (*run)(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
    bool standard_input;              // part 0 is standard input
    std::vector<const char*> files;   // below the root, one part each
};

// For LLVMFuzzerInitialize: a temporary root for the process.
void start_driver_fuzzing();

// Runs the driver on one input and checks its promises: the documented exit
// statuses only, and a message on standard error whenever it refuses input.
int fuzz_driver(const DriverUnderTest& driver, const std::uint8_t* data, std::size_t size);

}  // namespace mqkit::fuzz
