#pragma once
// The choice of how a context evaluates its systems: M4RI's product (the
// default) or the GF(2) engine of engine/gf2 on tables built once per key.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/memory_budget.hpp"
#include "engine/gf2/gf2.hpp"
#include "engine/registry.hpp"
#include "quad/context.hpp"

namespace mqkit::quad {

// The engine's evaluator: P and Q are evaluated together and the other
// system's output is kept for the next call at the same state, so a block
// costs one engine step; S0 and S1 have tables of their own, since a loading
// step needs only one of them. Falls back to M4RI when the context holds no
// tables for its current systems.
void evaluate_with_gf2(const Context& context, System which, const std::uint64_t* state, std::uint64_t* out);

// The names use_engine takes: "m4ri", "fast", "auto" (the same as fast, the
// word mqbench quad and the vector engine take), then the GF(2) engine's
// backends fastest first.
std::vector<std::string_view> engine_names();

// Why `name` cannot be used on this processor and build (Refusal::none when
// it can): unknown, or a backend this build or processor lacks.
engine::Refusal engine_refusal(std::string_view name);

// The message of a refusal other than none, `names` listed for an unknown
// name: "unknown engine \"turbo\" (m4ri, fast, auto, avx512, avx2 or portable)",
// "the engine avx512 is not available on this processor".
std::string refusal_message(std::string_view name, engine::Refusal refusal, std::span<const std::string_view> names);

// "m4ri" gives the context M4RI's evaluator; "fast" or "auto" (the best backend) or a
// backend name ("avx512", "avx2", "portable") builds the engine's tables from
// the context's current systems and gives it the engine's evaluator. An empty
// result on success, else a message (unknown name, backend missing on this
// processor, tables beyond the budget or not allocated) and the
// context keeps M4RI's evaluator.
std::string use_engine(Context& context, std::string_view name, const MemoryBudget& budget);

// Gives the context the engine's evaluator on `tables`, built from the
// context's current systems (gf2::QuadTables::create on their rows), for
// callers that choose the tables' blocks themselves.
void use_tables(Context& context, std::unique_ptr<engine::gf2::QuadTables> tables);

// The engine the environment names: MQKIT_QUAD_ENGINE, "m4ri" when unset.
std::string engine_from_environment();

}  // namespace mqkit::quad
