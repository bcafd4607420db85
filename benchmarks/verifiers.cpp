// Ticks per verification (an evaluation of the public map) of every key form
// in every field (GF(256), GF(31), GF(16)): the table core's verifiers (mq/key_forms.hpp) against every
// backend of the vector engine, in one run.
//
//   <field>/<shape>/<form>/table       the table core
//   <field>/<shape>/<form>/<backend>   the engine: gfni512, gfni256, avx2, portable
//   sweep/<field>/<shape>/<form>/<backend>
//                                      the engine alone from the classic sizes up
//                                      to a plain key beyond 16 MiB (v = 2m)
//   expander/aes128ctr/<set>/<kernel>  the AES-128-CTR stream of a standard UOV
//                                      pkc key's P1 and P2 in one read, per kernel
//                                      of engine/aes_ctr.hpp (openssl too);
//   expander/aes128ctr-rows/...        in the reads of verification, row by row
//                                      (P1's v rows of (v - i) m bytes, P2's v of o m)
//
// <form> is the key form table's name: standard (row form), alternative
// (matrix form, whose verifier is `verify`), cyclic, lrs, and the seeded
// forms with their expander (seeded-aes128ctr, cyclic-seeded-shake256; the
// sweep AES only), whose table row is the matrix verifier of the expanded key.
// The engine evaluates in its automatic representation (a seeded key after
// its set-up); <form>@<representation> forces one: @compact (the seed
// expanded at every evaluation), @structured, @plain.
// Counters: ticks (median time-stamp-counter ticks of one evaluation, read
// around every call; reference ticks, not core cycles), key_bytes (the packed
// key, or the table core's int arrays), and for the table core ops (field
// operations of one verification) and ticks_per_op; the expander rows'
// key_bytes is the stream's, with bytes_per_tick. A backend or kernel the
// processor lacks is reported as skipped. After the run, a table of medians
// and speed-ups (table / backend; structured / plain key on the same backend
// in the sweep; openssl / kernel) goes to standard error.
//
// The sizes are the parameter set table's (mq/parameter_sets.hpp), in GF(16)
// with the sets defined over GF(16) too (OV-Is, UOV (96, 64)); --param
// NAME[,NAME] measures the named sets alone, in every field, without the sweep.
//
//   ./verifier_benchmarks --benchmark_filter='^gf256/uov_68_44/' [--benchmark_format=csv]
//   ./verifier_benchmarks --param uov_68_44 --benchmark_filter='/table$'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/aes_ctr.hpp"
#include "engine/pack_seeded.hpp"
#include "field/fields.hpp"
#include "measurement/process_memory.hpp"
#include "measurement/statistics.hpp"
#include "benchmarks/parameter_option.hpp"
#include "benchmarks/run.hpp"
#include "mq/key_forms.hpp"
#include "mq/parameter_sets.hpp"
#include "mq/seed_expander.hpp"
#include "mq/seeded_key_generator.hpp"

