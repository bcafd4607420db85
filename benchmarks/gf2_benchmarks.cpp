// QUAD's keystream (the cipher's schedule) on M4RI's product against the GF(2)
// engine's backends, in one run, at n = 160 and 256 with L = 160 (and a long stream, L = 1600, at
// n = 160). Counters, besides time:
//   cycles_per_bit     - time-stamp counter ticks per keystream bit: the
//                        initial state (160 evaluations) and L blocks, divided
//                        by n*L, as quadcipher reports its keystream step
//   cpu_cycles_per_bit - the same from the thread's processor time (time spent
//                        waiting for a processor on a busy machine left out)
//   stream_cycles_per_bit - ticks per keystream bit of the blocks alone, after
//                        the initial state (what a long stream costs per bit)
//   core_cycles_per_tick - core clock cycles a counter tick was worth right
//                        after the run (a neighbour on a shared core or
//                        cache slows a run without showing here)
//   setup_cycles, setup_cpu_cycles, table_bytes, row_bits, block_bits - the
//                        engine's per-key conversion (ticks, and from
//                        processor time), both pairs' tables, and the row and
//                        column block sizes of P and Q (of S0 and S1 in the
//                        loading pair's sweep)
// The engine's conversion is outside the measured keystream, as a per-key cost.
// keystream_block_size sweeps the block sizes of P and Q, and
// keystream_loading_block_size those of S0 and S1, the other pair's chosen.
//
//   ./gf2_benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "engine/gf2/m4ri_rows.hpp"
#include "benchmarks/clocks.hpp"
#include "measurement/statistics.hpp"
#include "quad/context.hpp"
#include "quad/engine_choice.hpp"
#include "quad/keystream.hpp"

namespace gf2 = mqkit::engine::gf2;

namespace {

using mqkit::bench::counter_rate;
using mqkit::bench::thread_seconds;

// The cipher's material in a context, drawn from a fixed seed.
struct Material {
    mqkit::quad::Context context;
    std::mt19937_64 random{20240607};

