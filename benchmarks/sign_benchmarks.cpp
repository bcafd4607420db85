// Key generation, signing and verification at the signer's sizes of the
// parameter set table (mq/parameter_sets.hpp; --param NAME[,NAME] for others),
// per structure. Each operation is timed on its own with the processor's
// time-stamp counter; the counter `median_ticks` is the median over the run
// (robust against the rare operation that the scheduler interrupts), and
// `public_key_bytes` the entries of the public key that its structure does not
// determine. The operations with secrets run on the fastest constant-time
// kernel set; keygen_on/ and sign_on/ time UOV(56,28), UOV(68,44) and
// Rainbow(36,32,32) on each set this processor runs, over GF(256) and, with
// "_gf16" after the size, over GF(16) at the same sizes. A set of the table
// over GF(16) (--param OV-Is) is timed over GF(16). Each key generation
// draws its own seed from the system (a new SystemRandom), as mqkeygen does;
// the key pair is released after its span, as in mqbench sign.
// Verification runs on the vector engine's fastest backend with the key
// packed once; verify_on/ times those sizes on each engine backend, and
// verify_message/ adds the hash of a 64-byte message.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "benchmarks/parameter_option.hpp"
#include "benchmarks/clocks.hpp"
#include "benchmarks/run.hpp"
#include "engine/engine.hpp"
#include "measurement/process_memory.hpp"
#include "measurement/statistics.hpp"
#include "mq/parameter_sets.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/scheme.hpp"