namespace mqkit::engine_bench {

namespace {

struct Size {
    const char* label;  // no characters that mean something in a filter
    mq::Shape shape;
};

// A key form, and for a seeded one its expander.
struct Which {
    mq::Form form;
    mq::Expander expander = mq::Expander::aes128ctr;
};

// The key form table's names: row form "standard", matrix form "alternative",
// "lrs"; seeded forms with their expander.
std::string which_name(const Which& w) {
    std::string name = mq::form_row(w.form)->bench_name;
    if (mq::is_seeded(w.form)) name += std::string("-") + mq::expander_word(w.expander);
    return name;
}

// Iterations and median ticks of every run of each benchmark, for the
// closing table.
struct Run {
    std::int64_t iterations;
    double median;
};
std::map<std::string, std::vector<Run>>& medians() {
    static std::map<std::string, std::vector<Run>> m;
    return m;
}

// The median over the measured repetitions: the runs with the most
// iterations (the shorter ones were the library's trials for the count); the
// upper median of an even number.
double median_of(const std::vector<Run>& runs) {
    std::int64_t most = 0;
    for (const Run& r : runs) most = std::max(most, r.iterations);
    std::vector<double> ticks;
    for (const Run& r : runs)
        if (r.iterations == most) ticks.push_back(r.median);
    return upper_median(ticks);
}

constexpr int kPoints = 64;

template <class F>
std::vector<std::vector<int>> random_points(int n) {
    std::vector<std::vector<int>> points(kPoints, std::vector<int>(static_cast<std::size_t>(n)));
    for (auto& s : points)
        for (int& x : s) x = F::random();
    return points;
}

// Times `evaluate(i)` once per iteration; the median goes to the counters.
template <class Evaluate>
void timed(benchmark::State& state, const std::string& name, double key_bytes, Evaluate evaluate) {
    std::vector<std::uint64_t> ticks;
    ticks.reserve(1 << 16);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t before = rdtsc();
        evaluate(i++ % kPoints);
        benchmark::ClobberMemory();
        const std::uint64_t t = rdtsc() - before;
        if (ticks.size() < ticks.capacity()) ticks.push_back(t);
    }
    if (ticks.empty()) return;
    const double median = static_cast<double>(upper_median(ticks));
    state.counters["ticks"] = median;
    state.counters["key_bytes"] = key_bytes;
    medians()[name].push_back(Run{static_cast<std::int64_t>(state.iterations()), median});
}

// The key of `which` from seed 1; a seeded key's seed in `seed`.
template <class F>
void generate(mq::Key& key, const Which& which, const mq::Shape& shape, mq::Seed& seed) {
    std::srand(1);
    const mq::KeyForm& form = mq::key_form<F>(which.form);
    key.allocate(form.layout, shape);
    if (!mq::is_seeded(which.form)) {
        form.generate(key.arrays(), shape);
        return;
    }
    seed = mq::draw_seed();
    mq::generate_seeded_form<F>(key.arrays().MP, shape, which.form, which.expander, seed);
}

template <class F>
void run_table(benchmark::State& state, const std::string& name, mq::Shape shape, Which which) {
    const mq::KeyForm& form = mq::key_form<F>(which.form);
    mq::Key key;
    mq::Seed seed{};
    generate<F>(key, which, shape, seed);
    const auto points = random_points<F>(shape.n);
    std::vector<int> hash(static_cast<std::size_t>(shape.m) + 1);
    mq::Workspace work(form, shape);
    const mq::KeyArrays& arrays = key.arrays();
    const double bytes = static_cast<double>(form.key_ints(shape)) * sizeof(int);
    timed(state, name, bytes, [&](std::size_t i) {
        form.verify(arrays, shape, points[i].data(), hash.data(), work.data());
        benchmark::DoNotOptimize(hash.data());
    });
    // Field operations of one verification (GF(256): table reads; GF(31):
    // multiply-adds or products), the key form table's count.
    const double ops = static_cast<double>(form.operations(shape));
    state.counters["ops"] = ops;
    if (state.counters.count("ticks")) state.counters["ticks_per_op"] = state.counters["ticks"] / ops;
}

template <class F>
void run_engine(benchmark::State& state, const std::string& name, mq::Shape shape, Which which,
                std::string_view backend_name, engine::Representation representation) {
    if (!engine::backend_present(backend_name)) {
        state.SkipWithError(("backend " + std::string(backend_name) + ": this processor or build lacks it").c_str());
        for (auto _ : state) {
        }
        return;
    }
    const engine::Backend& backend = engine::backend_named(backend_name);
    const engine::Field field =
        F::order == 256 ? engine::Field::gf256 : F::order == 31 ? engine::Field::gf31 : engine::Field::gf16;
    engine::PackedKey packed;
    {
        mq::Key key;
        mq::Seed seed{};
        generate<F>(key, which, shape, seed);
        packed = mq::is_seeded(which.form)
                     ? engine::pack_seeded(field, which.form, which.expander, seed, key.arrays(), shape)
                     : engine::pack(field, which.form, key.arrays(), shape);
    }
    const std::uint64_t before = rdtsc();
    engine::Evaluator evaluate(packed, backend, representation);
    const double setup = static_cast<double>(rdtsc() - before);
    std::vector<std::vector<std::uint8_t>> points;
    for (const auto& s : random_points<F>(shape.n)) points.emplace_back(s.begin(), s.end());
    std::vector<std::uint8_t> y(static_cast<std::size_t>(shape.m));
    timed(state, name, static_cast<double>(packed.key_bytes()), [&](std::size_t i) {
        evaluate(points[i].data(), y.data());
        benchmark::DoNotOptimize(y.data());
    });
    // The evaluator's own key (after its set-up) and what making it took.
    state.counters["evaluated_bytes"] = static_cast<double>(evaluate.evaluated_bytes());
    state.counters["setup_ticks"] = setup;
    state.SetLabel(engine::representation_word(evaluate.representation()));
}

// The reads of P1 then P2 of a standard UOV key of `shape`: one, or those of
// verification row by row.
std::vector<std::size_t> stream_reads(const mq::Shape& shape, bool rows) {
    const auto v = static_cast<std::size_t>(shape.v), m = static_cast<std::size_t>(shape.m);
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < v; ++i) reads.push_back((v - i) * m);
    for (std::size_t i = 0; i < v; ++i) reads.push_back(m * m);
    if (!rows) reads = {std::accumulate(reads.begin(), reads.end(), std::size_t{0})};
    return reads;
}