    explicit Material(int n) {
        context.n = n;
        context.L = 1;
        const int D = static_cast<int>(gf2::monomial_count(n));
        for (mzd_t** system : {&context.P, &context.Q, &context.S0, &context.S1}) {
            mzd_t* m = mzd_init(D, n);
            for (int r = 0; r < D; ++r) {
                for (wi_t w = 0; w < m->width; ++w) mzd_row(m, r)[w] = random();
                mzd_row(m, r)[m->width - 1] &= m->high_bitmask;
            }
            *system = m;
        }
        context.key = mzd_init(1, n);
        draw_key_iv();
    }
    // A new key and IV for the same systems (the tables are per system), so
    // that every run reads the table lines of new states, as a new key does,
    // and not the lines the same states left in the caches the run before.
    void draw_key_iv() {
        mzd_t* key = context.key;
        for (wi_t w = 0; w < key->width; ++w) mzd_row(key, 0)[w] = random();
        mzd_row(key, 0)[key->width - 1] &= key->high_bitmask;
        for (bool& bit : context.iv) bit = (random() & 1) != 0;
    }
};

// Engine 0 is M4RI, engine 1 + i is all_backends()[i].
std::string engine_label(int engine) {
    return engine == 0 ? "m4ri" : std::string(gf2::backend_name(gf2::all_backends()[engine - 1]));
}

// Arguments: engine, n, L, then the column and row block sizes (0: chosen) of
// the update and output pair (P, Q), or of the loading pair (S0, S1) when
// `loading`; the other pair's are chosen. Both engines run the cipher's
// schedule (quad/keystream.hpp), the blocks into one array of state words.
void run_keystream(benchmark::State& state, bool loading) {
    const int engine = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int blocks = static_cast<int>(state.range(2));
    const gf2::Blocks given{static_cast<int>(state.range(4)), static_cast<int>(state.range(3))};
    const gf2::KeystreamBlocks shape = loading ? gf2::KeystreamBlocks{{}, given} : gf2::KeystreamBlocks{given, {}};
    state.SetLabel(engine_label(engine));
    Material m(n);
    mqkit::quad::Context& context = m.context;
    // Every run has every counter (the CSV reporter requires it); M4RI's
    // product has no per-key conversion.
    for (const char* name : {"setup_cycles", "setup_cpu_cycles", "table_bytes", "row_bits", "block_bits"})
        state.counters[name] = 0;
    if (engine > 0) {
        const gf2::Backend backend = gf2::all_backends()[engine - 1];
        if (!gf2::backend_available(backend)) {
            state.SkipWithError("backend not available on this processor");
            return;
        }
        auto P = gf2::rows_of(context.P), Q = gf2::rows_of(context.Q);
        auto S0 = gf2::rows_of(context.S0), S1 = gf2::rows_of(context.S1);
        std::string error;
        const double processor_start = thread_seconds();
        const std::uint64_t start = rdtsc();
        auto tables = gf2::QuadTables::create(n, P, Q, S0, S1, backend, shape, error);
        state.counters["setup_cycles"] = static_cast<double>(rdtsc() - start);
        state.counters["setup_cpu_cycles"] = (thread_seconds() - processor_start) * counter_rate();
        if (!tables) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["table_bytes"] = static_cast<double>(tables->table_bytes());
        const gf2::PairSystem& swept = loading ? tables->loading() : tables->update_output();
        state.counters["row_bits"] = swept.blocks().row_bits;
        state.counters["block_bits"] = swept.blocks().column_bits;
        mqkit::quad::use_tables(context, std::move(tables));
    }
    mqkit::quad::Keystream run(context);
    const auto words = static_cast<std::size_t>(run.words());
    std::vector<std::uint64_t> keystream_words(words * static_cast<std::size_t>(blocks));
    const double rate = counter_rate();
    std::uint64_t cycles = 0, stream_cycles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        m.draw_key_iv();
        const double processor_start = thread_seconds();
        const std::uint64_t start = rdtsc();
        run.start();
        const std::uint64_t loaded = rdtsc();
        for (int t = 0; t < blocks; ++t) run.next_block(keystream_words.data() + static_cast<std::size_t>(t) * words);
        const std::uint64_t end = rdtsc();
        cycles += end - start;
        stream_cycles += end - loaded;
        seconds += thread_seconds() - processor_start;
        benchmark::DoNotOptimize(keystream_words.data());
    }
    const double runs = static_cast<double>(state.iterations());
    const double bits = static_cast<double>(n) * blocks;
    state.counters["cycles_per_bit"] = static_cast<double>(cycles) / runs / bits;
    state.counters["stream_cycles_per_bit"] = static_cast<double>(stream_cycles) / runs / bits;
    state.counters["cpu_cycles_per_bit"] = seconds * rate / runs / bits;
    state.counters["core_cycles_per_tick"] = core_cycles_per_tick();
}

void keystream(benchmark::State& state) { run_keystream(state, false); }
void keystream_loading(benchmark::State& state) { run_keystream(state, true); }

double minimum(const std::vector<double>& values) {
    double low = values.empty() ? 0.0 : values.front();
    for (double v : values) low = v < low ? v : low;
    return low;
}

void engines(benchmark::internal::Benchmark* b) {
    for (int n : {160, 256})
        for (int engine = 0; engine <= static_cast<int>(gf2::all_backends().size()); ++engine)
            b->Args({engine, n, 160, 0, 0});
    // A long stream at n = 160, where the initial state weighs little.
    for (int engine = 0; engine <= static_cast<int>(gf2::all_backends().size()); ++engine)
        b->Args({engine, 160, 1600, 0, 0});
}

// Row and column block sizes at the cipher's sizes, on the fastest backend.
void block_sizes(benchmark::internal::Benchmark* b) {
    for (int n : {160, 256})
        for (int r = 1; r <= 4; ++r)
            for (int bits = 2; bits <= 6; ++bits)
                if (gf2::PairSystem::table_bytes_for(n, {r, bits}) <= (24u << 20)) b->Args({1, n, 160, bits, r});
}

// What every keystream run reports alike.
void keystream_options(benchmark::internal::Benchmark* b) {
    b->ArgNames({"engine", "n", "L", "b", "r"})->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
}

}  // namespace

BENCHMARK(keystream)->Apply(keystream_options)->Apply(engines);
BENCHMARK(keystream)->Name("keystream_block_size")->Apply(keystream_options)->Apply(block_sizes);
BENCHMARK(keystream_loading)->Name("keystream_loading_block_size")->Apply(keystream_options)->Apply(block_sizes);

