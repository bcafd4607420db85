#pragma once
// The choice of how a context evaluates its systems: M4RI's product (the
// default) or the GF(2) engine of engine/gf2 on tables built once per key.

#include <string>
#include <string_view>

#include "common/memory_budget.hpp"
#include "quad/context.hpp"

namespace mqkit::quad {

// The engine's evaluator: P and Q are evaluated together and the other
// system's output is kept for the next call at the same state, so a block
// costs one engine step; S0 and S1 have tables of their own, since a loading
// step needs only one of them. Falls back to M4RI when the context holds no
// tables for its current systems.
mzd_t* evaluate_with_gf2(const Context& context, System which, const mzd_t* state);

// "m4ri" gives the context M4RI's evaluator; "fast" (the best backend) or a
// backend name ("avx512", "avx2", "portable") builds the engine's tables from
// the context's current systems and gives it the engine's evaluator. An empty
// result on success, else a message (unknown name, backend missing on this
// processor, tables beyond the budget or not allocated) and the
// context keeps M4RI's evaluator.
std::string use_engine(Context& context, std::string_view name, const MemoryBudget& budget);

// The engine the environment names: MQKIT_QUAD_ENGINE, "m4ri" when unset.
std::string engine_from_environment();

}  // namespace mqkit::quad