void run_expander(benchmark::State& state, const std::string& name, const std::vector<std::size_t>& reads,
                  std::string_view kernel) {
    if (engine::aes_ctr_refusal(kernel) != engine::Refusal::none) {
        state.SkipWithError(("AES kernel " + std::string(kernel) + ": this processor or build lacks it").c_str());
        for (auto _ : state) {
        }
        return;
    }
    const mq::Seed seed = mq::draw_seed();
    const std::size_t total = std::accumulate(reads.begin(), reads.end(), std::size_t{0});
    std::vector<std::uint8_t> out(*std::max_element(reads.begin(), reads.end()));
    timed(state, name, static_cast<double>(total), [&](std::size_t) {
        mq::SeedStream stream(seed, {}, kernel);
        for (std::size_t size : reads) {
            stream.read(out.data(), size);
            benchmark::DoNotOptimize(out.data());
        }
    });
    if (state.counters.count("ticks")) state.counters["bytes_per_tick"] = total / state.counters["ticks"];
}

// The expander rows of the standard UOV's GF(256) sets among `sets`.
void register_expander(const std::vector<const mq::ParameterSet*>& sets) {
    for (const mq::ParameterSet* set : sets) {
        if (set->field != 256 || set->shape.is_rainbow()) continue;
        for (bool rows : {false, true})
            for (std::string_view kernel : engine::aes_ctr_names()) {
                const std::string name = std::string("expander/aes128ctr") + (rows ? "-rows/" : "/") + set->name +
                                         "/" + std::string(kernel);
                const std::vector<std::size_t> reads = stream_reads(set->shape, rows);
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                    run_expander(st, name, reads, kernel);
                });
            }
    }
}

// The representations a form is also measured in, beside automatic: a
// seeded key expanded at every evaluation, a key with repeating parts with
// and without them.
std::vector<engine::Representation> forced(mq::Form form) {
    using engine::Representation;
    const mq::FormRow& row = *mq::form_row(form);
    std::vector<Representation> list;
    if (row.seeded()) list.push_back(Representation::compact);
    if (row.repeats()) list.insert(list.end(), {Representation::structured, Representation::plain});
    return list;
}

template <class F>
void register_field(const char* field, const std::vector<Size>& sizes, bool sweep) {
    // The matrix form first (the sweep's reference), the other forms of the
    // table, then the seeded ones once per expander (the sweep AES only).
    std::vector<Which> forms = {{mq::Form::alternative}};
    for (const mq::FormRow& row : mq::forms())
        if (!row.seeded() && row.form != mq::Form::alternative) forms.push_back({row.form});
    for (mq::Expander e : {mq::Expander::aes128ctr, mq::Expander::shake256}) {
        if (sweep && e != mq::Expander::aes128ctr) continue;
        for (const mq::FormRow& row : mq::forms())
            if (row.seeded()) forms.push_back({row.form, e});
    }
    for (const Size& size : sizes) {
        for (const Which& which : forms) {
            if (!mq::form_row(which.form)->offered_in(F::order)) continue;
            // The row form (rows with the linear terms) is not swept.
            if (sweep && mq::key_form<F>(which.form).layout == mq::Layout::rows) continue;
            const std::string form_part = std::string(sweep ? "sweep/" : "") + field + "/" + size.label + "/" +
                                          which_name(which);
            const mq::Shape shape = size.shape;
            if (!sweep) {
                const std::string name = form_part + "/table";
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                    run_table<F>(st, name, shape, which);
                });
            }
            std::vector<std::pair<std::string, engine::Representation>> variants = {
                {form_part + "/", engine::Representation::automatic}};
            for (engine::Representation r : forced(which.form))
                variants.emplace_back(form_part + "@" + engine::representation_word(r) + "/", r);
            for (const auto& [base, representation] : variants)
                for (std::string_view b : engine::backend_names()) {
                    const std::string name = base + std::string(b);
                    const engine::Representation r = representation;
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                        run_engine<F>(st, name, shape, which, b, r);
                    });
                }
        }
    }
}