namespace {

using namespace mqkit::sign;

struct Size {
    std::string label;
    Parameters params;
};

Parameters parameters_of(const mqkit::mq::ParameterSet& set, Structure structure) {
    const mqkit::mq::Shape& p = set.shape;
    const Parameters sizes =
        p.is_rainbow() ? Parameters::rainbow(structure, p.v, p.o1, p.o2) : Parameters::uov(structure, p.v, p.m);
    return sizes.over(set.field);
}

// Every set with the structures mqbench sign measures by default, those the
// sizes admit; named "<set>_<structure>".
std::vector<Size> sizes(const std::vector<const mqkit::mq::ParameterSet*>& sets) {
    std::vector<Size> list;
    for (const mqkit::mq::ParameterSet* set : sets)
        for (const mqkit::mq::StructureRow& row : mqkit::mq::structures()) {
            if (!row.signer || !row.sign_default) continue;
            const Parameters p = parameters_of(*set, row.structure);
            if (parameters_problem(p).empty()) list.push_back({std::string(set->name) + "_" + row.bench_name, p});
        }
    return list;
}

using mqkit::bench::measure_ticks;

void keygen(benchmark::State& state, Parameters p) {
    measure_ticks(state, [&] {
        SystemRandom random;
        return generate_key_pair(p, random);
    });
    state.counters["public_key_bytes"] = static_cast<double>(public_key_bytes(p));
}

void sign(benchmark::State& state, Parameters p) {
    SystemRandom random;
    const KeyPair pair = generate_key_pair(p, random);
    const Signer signer(pair.private_key);
    std::vector<std::uint8_t> hash(p.m());
    random.fill(hash.data(), hash.size());
    if (p.field == 16)
        for (std::uint8_t& h : hash) h &= 0x0F;
    measure_ticks(state, [&] { benchmark::DoNotOptimize(signer.sign(hash, random)); });
}

// with_hash: the hash of a 64-byte message is part of each verification.
void verify_signature(benchmark::State& state, Parameters p, const mqkit::engine::Backend& backend, bool with_hash) {
    SystemRandom random;
    const KeyPair pair = generate_key_pair(p, random);
    const Signer signer(pair.private_key);
    const std::vector<std::uint8_t> message(64, 'm');
    const std::vector<std::uint8_t> hash = message_hash(message, p.m(), p.field);
    const std::vector<std::uint8_t> s = signer.sign(hash, random);
    PublicVerifier verifier(pair.public_key, backend);
    if (!verifier.verify(s, hash)) state.SkipWithError("the signature does not verify");
    if (with_hash)
        measure_ticks(state, [&] { benchmark::DoNotOptimize(verifier.verify(s, message_hash(message, p.m(), p.field))); });
    else
        measure_ticks(state, [&] { benchmark::DoNotOptimize(verifier.verify(s, hash)); });
}

// Runs body with the kernel set of that name, then restores the chosen one.
template <class Body>
void on_set(benchmark::State& state, const char* set, Body&& body) {
    const std::string chosen = ct::kernels_name();
    ct::use(set);
    body(state);
    ct::use(chosen);
}

// The sizes timed on every kernel set and every engine backend: the plain keys.
std::vector<Size> per_backend_sizes(const std::vector<const mqkit::mq::ParameterSet*>& sets) {
    std::vector<Size> list;
    for (const mqkit::mq::ParameterSet* set : sets) {
        const Parameters p = parameters_of(*set, *mqkit::mq::structure_named("plain"));
        if (!parameters_problem(p).empty()) continue;
        list.push_back({std::string(set->name) + "_plain", p});
        if (p.field == 256) list.push_back({std::string(set->name) + "_plain_gf16", p.over(16)});
    }
    return list;
}

void register_benchmarks(const std::vector<const mqkit::mq::ParameterSet*>& sets) {
    for (const Size& size : per_backend_sizes(sets)) {
        const Parameters p = size.params;
        for (const ct::Backend& backend : ct::backends()) {
            if (!backend.runs_here()) continue;
            const char* set = backend.name;
            benchmark::RegisterBenchmark((std::string("keygen_on/") + set + "/" + size.label).c_str(),
                                         [=](benchmark::State& state) { on_set(state, set, [&](auto& s) { keygen(s, p); }); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string("sign_on/") + set + "/" + size.label).c_str(),
                                         [=](benchmark::State& state) { on_set(state, set, [&](auto& s) { sign(s, p); }); })
                ->Unit(benchmark::kMicrosecond)->Iterations(2000);
        }
        for (const std::string_view name : mqkit::engine::backend_names()) {
            if (!mqkit::engine::backend_present(name)) continue;
            const mqkit::engine::Backend& backend = mqkit::engine::backend_named(name);
            benchmark::RegisterBenchmark((std::string("verify_on/") + std::string(name) + "/" + size.label).c_str(),
                                         verify_signature, p, std::cref(backend), false)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(
                (std::string("verify_message_on/") + std::string(name) + "/" + size.label).c_str(), verify_signature, p,
                std::cref(backend), true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const Size& size : sizes(sets)) {
        benchmark::RegisterBenchmark((std::string("keygen/") + size.label).c_str(), keygen, size.params)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("sign/") + size.label).c_str(), sign, size.params)
            ->Unit(benchmark::kMicrosecond)->Iterations(2000);
        benchmark::RegisterBenchmark((std::string("verify/") + size.label).c_str(), verify_signature, size.params,
                                     std::cref(mqkit::engine::best_backend()), false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("verify_message/") + size.label).c_str(), verify_signature,
                                     size.params, std::cref(mqkit::engine::best_backend()), true)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    mqkit::keep_freed_memory();
    const std::vector<const mqkit::mq::ParameterSet*> named =
        mqkit::benchmarks::take_param_option(argc, argv, "sign_benchmarks");
    for (const mqkit::mq::ParameterSet* set : named)
        if (set->field != 256 && set->field != 16) {
            std::fprintf(stderr, "sign_benchmarks: --param: %s is a set over GF(%d); the signer works in GF(256) and GF(16)\n",
                         set->name, set->field);
            return 2;
        }
    register_benchmarks(named.empty() ? mqkit::mq::parameter_sets_in(mqkit::mq::kSignerSizes) : named);
    return mqkit::benchmarks::run_benchmarks(argc, argv);
}

