// Cycles per verification of every key form, both fields, at the sizes of the
// schemes in view. Each benchmark reports, besides time:
//   cycles  - time-stamp counter ticks per verification (reference ticks, not
//             core cycles), averaged over one repetition's iterations; run with
//             repetitions and read the median
//   ops     - field operations per verification (GF(256): table reads; GF(31):
//             multiply-adds or products), the key form table's count (which the
//             tests hold to a run over a counting field policy)
//   cycles_per_op
//
//   ./verifier_benchmarks --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//                         [--benchmark_format=csv]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "field/fields.hpp"
#include "measurement/statistics.hpp"
#include "mq/key_forms.hpp"

namespace {

using namespace mqkit;
using namespace mqkit::mq;

// One key, signatures, hash and workspace made before the timing loop, so that
// the loop measures the verification alone.
template <class F>
void run(benchmark::State& state, Shape shape, const KeyForm& form) {
    std::srand(1);
    Key key;
    key.allocate(form.layout, shape);
    form.generate(key.arrays(), shape);

    constexpr int kSignatures = 64;
    std::vector<std::vector<int>> signatures(kSignatures, std::vector<int>(shape.n));
    for (auto& s : signatures)
        for (int& x : s) x = F::random();
    std::vector<int> hash(shape.m + 1);
    Workspace work(form, shape);
    const KeyArrays& arrays = key.arrays();

    std::uint64_t ticks = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t before = rdtsc();
        form.verify(arrays, shape, signatures[i++ % kSignatures].data(), hash.data(), work.data());
        benchmark::DoNotOptimize(hash.data());
        benchmark::ClobberMemory();
        ticks += rdtsc() - before;
    }
    const double cycles = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    const double ops = static_cast<double>(form.operations(shape));
    state.counters["cycles"] = cycles;
    state.counters["ops"] = ops;
    state.counters["cycles_per_op"] = cycles / ops;
}

struct Size {
    const char* label;
    Shape shape;
};

// Every form the field offers, at every size; the alternative form first, the
// one the others are compared with.
template <class F>
void register_field(const char* field) {
    const Size sizes[] = {{"UOV(56,28)", Shape::uov(56, 28)},
                          {"UOV(68,44)", Shape::uov(68, 44)},
                          {"Rainbow(17,13,13)", Shape::rainbow(17, 13, 13)},
                          {"Rainbow(36,32,32)", Shape::rainbow(36, 32, 32)}};
    for (const Size& size : sizes) {
        for (Form which : {Form::alternative, Form::standard, Form::cyclic, Form::lrs}) {
            const KeyForm& form = key_form<F>(which);
            if (!form.offered_in(F::order)) continue;
            const std::string name = std::string(field) + "/" + size.label + "/" + form.name;
            benchmark::RegisterBenchmark(name.c_str(), [shape = size.shape, &form](benchmark::State& st) {
                run<F>(st, shape, form);
            });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_field<Gf256>("GF256");
    register_field<Gf31>("GF31");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