// name minus its last part.
std::string stem(const std::string& name) { return name.substr(0, name.rfind('/')); }

std::vector<Size> sizes_of(const std::vector<const mq::ParameterSet*>& sets) {
    std::vector<Size> sizes;
    for (const mq::ParameterSet* set : sets) sizes.push_back({set->name, set->shape});
    return sizes;
}

}  // namespace

// The classic sizes and the sweep of the parameter set table, or the sets of
// --param alone (not swept).
void register_engine_benchmarks(const std::vector<const mq::ParameterSet*>& named) {
    const std::vector<Size> classic = sizes_of(named.empty() ? mq::parameter_sets_in(mq::kClassicSizes) : named);
    register_field<Gf256>("gf256", classic, false);
    register_field<Gf31>("gf31", classic, false);
    std::vector<Size> gf16 = classic;
    if (named.empty())
        for (const mq::ParameterSet& set : mq::parameter_sets())
            if (set.field == 16) gf16.push_back({set.name, set.shape});
    register_field<Gf16>("gf16", gf16, false);
    register_expander(named.empty() ? std::vector{mq::parameter_set_named("OV-Ip")} : named);
    if (!named.empty()) return;
    const std::vector<Size> sweep = sizes_of(mq::parameter_sets_in(mq::kSweepSizes));
    register_field<Gf256>("gf256", sweep, true);
    register_field<Gf31>("gf31", sweep, true);
    register_field<Gf16>("gf16", sweep, true);
}

// Medians (over the repetitions) and speed-ups of what ran: every engine result against the table
// core of the same field, size and form, in the sweep every structured form
// against the plain one on the same backend, and every AES kernel against
// OpenSSL.
void print_engine_summary(std::FILE* out) {
    std::map<std::string, double> m;
    for (const auto& [name, runs] : medians()) m[name] = median_of(runs);
    if (m.empty()) return;
    std::fprintf(out, "\n%-44s %14s %10s\n", "benchmark", "median ticks", "speed-up");
    for (const auto& [name, ticks] : m) {
        const std::string backend = name.substr(name.rfind('/') + 1);
        std::string reference;
        if (name.rfind("sweep/", 0) == 0) {
            const std::string form_stem = stem(name);
            const std::string form = form_stem.substr(form_stem.rfind('/') + 1);
            if (form != "alternative") reference = stem(form_stem) + "/alternative/" + backend;
        } else if (name.rfind("expander/", 0) == 0) {
            if (backend != "openssl") reference = stem(name) + "/openssl";
        } else if (backend != "table") {
            reference = stem(name) + "/table";
        }
        const auto ref = reference.empty() ? m.end() : m.find(reference);
        if (ref != m.end())
            std::fprintf(out, "%-44s %14.0f %9.2fx  (against %s)\n", name.c_str(), ticks, ref->second / ticks,
                         reference.c_str());
        else
            std::fprintf(out, "%-44s %14.0f\n", name.c_str(), ticks);
    }
}

}  // namespace mqkit::engine_bench

int main(int argc, char** argv) {
    mqkit::keep_freed_memory();
    mqkit::engine_bench::register_engine_benchmarks(
        mqkit::benchmarks::take_param_option(argc, argv, "verifier_benchmarks"));
    const int status = mqkit::benchmarks::run_benchmarks(argc, argv);
    if (status == 0) mqkit::engine_bench::print_engine_summary(stderr);
    return status;
}
