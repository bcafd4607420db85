#include "quad/engine_choice.hpp"

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "engine/gf2/m4ri_rows.hpp"
#include "quad/polyeval.hpp"

namespace mqkit::quad {

namespace gf2 = engine::gf2;

namespace {

// The tables of the systems they were built from (P with Q, S0 and S1 each
// alone), and the last step's outputs: the tables evaluated, at which state,
// their outputs.
struct EngineForms : Prepared {
    const mzd_t* systems[4] = {};  // P, Q, S0, S1 as built
    std::unique_ptr<gf2::PairSystem> pq, s0, s1;
    const gf2::PairSystem* cached_tables = nullptr;
    std::vector<std::uint64_t> cached_state, first, second, state;
};

}  // namespace

mzd_t* evaluate_with_gf2(const Context& context, System which, const mzd_t* state) {
    auto* forms = dynamic_cast<EngineForms*>(context.prepared.get());
    if (forms == nullptr || forms->systems[0] != context.P || forms->systems[1] != context.Q ||
        forms->systems[2] != context.S0 || forms->systems[3] != context.S1 || state->ncols != context.n)
        return evaluate_with_m4ri(context, which, state);
    gf2::PairSystem* tables = which == System::S0   ? forms->s0.get()
                              : which == System::S1 ? forms->s1.get()
                                                    : forms->pq.get();
    const std::size_t words = forms->state.size();
    const word* row = mzd_row(state, 0);
    for (std::size_t w = 0; w < words; ++w) forms->state[w] = row[w];
    forms->state[words - 1] &= state->high_bitmask;
    if (forms->cached_tables != tables || forms->cached_state != forms->state) {
        tables->evaluate(forms->state.data(), forms->first.data(), forms->second.data());
        forms->cached_tables = tables;
        forms->cached_state = forms->state;
    }
    const std::vector<std::uint64_t>& output = which == System::Q ? forms->second : forms->first;
    mzd_t* result = mzd_init(1, context.n);
    for (std::size_t w = 0; w < words; ++w) mzd_row(result, 0)[w] = output[w];
    return result;
}

std::vector<std::string_view> engine_names() {
    std::vector<std::string_view> names{"m4ri", "fast"};
    for (std::string_view name : gf2::backend_table().names()) names.push_back(name);
    return names;
}

engine::Refusal engine_refusal(std::string_view name) {
    if (name == "m4ri" || name == "fast") return engine::Refusal::none;
    return gf2::backend_table().refusal(name);
}

std::string refusal_message(std::string_view name, engine::Refusal refusal, std::span<const std::string_view> names) {
    if (refusal == engine::Refusal::unknown)
        return "unknown engine \"" + std::string(name) + "\" (" + engine::listed(names, " or ") + ")";
    return "the engine " + std::string(name) + " is not available on this processor";
}

std::string use_engine(Context& context, std::string_view name, const MemoryBudget& budget) {
    context.evaluator = &evaluate_with_m4ri;
    context.prepared.reset();
    if (name == "m4ri") return "";
    const engine::Refusal refusal = engine_refusal(name);
    if (refusal != engine::Refusal::none) return refusal_message(name, refusal, engine_names());
    const gf2::Backend backend = name == "fast" ? gf2::best_backend() : *gf2::backend_named(name);
    if (context.P == nullptr || context.Q == nullptr || context.S0 == nullptr || context.S1 == nullptr)
        return "the systems are not drawn yet";
    const int n = context.n;
    const gf2::KeystreamBlocks blocks = gf2::QuadKeystream::default_blocks(n);
    const std::size_t bytes = gf2::QuadKeystream::table_bytes_for(n, blocks);
    if (!budget.allows(bytes)) return budget.problem("the engine's tables", bytes);
    std::string error;
    try {
        auto forms = std::make_unique<EngineForms>();
        const auto P = gf2::rows_of(context.P), Q = gf2::rows_of(context.Q);
        const auto S0 = gf2::rows_of(context.S0), S1 = gf2::rows_of(context.S1);
        forms->pq = gf2::PairSystem::create(n, P, Q, backend, blocks.update_output, error);
        if (forms->pq) forms->s0 = gf2::PairSystem::create(n, S0, {}, backend, blocks.loading, error);
        if (forms->s0) forms->s1 = gf2::PairSystem::create(n, S1, {}, backend, blocks.loading, error);
        if (!forms->s1) return error;
        const auto words = static_cast<std::size_t>(gf2::state_words(n));
        for (auto* vector : {&forms->first, &forms->second, &forms->state}) vector->assign(words, 0);
        forms->systems[0] = context.P;
        forms->systems[1] = context.Q;
        forms->systems[2] = context.S0;
        forms->systems[3] = context.S1;
        context.prepared = std::move(forms);
    } catch (const std::bad_alloc&) {
        return "not enough memory for the engine's tables";
    }
    context.evaluator = &evaluate_with_gf2;
    return "";
}

std::string engine_from_environment() {
    const char* name = std::getenv("MQKIT_QUAD_ENGINE");
    return (name == nullptr || *name == '\0') ? "m4ri" : name;
}

}  // namespace mqkit::quad
