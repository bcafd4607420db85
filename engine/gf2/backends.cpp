// The GF(2) engine's backends: its table over the engines' shared processor
// probe (engine/registry.hpp).

#include <array>
#include <iterator>

#include "engine/gf2/gf2.hpp"

namespace mqkit::engine::gf2 {

namespace {

// Fastest first.
constexpr BackendEntry<Backend> kEntries[] = {
    {"avx512", Backend::avx512, kX86Backends, [](const Cpu& c) { return c.avx512f; }},
    {"avx2", Backend::avx2, kX86Backends, [](const Cpu& c) { return c.avx2; }},
    {"portable", Backend::portable, true, [](const Cpu&) { return true; }},
};

constexpr BackendTable<Backend> kTable{kEntries};

// Built at compile time from kEntries, so the list that all_backends() hands out keeps the table's
// order and a new entry appears in it without a second edit.
constexpr std::array<Backend, std::size(kEntries)> kBackends = [] {
    std::array<Backend, std::size(kEntries)> backends{};
    for (std::size_t i = 0; i < backends.size(); ++i) backends[i] = kEntries[i].item;
    return backends;
}();

// A value that matches no entry gets the last one, portable, whose test always passes; that entry
// must therefore stay last.
const BackendEntry<Backend>& entry_of(Backend backend) {
    for (const auto& e : kEntries)
        if (e.item == backend) return e;
    return kEntries[std::size(kEntries) - 1];
}

}  // namespace

const BackendTable<Backend>& backend_table() { return kTable; }

std::string_view backend_name(Backend backend) { return entry_of(backend).name; }

bool backend_available(Backend backend) { return kTable.refusal_of(entry_of(backend)) == Refusal::none; }

Backend best_backend() { return kTable.best().item; }

// The table's null result becomes nullopt, so callers never handle a pointer into the table.
std::optional<Backend> backend_named(std::string_view name) {
    const auto* e = kTable.find(name);
    return e == nullptr ? std::nullopt : std::optional<Backend>(e->item);
}

// The span refers to a constant with static storage and stays valid for the whole run of the
// program.
std::span<const Backend> all_backends() { return kBackends; }

}  // namespace mqkit::engine::gf2
