// Cost of QUAD's keystream over GF(2) and of its parts, at the sizes of the
// cipher's literature (n = 160 and 256, L = 160). Counters, besides time:
//   cycles_per_bit  - time-stamp counter ticks per keystream bit: the ticks of
//                     one keystream (initial state and blocks: 160 + 2L - 1
//                     evaluations, the blocks written into one vector)
//                     divided by n*L, as quadcipher reports them
//   cycles_per_eval - ticks per polynomial evaluation
//   cpu_cycles_per_bit - the same from the thread's processor time instead of
//                     the counter (processor seconds times the counter's rate),
//                     so time the process spent waiting for a processor on a
//                     busy machine is left out; on an idle machine the two agree
//   cycles          - ticks per call of the part measured
// The keystream is measured per engine (third argument: 0 M4RI's product, 1 +
// i the GF(2) engine's backend i, "avx512", "avx2", "portable"; the label names
// it); the engine's tables are built with the key, outside the measured runs.
// The counter ticks at the processor's reference rate (see measurement/).
//
//   ./quad_benchmarks --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/clocks.hpp"
#include "measurement/statistics.hpp"
#include "quad/context.hpp"
#include "quad/encryption.hpp"
#include "quad/engine_choice.hpp"
#include "quad/polyeval.hpp"

namespace {

using mqkit::bench::counter_rate;
using mqkit::bench::thread_seconds;

using mqkit::quad::Context;

// A context with its material drawn from a fixed seed.
Context drawn_context(int variables, int blocks) {
    srandom(20240607);
    std::srand(20240607);
    Context context;
    context.n = variables;
    context.L = blocks;
    mqkit::quad::draw_systems_key_iv(context);
    return context;
}

// A few distinct states, evaluated in turn, so that the branch predictor does
// not see one monomial vector over and over (the keystream never repeats one
// more than twice in a row: Q(x_t) and P(x_t)).
std::vector<mzd_t*> states(int variables, int count) {
    std::vector<mzd_t*> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(mzd_init(1, variables));
        mzd_randomize(result.back());
    }
    return result;
}

void free_all(std::vector<mzd_t*>& vectors) {
    for (mzd_t* v : vectors) mzd_free(v);
    vectors.clear();
}

// Times operation(i) on iteration i, outside the freeing of what it returns
// (release), and reports the mean ticks per call as "cycles".
template <class Operation, class Release>
void count_ticks(benchmark::State& state, Operation operation, Release release) {
    std::uint64_t cycles = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t start = rdtsc();
        auto produced = operation(i++);
        cycles += rdtsc() - start;
        release(produced);
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(state.iterations());
}

// One keystream as keystream_generation makes it: the initial state, then the blocks.
void keystream(benchmark::State& state) {
    Context context = drawn_context(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int engine = static_cast<int>(state.range(2));
    const std::string name =
        engine == 0 ? "m4ri" : std::string(mqkit::engine::gf2::backend_name(mqkit::engine::gf2::all_backends()[engine - 1]));
    state.SetLabel(name);
    const std::string problem = mqkit::quad::use_engine(context, name, mqkit::MemoryBudget::of_this_machine());
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const double rate = counter_rate();
    mzd_t* internal_state = nullptr;
    mzd_t* keystream = nullptr;
    std::uint64_t cycles = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // A new key and IV each run (the tables are per system), so that a run
        // reads the table lines of new states, not those the last run cached.
        mqkit::quad::draw_key_iv(context);
        const double processor_start = thread_seconds();
        const std::uint64_t start = rdtsc();
        mqkit::quad::derive_initial_state(context, internal_state);
        mqkit::quad::generate_blocks(context, internal_state, keystream);
        cycles += rdtsc() - start;
        seconds += thread_seconds() - processor_start;
    }
    const double runs = static_cast<double>(state.iterations());
    const double bits = static_cast<double>(context.n) * context.L;
    state.counters["cycles_per_bit"] = static_cast<double>(cycles) / runs / bits;
    state.counters["cpu_cycles_per_bit"] = seconds * rate / runs / bits;
    state.counters["cycles_per_eval"] = static_cast<double>(cycles) / runs / (160.0 + 2.0 * context.L - 1.0);
    mzd_free(keystream);
    mzd_free(internal_state);
}

// One evaluation through the context's evaluator, as the cipher makes it, on
// state words.
void polynomial_evaluation_call(benchmark::State& state) {
    const Context context = drawn_context(static_cast<int>(state.range(0)), 1);
    std::vector<mzd_t*> inputs = states(context.n, 64);
    std::vector<std::uint64_t> out(static_cast<std::size_t>(mqkit::quad::state_words(context.n)));
    count_ticks(
        state,
        [&](std::size_t i) {
            context.evaluate(mqkit::quad::System::P, mzd_row(inputs[i % inputs.size()], 0), out.data());
            return out.data();
        },
        [](std::uint64_t* words) { benchmark::DoNotOptimize(words); });
    free_all(inputs);
}

// The monomial vector alone (with its mzd_init).
void monomial_vector_build(benchmark::State& state) {
    std::vector<mzd_t*> inputs = states(static_cast<int>(state.range(0)), 64);
    count_ticks(
        state, [&](std::size_t i) { return mqkit::quad::monomial_vector(inputs[i % inputs.size()]); }, mzd_free);
    free_all(inputs);
}

// The library's vector-by-matrix product alone, on monomial vectors of states.
void mul_va_product(benchmark::State& state) {
    const Context context = drawn_context(static_cast<int>(state.range(0)), 1);
    std::vector<mzd_t*> inputs = states(context.n, 64);
    std::vector<mzd_t*> monomials;
    for (mzd_t* input : inputs) monomials.push_back(mqkit::quad::monomial_vector(input));
    mzd_t* result = mzd_init(1, context.n);
    std::uint64_t cycles = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t start = rdtsc();
        _mzd_mul_va(result, monomials[i++ % monomials.size()], context.P, 1);
        cycles += rdtsc() - start;
        benchmark::DoNotOptimize(result);
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(state.iterations());
    mzd_free(result);
    free_all(monomials);
    free_all(inputs);
}

// With repetitions, "min" besides mean and median: on a shared machine the
// time-stamp counter also counts the time the process waits for a processor.
double minimum(const std::vector<double>& values) {
    double low = values.empty() ? 0.0 : values.front();
    for (double v : values) low = v < low ? v : low;
    return low;
}

}  // namespace

BENCHMARK(keystream)
    ->ArgNames({"n", "L", "engine"})
    ->ArgsProduct({{160, 256}, {160}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK(polynomial_evaluation_call)->Arg(160)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(monomial_vector_build)->Arg(160)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(mul_va_product)->Arg(160)->Arg(256)->Unit(benchmark::kMicrosecond);

