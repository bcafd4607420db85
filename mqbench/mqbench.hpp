#pragma once
// mqbench: the toolkit from the command line. Subcommands verify, quad, sign,
// eval and merge; see `mqbench --help` and the README's mqbench section.

#include <istream>
#include <ostream>

#include "common/program.hpp"

namespace mqkit {

// Exit status 0; 2 for a command line that cannot be used (before any
// measurement); 1 when a run or a merge fails after it started.
int run_mqbench(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mqkit
