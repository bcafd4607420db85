#pragma once
// The driver module `main` of quadcipher: the program's one entry.

#include <istream>
#include <ostream>
#include <string>

#include "common/memory_budget.hpp"
#include "common/root_path.hpp"
#include "common/program.hpp"

namespace mqkit::quad {

struct QuadcipherOptions {
    // Runs larger than this are refused and asked for again (tests and
    // fuzzing keep runs small with a fixed limit).
    MemoryBudget budget = MemoryBudget::of_this_machine();
    // The root the results go below where MQKIT_ROOT is not set; told before
    // the dialogue when they could not go there.
    std::string default_root = std::string(kDefaultRoot);
};

// The whole program. With no arguments: the dialogue on `in` / `out`, one run
// with its reports on `out`, the two result files; messages about bad input,
// the result directories and failed result files go to `err`. --help / -h and
// --version answer on `out`; any other argument is refused on `err`.
//
// Returns the exit status: 0 after a run, the choice 'e', --help or
// --version; 1 when the input ends or is not a number where a number is asked
// for, or when the result directories or files cannot be created or written
// (the directories are tried before anything is computed); 2 for an argument
// it does not take. Values out of range (n < 1, L < 1, n(n+1)/2 + 1 or n*L
// beyond a signed 32-bit int, a run beyond the memory budget) are reported on
// `err` and the same question is asked again.
int run_quadcipher(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_quadcipher(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err,
                   const QuadcipherOptions& options);

}  // namespace mqkit::quad
