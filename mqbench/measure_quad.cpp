#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "measurement/statistics.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/summary.hpp"
#include "common/memory_budget.hpp"
#include "engine/gf2/gf2.hpp"
#include "quad/context.hpp"
#include "quad/engine_choice.hpp"
#include "quad/encryption.hpp"

namespace mqkit::mqbench {

std::uint64_t quad_bytes(int n, int L, const QuadEngine& engine) {
    const std::uint64_t bits = static_cast<std::uint64_t>(n);
    const std::uint64_t rows = bits * (bits + 1) / 2 + 1;
    const std::uint64_t row_bytes = (bits + 63) / 64 * 8;
    std::uint64_t bytes = 4 * rows * row_bytes + 2 * bits * static_cast<std::uint64_t>(L) / 8 + 4096;
    if (engine.backend)  // the engine's tables of both pairs
        bytes += engine::gf2::QuadTables::table_bytes_for(n, {});
    return bytes;
}

Row measure_quad(const QuadConfig& config, long long reps, long long warmup, std::uint64_t seed) {
    std::srand(static_cast<unsigned>(seed));
    srandom(static_cast<unsigned>(seed));
    quad::Context context;
    context.n = config.n;
    context.L = config.L;
    context.evaluator = &quad::evaluate_with_m4ri;
    quad::draw_systems_key_iv(context);

    const std::string_view engine_name = name(config.engine);
    const std::string problem = quad::use_engine(context, engine_name, MemoryBudget::of_this_machine());
    if (!problem.empty()) throw std::runtime_error("the " + std::string(engine_name) + " engine: " + problem);

    mzd_t* state = nullptr;
    mzd_t* keystream = nullptr;
    // Derives the state from key and IV and produces the L blocks.
    auto run = [&] {
        quad::derive_initial_state(context, state);
        quad::generate_blocks(context, state, keystream);
    };
    // A new key and IV each run (the tables are per system): a run reads the
    // table lines of new states, not those the same states left cached.
    const Summary summary = timed(
        reps, warmup, [&](long long) { quad::draw_key_iv(context); }, [&](long long) { run(); });
    if (state) mzd_free(state);
    if (keystream) mzd_free(keystream);

    Row row;
    row.command = "quad";
    row.field = 2;
    row.scheme = "quad";
    row.engine = engine_name;
    row.n = config.n;
    row.m = config.n;
    row.L = config.L;
    row.reps = reps;
    row.warmup = warmup;
    put_ticks(row, summary);
    row.ticks_per_bit = summary.median / (static_cast<double>(config.n) * config.L);
    row.key_bytes = 4 * (static_cast<std::uint64_t>(config.n) * (config.n + 1) / 2 + 1) * ((config.n + 63) / 64 * 8);
    row.seed = seed;
    row.config = config.index;
    return row;
}

}  // namespace mqkit::mqbench
