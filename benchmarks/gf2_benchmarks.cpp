// QUAD's keystream on M4RI's product against the GF(2) engine's backends, in
// one run, at n = 160 and 256 with L = 160 (and a long stream, L = 1600, at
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

#include <time.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "engine/gf2/m4ri_rows.hpp"
#include "measurement/statistics.hpp"
#include "quad/polyeval.hpp"

namespace gf2 = mqkit::engine::gf2;

namespace {

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Counter ticks per second, measured once.
double counter_rate() {
    static const double rate = counter_ticks_per_second();
    return rate;
}

// The cipher's material, drawn from a fixed seed.
struct Material {
    int n;
    std::vector<mzd_t*> systems;  // P, Q, S0, S1
    mzd_t* key = nullptr;
    bool iv[80];
    std::mt19937_64 random{20240607};

    explicit Material(int variables) : n(variables) {
        const int D = static_cast<int>(gf2::monomial_count(n));
        for (int s = 0; s < 4; ++s) {
            mzd_t* m = mzd_init(D, n);
            for (int r = 0; r < D; ++r) {
                for (wi_t w = 0; w < m->width; ++w) mzd_row(m, r)[w] = random();
                mzd_row(m, r)[m->width - 1] &= m->high_bitmask;
            }
            systems.push_back(m);
        }
        key = mzd_init(1, n);
        draw_key_iv();
    }
    // A new key and IV for the same systems (the tables are per system), so
    // that every run reads the table lines of new states, as a new key does,
    // and not the lines the same states left in the caches the run before.
    void draw_key_iv() {
        for (wi_t w = 0; w < key->width; ++w) mzd_row(key, 0)[w] = random();
        mzd_row(key, 0)[key->width - 1] &= key->high_bitmask;
        for (bool& bit : iv) bit = (random() & 1) != 0;
    }
    ~Material() {
        for (mzd_t* m : systems) mzd_free(m);
        mzd_free(key);
    }
};

// quadcipher's evaluation: the monomial vector times the system.
mzd_t* m4ri_evaluation(const mzd_t* system, const mzd_t* state) {
    mzd_t* monomials = mqkit::quad::monomial_vector(state);
    mzd_t* result = mzd_init(1, state->ncols);
    _mzd_mul_va(result, monomials, system, 1);
    mzd_free(monomials);
    return result;
}

void replace(mzd_t*& variable, mzd_t* value) {
    mzd_free(variable);
    variable = value;
}

// quadcipher's keystream step: initial state, then Q(x) || Q(P(x)) || ...
// appended block by block. `loaded` is the counter when the initial state
// was ready.
mzd_t* m4ri_keystream(const Material& m, int blocks, std::uint64_t& loaded) {
    mzd_t* state = mzd_copy(nullptr, m.key);
    for (int i = 0; i < 80; ++i) replace(state, m4ri_evaluation(m.iv[i] ? m.systems[3] : m.systems[2], state));
    for (int i = 0; i < 80; ++i) replace(state, m4ri_evaluation(m.systems[0], state));
    loaded = rdtsc();
    mzd_t* keystream = m4ri_evaluation(m.systems[1], state);
    for (int t = 1; t < blocks; ++t) {
        replace(state, m4ri_evaluation(m.systems[0], state));
        mzd_t* block = m4ri_evaluation(m.systems[1], state);
        replace(keystream, mzd_concat(nullptr, keystream, block));
        mzd_free(block);
    }
    mzd_free(state);
    return keystream;
}

// Engine 0 is M4RI, engine 1 + i is all_backends()[i].
std::string engine_label(int engine) {
    return engine == 0 ? "m4ri" : std::string(gf2::backend_name(gf2::all_backends()[engine - 1]));
}

// Arguments: engine, n, L, then the column and row block sizes (0: chosen) of
// the update and output pair (P, Q), or of the loading pair (S0, S1) when
// `loading`; the other pair's are chosen.
void run_keystream(benchmark::State& state, bool loading) {
    const int engine = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int blocks = static_cast<int>(state.range(2));
    const gf2::Blocks given{static_cast<int>(state.range(4)), static_cast<int>(state.range(3))};
    const gf2::KeystreamBlocks shape = loading ? gf2::KeystreamBlocks{{}, given} : gf2::KeystreamBlocks{given, {}};
    state.SetLabel(engine_label(engine));
    Material m(n);
    std::unique_ptr<gf2::QuadKeystream> fast;
    std::vector<std::uint64_t> keystream_words;
    std::vector<std::uint64_t> key_words(static_cast<std::size_t>(gf2::state_words(n)));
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
        auto P = gf2::rows_of(m.systems[0]), Q = gf2::rows_of(m.systems[1]);
        auto S0 = gf2::rows_of(m.systems[2]), S1 = gf2::rows_of(m.systems[3]);
        std::string error;
        const double processor_start = thread_seconds();
        const std::uint64_t start = rdtsc();
        fast = gf2::QuadKeystream::create(n, P, Q, S0, S1, backend, shape, error);
        state.counters["setup_cycles"] = static_cast<double>(rdtsc() - start);
        state.counters["setup_cpu_cycles"] = (thread_seconds() - processor_start) * counter_rate();
        if (!fast) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["table_bytes"] = static_cast<double>(fast->table_bytes());
        const gf2::PairSystem& swept = loading ? fast->loading() : fast->update_output();
        state.counters["row_bits"] = swept.blocks().row_bits;
        state.counters["block_bits"] = swept.blocks().column_bits;
        keystream_words.resize(key_words.size() * static_cast<std::size_t>(blocks));
    }
    const double rate = counter_rate();
    std::uint64_t cycles = 0, stream_cycles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        m.draw_key_iv();
        for (std::size_t w = 0; w < key_words.size(); ++w) key_words[w] = mzd_row(m.key, 0)[w];
        const double processor_start = thread_seconds();
        const std::uint64_t start = rdtsc();
        std::uint64_t loaded = 0;
        if (engine == 0) {
            mzd_t* stream = m4ri_keystream(m, blocks, loaded);
            const std::uint64_t end = rdtsc();
            cycles += end - start;
            stream_cycles += end - loaded;
            seconds += thread_seconds() - processor_start;
            mzd_free(stream);
        } else {
            fast->start(key_words.data(), m.iv);
            loaded = rdtsc();
            for (int t = 0; t < blocks; ++t) fast->next_block(keystream_words.data() + t * key_words.size());
            const std::uint64_t end = rdtsc();
            cycles += end - start;
            stream_cycles += end - loaded;
            seconds += thread_seconds() - processor_start;
            benchmark::DoNotOptimize(keystream_words.data());
        }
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

BENCHMARK_MAIN();
