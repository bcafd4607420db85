// Cycles per verification of every key form, both fields, at the sizes of the
// schemes in view. Each benchmark reports, besides time:
//   cycles  - time-stamp counter ticks per verification (reference ticks, not
//             core cycles), averaged over one repetition's iterations; run with
//             repetitions and read the median
//   ops     - field operations per verification (GF(256): table reads; GF(31):
//             multiply-adds or products), counted by running the same verifier
//             once over a counting field policy
//   cycles_per_op
//
//   ./verifier_benchmarks --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//                         [--benchmark_format=csv]

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mq/key_forms.hpp"
#include "field/fields.hpp"
#include "measurement/statistics.hpp"

namespace {

using namespace mqkit;
using namespace mqkit::bench;

// F with every product counted.
template <class F>
struct Counting {
    static inline long long ops = 0;
    static constexpr int order = F::order;
    static int random() { return F::random(); }
    static int add(int x, int y) { return F::add(x, y); }
    static int mul(int x, int y) {
        ++ops;
        return F::mul(x, y);
    }
    static int madd(int acc, int x, int y) {
        ++ops;
        return F::madd(acc, x, y);
    }
};

enum class Form { Standard, Alternative, Cyclic, Lrs };

const char* form_name(Form f) {
    switch (f) {
        case Form::Standard: return "verifyMPK";
        case Form::Alternative: return "verify";
        case Form::Cyclic: return "cyclic";
        case Form::Lrs: return "LRS";
    }
    return "";
}

struct Key {
    Shape p;
    bool rainbow = false;
    MatrixKey mp_storage;
    RowKey mpk_storage;
    int*** MP = nullptr;
    int** MPK = nullptr;
    std::vector<int> gamma;
};

template <class F>
void generate(Key& key, Form form) {
    const Shape& p = key.p;
    key.MP = key.mp_storage.allocate(p.oil, p.nvar);
    key.MPK = key.mpk_storage.allocate(p.oil, p.D);
    key.gamma.assign(p.oil, 0);
    generate_gamma<F>(key.gamma.data(), p);
    switch (form) {
        case Form::Standard: generate_mpk<F>(key.MPK, p); break;
        case Form::Alternative: generate_mp<F>(key.MP, p); break;
        case Form::Cyclic:
            if (key.rainbow) generate_mprbcyclic<F>(key.MP, p);
            else generate_mpcyclic<F>(key.MP, p);
            break;
        case Form::Lrs:
            if (key.rainbow) generate_mprblrs<F>(key.MP, p, key.gamma.data());
            else generate_mplrs<F>(key.MP, p, key.gamma.data());
            break;
    }
}

template <class F>
void verify_once(const Key& key, Form form, const int* s, int* hash) {
    const Shape& p = key.p;
    switch (form) {
        case Form::Standard: verify_mpk<F>(key.MPK, p, s, hash); break;
        case Form::Alternative: verify_mp<F>(key.MP, p, s, hash); break;
        case Form::Cyclic:
            if (key.rainbow) verify_rbcyclic<F>(key.MP, p, s, hash);
            else verify_cyclic<F>(key.MP, p, s, hash);
            break;
        case Form::Lrs:
            if (key.rainbow) verify_rblrs<F>(key.MP, p, key.gamma.data(), s, hash);
            else verify_lrs<F>(key.MP, p, key.gamma.data(), s, hash);
            break;
    }
}

Shape make_shape(int v, int o1, int o2) {
    Shape p;
    p.vinegar = v;
    p.oil1 = o1;
    p.oil2 = o2;
    p.oil = o1 + o2;
    p.vinegar2 = o2 > 0 ? v + o1 : 0;
    p.nvar = v + p.oil;
    p.D = (p.nvar + 1) * (p.nvar + 2) / 2 - 1;
    return p;
}

template <class F>
void run(benchmark::State& state, Shape shape, bool rainbow, Form form) {
    std::srand(1);
    Key key;
    key.p = shape;
    key.rainbow = rainbow;
    generate<F>(key, form);

    constexpr int kSignatures = 64;
    std::vector<std::vector<int>> signatures(kSignatures, std::vector<int>(shape.nvar));
    for (auto& s : signatures)
        for (int& x : s) x = F::random();
    std::vector<int> hash(shape.oil);

    Counting<F>::ops = 0;
    verify_once<Counting<F>>(key, form, signatures[0].data(), hash.data());
    const double ops = static_cast<double>(Counting<F>::ops);

    std::uint64_t ticks = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t before = rdtsc();
        verify_once<F>(key, form, signatures[i++ % kSignatures].data(), hash.data());
        benchmark::DoNotOptimize(hash.data());
        benchmark::ClobberMemory();
        ticks += rdtsc() - before;
    }
    const double cycles = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["cycles"] = cycles;
    state.counters["ops"] = ops;
    state.counters["cycles_per_op"] = cycles / ops;
}

struct Size {
    const char* label;
    int v, o1, o2;
    bool rainbow;
};

template <class F>
void register_field(const char* field, bool with_lrs) {
    const Size sizes[] = {{"UOV(56,28)", 56, 28, 0, false},
                          {"UOV(68,44)", 68, 44, 0, false},
                          {"Rainbow(17,13,13)", 17, 13, 13, true},
                          {"Rainbow(36,32,32)", 36, 32, 32, true}};
    for (const Size& size : sizes) {
        for (Form form : {Form::Alternative, Form::Standard, Form::Cyclic, Form::Lrs}) {
            if (form == Form::Lrs && !with_lrs) continue;
            const std::string name = std::string(field) + "/" + size.label + "/" + form_name(form);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                run<F>(st, make_shape(size.v, size.o1, size.o2), size.rainbow, form);
            });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_field<Gf256>("GF256", true);
    register_field<Gf31>("GF31", false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
