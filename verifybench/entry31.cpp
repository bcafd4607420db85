/*
 * Fixes the bench's template argument at 31 and passes run's result back unchanged.
 */
#include "verifybench/Verification.hpp"

int run_verifybench31(const mqkit::Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
    return mqkit::verifybench::run<31>(args, in, out, err, mqkit::verifybench::program_options(in, err));
}
