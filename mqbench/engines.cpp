#include "mqbench/engines.hpp"

#include "engine/engine.hpp"
#include "engine/gf2/gf2.hpp"

namespace mqkit::mqbench {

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

std::string best_verify_engine() { return std::string(engine::best_backend().name()); }

std::string best_quad_engine() { return std::string(engine::gf2::backend_name(engine::gf2::best_backend())); }

std::string verify_engine_problem(const std::string& name) {
    if (name == "table" || engine::backend_present(name)) return "";
    return "this processor or build has no " + name + " backend";
}

std::string quad_engine_problem(const std::string& name) {
    if (name == "m4ri") return "";
    const auto backend = engine::gf2::backend_named(name);
    if (backend && engine::gf2::backend_available(*backend)) return "";
    return "this processor or build has no " + name + " backend";
}

}  // namespace mqkit::mqbench
