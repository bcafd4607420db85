/*
 * Turns the engine names of a command line into engine values, and engine values back into names.
 * Both parse functions run through one template, engines_from, which receives the name list, the
 * choice of the best, the availability test and the lookup of its kind. An empty string from the
 * availability test means the engine runs here, and the lookup follows only after that answer. The
 * cores `table` and `m4ri` are engine values without a backend.
 */
#include "mqbench/engines.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/gf2/gf2.hpp"
#include "mqbench/lists.hpp"

namespace mqkit::mqbench {

namespace {

// Names from `known` or one of `best_names` (the best one, recorded under its
// own name); each must run here.
template <class Engine>
std::vector<Engine> engines_from(std::string_view option, std::string_view text, std::vector<std::string> known,
                                 std::string (*best)(), std::string (*problem)(const std::string&),
                                 Engine (*named)(const std::string&), const std::vector<std::string>& best_names) {
    // The aliases join the accepted words only here, so the public name lists stay free of them.
    known.insert(known.end(), best_names.begin(), best_names.end());
    std::vector<Engine> engines;
    for (std::string name : parse_name_list(option, text, known)) {
        // Replaced before the availability test, so a refusal names the real engine and not the
        // alias.
        if (std::find(best_names.begin(), best_names.end(), name) != best_names.end()) name = best();
        const std::string why = problem(name);
        if (!why.empty()) throw UsageError(std::string(option) + ": " + why);
        const Engine engine = named(name);
        // parse_name_list refuses a word given twice, but two different words can mean one engine:
        // where avx2 is the best, "auto,avx2" yields avx2 once, at its first place.
        if (std::find(engines.begin(), engines.end(), engine) == engines.end()) engines.push_back(engine);
    }
    return engines;
}

}  // namespace

std::string_view name(const VerifyEngine& e) { return e.backend ? e.backend->name() : "table"; }

std::string_view name(const QuadEngine& e) { return e.backend ? engine::gf2::backend_name(*e.backend) : "m4ri"; }

std::vector<std::string> verify_engines() {
    std::vector<std::string> names = {"table"};
    for (const std::string_view name : engine::backend_names()) names.emplace_back(name);
    return names;
}

std::vector<std::string> quad_engines() {
    std::vector<std::string> names = {"m4ri"};
    for (const engine::gf2::Backend backend : engine::gf2::all_backends())
        names.emplace_back(engine::gf2::backend_name(backend));
    return names;
}

// MQKIT_ENGINE when set, as for every program of the vector engine.
std::string best_verify_engine() {
    try {
        return std::string(engine::default_backend().name());
    } catch (const engine::Error& e) {
        // Rethrown as a UsageError, so a bad environment value is reported like a bad option.
        throw UsageError(std::string("MQKIT_ENGINE: ") + e.what());
    }
}

std::string best_quad_engine() { return std::string(engine::gf2::backend_name(engine::gf2::best_backend())); }

std::string verify_engine_problem(const std::string& name) {
    if (name == "table" || engine::backend_present(name)) return "";
    return "this processor or build has no " + name + " backend";
}

std::string quad_engine_problem(const std::string& name) {
    if (name == "m4ri") return "";
    // An unknown name and a known backend that cannot run here get the same answer.
    const auto backend = engine::gf2::backend_named(name);
    if (backend && engine::gf2::backend_available(*backend)) return "";
    return "this processor or build has no " + name + " backend";
}

VerifyEngine verify_engine_named(const std::string& name) {
    if (name == "table") return {};
    // Keeps the address of the backend, and engines compare by that address; dropping duplicates
    // relies on a name giving the same object again.
    return {&engine::backend_named(name)};
}

QuadEngine quad_engine_named(const std::string& name) {
    if (name == "m4ri") return {};
    // Ask quad_engine_problem first: a lookup without a result would leave the backend empty,
    // which reads as M4RI.
    return {engine::gf2::backend_named(name)};
}

std::vector<VerifyEngine> parse_verify_engines(std::string_view option, std::string_view text) {
    return engines_from(option, text, verify_engines(), best_verify_engine, verify_engine_problem,
                        verify_engine_named, {"auto"});
}

std::vector<QuadEngine> parse_quad_engines(std::string_view option, std::string_view text) {
    // "fast" as the cipher's MQKIT_QUAD_ENGINE names the best backend.
    return engines_from(option, text, quad_engines(), best_quad_engine, quad_engine_problem, quad_engine_named,
                        {"auto", "fast"});
}

}  // namespace mqkit::mqbench
