/*
 * Decides whether a context evaluates its systems through M4RI or through tables, and keeps what
 * the table path needs between calls. use_engine checks the name, the drawn systems and the
 * memory, builds the tables and passes them to use_tables, which hangs them on the context and
 * switches its evaluator. From then on evaluate_with_gf2 finds them through context.prepared. It
 * writes its cache there although the context is const, so two threads must not evaluate P or Q on
 * one context at once.
 */
#include "quad/engine_choice.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "engine/gf2/m4ri_rows.hpp"
#include "quad/polyeval.hpp"

namespace mqkit::quad {

namespace gf2 = engine::gf2;

namespace {

// The tables of the systems they were built from, and the last pair step:
// the state it was taken at and its outputs P(state), Q(state).
struct EngineForms final : Prepared {
    // Compared by address, not by content, so systems altered in place need their tables built
    // again.
    const mzd_t* systems[4] = {};  // P, Q, S0, S1 as built
    std::unique_ptr<gf2::QuadTables> tables;
    // Needed because cached_state starts as zeros, which is also a possible state: without the
    // flag a first call at the zero state would return the zeroed outputs.
    bool cached = false;
    std::vector<std::uint64_t> cached_state, p_out, q_out;
};

}  // namespace

void evaluate_with_gf2(const Context& context, System which, const std::uint64_t* state, std::uint64_t* out) {
    auto* forms = dynamic_cast<EngineForms*>(context.prepared.get());
    // The cast gives null when nothing, or something else, is prepared; the other tests catch
    // systems replaced or resized since the tables were built.
    if (forms == nullptr || forms->systems[0] != context.P || forms->systems[1] != context.Q ||
        forms->systems[2] != context.S0 || forms->systems[3] != context.S1 || forms->tables->n() != context.n) {
        evaluate_with_m4ri(context, which, state, out);
        return;
    }
    if (which == System::S0 || which == System::S1) {
        forms->tables->load(which == System::S1, state, out);
        return;
    }
    const std::size_t words = forms->cached_state.size();
    // With Keystream::next_block, Q(x0) computes the pair at x0, the following P(x0) is only
    // copied out, and Q(x1) misses and computes the next pair.
    if (!forms->cached || !std::equal(state, state + words, forms->cached_state.begin())) {
        std::copy_n(state, words, forms->cached_state.begin());
        forms->tables->update_output(state, forms->p_out.data(), forms->q_out.data());
        forms->cached = true;
    }
    // Copied out last, from buffers of its own, so `out` may be the same memory as `state`, as
    // Keystream::start passes it.
    std::copy_n((which == System::Q ? forms->q_out : forms->p_out).begin(), words, out);
}

std::vector<std::string_view> engine_names() {
    std::vector<std::string_view> names{"m4ri", "fast", "auto"};
    for (std::string_view name : gf2::backend_table().names()) names.push_back(name);
    return names;
}

engine::Refusal engine_refusal(std::string_view name) {
    if (name == "m4ri" || name == "fast" || name == "auto") return engine::Refusal::none;
    return gf2::backend_table().refusal(name);
}

std::string refusal_message(std::string_view name, engine::Refusal refusal, std::span<const std::string_view> names) {
    if (refusal == engine::Refusal::unknown)
        return "unknown engine \"" + std::string(name) + "\" (" + engine::listed(names, " or ") + ")";
    return "the engine " + std::string(name) + " is not available on this processor";
}

std::string use_engine(Context& context, std::string_view name, const MemoryBudget& budget) {
    // Done before any check, so that every early return below leaves the context on M4RI with the
    // old tables freed.
    context.evaluator = &evaluate_with_m4ri;
    context.prepared.reset();
    if (name == "m4ri") return "";
    const engine::Refusal refusal = engine_refusal(name);
    if (refusal != engine::Refusal::none) return refusal_message(name, refusal, engine_names());
    // The dereference relies on engine_refusal having turned away names without a usable backend.
    const gf2::Backend backend = name == "fast" || name == "auto" ? gf2::best_backend() : *gf2::backend_named(name);
    if (context.P == nullptr || context.Q == nullptr || context.S0 == nullptr || context.S1 == nullptr)
        return "the systems are not drawn yet";
    const int n = context.n;
    const gf2::KeystreamBlocks blocks = gf2::QuadTables::default_blocks(n);
    const std::size_t bytes = gf2::QuadTables::table_bytes_for(n, blocks);
    if (!budget.allows(bytes)) return budget.problem("the engine's tables", bytes);
    std::string error;
    try {
        const auto P = gf2::rows_of(context.P), Q = gf2::rows_of(context.Q);
        const auto S0 = gf2::rows_of(context.S0), S1 = gf2::rows_of(context.S1);
        auto tables = gf2::QuadTables::create(n, P, Q, S0, S1, backend, blocks, error);
        if (!tables) return error;
        use_tables(context, std::move(tables));
    } catch (const std::bad_alloc&) {
        return "not enough memory for the engine's tables";
    }
    return "";
}

void use_tables(Context& context, std::unique_ptr<gf2::QuadTables> tables) {
    auto forms = std::make_unique<EngineForms>();
    forms->tables = std::move(tables);
    const auto words = static_cast<std::size_t>(state_words(context.n));
    // This size is also the word count that evaluate_with_gf2 compares and copies.
    for (auto* vector : {&forms->cached_state, &forms->p_out, &forms->q_out}) vector->assign(words, 0);
    forms->systems[0] = context.P;
    forms->systems[1] = context.Q;
    forms->systems[2] = context.S0;
    forms->systems[3] = context.S1;
    context.prepared = std::move(forms);
    context.evaluator = &evaluate_with_gf2;
}

std::string engine_from_environment() {
    const char* name = std::getenv("MQKIT_QUAD_ENGINE");
    return (name == nullptr || *name == '\0') ? "m4ri" : name;
}

}  // namespace mqkit::quad
