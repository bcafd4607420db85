#pragma once
// The engines mqbench measures, by name: the one place where backends join.
//   verify: `table` (the key form table's scalar core) and the vector
//           engine's backends (gfni512, gfni256, avx2, portable);
//   quad:   `m4ri` (the cipher's core with M4RI) and the GF(2) engine's
//           backends (avx512, avx2, portable).
// `auto` is the best one this processor runs.

#include <string>
#include <vector>

namespace mqkit::mqbench {

// Every name, whether this processor runs it or not.
std::vector<std::string> verify_engines();
std::vector<std::string> quad_engines();
std::string best_verify_engine();
std::string best_quad_engine();

// "" when this processor (and build) runs `name`; otherwise why not.
std::string verify_engine_problem(const std::string& name);
std::string quad_engine_problem(const std::string& name);

}  // namespace mqkit::mqbench
