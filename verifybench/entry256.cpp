/*
 * Instantiates the bench for 256; program_options gets the input stream before run starts.
 */
#include "verifybench/Verification.hpp"

int run_verifybench256(const mqkit::Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
    return mqkit::verifybench::run<256>(args, in, out, err, mqkit::verifybench::program_options(in, err));
}
