#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "measurement/statistics.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/summary.hpp"
#include "engine/gf2/gf2.hpp"
#include "engine/gf2/m4ri_rows.hpp"
#include "quad/context.hpp"
#include "quad/encryption.hpp"

namespace mqkit::mqbench {

std::uint64_t quad_bytes(int n, int L) {
    const std::uint64_t bits = static_cast<std::uint64_t>(n);
    const std::uint64_t rows = bits * (bits + 1) / 2 + 1;
    const std::uint64_t row_bytes = (bits + 63) / 64 * 8;
    return 4 * rows * row_bytes + 2 * bits * static_cast<std::uint64_t>(L) / 8 + 4096;
}

Row measure_quad(const QuadConfig& config, long long reps, long long warmup, std::uint64_t seed) {
    std::srand(static_cast<unsigned>(seed));
    srandom(static_cast<unsigned>(seed));
    quad::Context context;
    context.n = config.n;
    context.L = config.L;
    context.evaluator = &quad::evaluate_with_m4ri;
    quad::draw_systems_key_iv(context);

    mzd_t* state = nullptr;
    mzd_t* keystream = nullptr;
    std::unique_ptr<engine::gf2::QuadKeystream> fast;
    std::vector<std::uint64_t> key_words, blocks;
    const int words = engine::gf2::state_words(config.n);
    if (config.engine != "m4ri") {
        const auto P = engine::gf2::rows_of(context.P), Q = engine::gf2::rows_of(context.Q),
                   S0 = engine::gf2::rows_of(context.S0), S1 = engine::gf2::rows_of(context.S1);
        std::string error;
        fast = engine::gf2::QuadKeystream::create(config.n, P, Q, S0, S1,
                                                  *engine::gf2::backend_named(config.engine), 0, error);
        if (!fast) throw std::runtime_error("the " + config.engine + " engine: " + error);
        const auto* key = reinterpret_cast<const std::uint64_t*>(mzd_row(context.key, 0));
        key_words.assign(key, key + words);
        blocks.resize(static_cast<std::size_t>(words) * static_cast<std::size_t>(config.L));
    }
    // Derives the state from key and IV and produces the L blocks.
    auto run = [&] {
        if (!fast) {
            quad::derive_initial_state(context, state);
            quad::generate_blocks(context, state, keystream);
            return;
        }
        fast->start(key_words.data(), context.iv);
        for (int t = 0; t < config.L; ++t) fast->next_block(blocks.data() + static_cast<std::size_t>(t) * words);
        asm volatile("" : : "r"(blocks.data()) : "memory");
    };
    for (long long i = 0; i < warmup; ++i) run();
    std::vector<std::uint64_t> ticks(static_cast<std::size_t>(reps));
    for (long long i = 0; i < reps; ++i) {
        const std::uint64_t start = rdtsc();
        run();
        ticks[static_cast<std::size_t>(i)] = rdtsc() - start;
    }
    if (state) mzd_free(state);
    if (keystream) mzd_free(keystream);
    const Summary summary = summarize(ticks);

    Row row;
    row.command = "quad";
    row.field = 2;
    row.scheme = "quad";
    row.engine = config.engine;
    row.n = config.n;
    row.m = config.n;
    row.L = config.L;
    row.reps = reps;
    row.warmup = warmup;
    row.median = summary.median;
    row.q1 = summary.q1;
    row.q3 = summary.q3;
    row.min = summary.min;
    row.ticks_per_bit = summary.median / (static_cast<double>(config.n) * config.L);
    row.key_bytes = quad_bytes(config.n, 0) - 4096;
    row.seed = seed;
    row.config = config.index;
    return row;
}

}  // namespace mqkit::mqbench
