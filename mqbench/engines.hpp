#pragma once
// The engines mqbench measures, by name: the one place where backends join.
//   verify: `table` (the key form table's scalar core) and the vector
//           engine's backends (gfni512, gfni256, avx2, portable);
//   quad:   `m4ri` (the cipher's core with M4RI) and the GF(2) engine's
//           backends (avx512, avx2, portable).
// `auto` is the best one this processor runs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mqkit::engine {
class Backend;
}
namespace mqkit::engine::gf2 {
enum class Backend;
}

namespace mqkit::mqbench {

// The verifier of a configuration.
struct VerifyEngine {
    const engine::Backend* backend = nullptr;  // null: the table core
    bool operator==(const VerifyEngine&) const = default;
};

// The cipher's evaluator of a configuration.
struct QuadEngine {
    std::optional<engine::gf2::Backend> backend;  // none: M4RI
    bool operator==(const QuadEngine&) const = default;
};

// The names the command line reads, written back (join_names of values.hpp
// takes lists of them).
std::string_view name(const VerifyEngine& engine);
std::string_view name(const QuadEngine& engine);

// Every name, whether this processor runs it or not.
std::vector<std::string> verify_engines();
std::vector<std::string> quad_engines();
std::string best_verify_engine();
std::string best_quad_engine();

// "" when this processor (and build) runs `name`; otherwise why not.
std::string verify_engine_problem(const std::string& name);
std::string quad_engine_problem(const std::string& name);

// The engine of a name this processor runs (see the problems above).
VerifyEngine verify_engine_named(const std::string& name);
QuadEngine quad_engine_named(const std::string& name);

// "a,b,c" of engine names, each run here: verify takes auto for the best,
// quad auto or fast (the cipher's word for it). The best is kept once, under
// its own name. A UsageError naming `option` otherwise.
std::vector<VerifyEngine> parse_verify_engines(std::string_view option, std::string_view text);
std::vector<QuadEngine> parse_quad_engines(std::string_view option, std::string_view text);

}  // namespace mqkit::mqbench
