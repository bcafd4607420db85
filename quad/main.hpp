#pragma once
// The driver module `main` of quadcipher.

#include <istream>
#include <ostream>

#include "common/memory_budget.hpp"

namespace mqkit::quad {

// The whole program: the dialogue on `in` / `out`, one run with its reports on
// `out`, the two result files. Messages about bad input and failed result
// files go to `err`. Returns the exit status: 0 after a run or the choice 'e';
// 1 when the input ends or is not a number where a number is asked for, or
// when a result file cannot be opened or written.
//
// Values out of range (n < 1, L < 1, n(n+1)/2 + 1 or n*L beyond a signed
// 32-bit int, a run beyond half of the memory this program may use) are
// reported on `err` and the same question is asked again.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err);

// The same with another memory budget (tests and fuzzing keep runs small with
// a fixed limit).
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const MemoryBudget& budget);

}  // namespace mqkit::quad
