// The constant-time kernel sets as a table of the engines' registry
// (engine/registry.hpp): the engines' names, their processor probe, their
// order (best first), and the one choice among them.

#include <atomic>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/registry.hpp"
#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct {

namespace {

// One instruction set's kernels, a member per field.
// GF(16) on AVX2 runs AVX2's GF(256) loops on its own prepared tables;
// gfni512's is gfni256's with its own product and gather.
struct KernelSet {
    const Kernels* gf256;
    const Kernels* gf16;
    decltype(Kernels::prepare) gf16_prepare = nullptr;
    decltype(Kernels::product) gf16_product = nullptr;
    decltype(Kernels::gather) gf16_gather = nullptr;
    Kernels gf16_kernels() const {
        Kernels k = *gf16;
        if (gf16_prepare != nullptr) k.prepare = gf16_prepare;
        if (gf16_product != nullptr) k.product = gf16_product;
        if (gf16_gather != nullptr) k.gather = gf16_gather;
        return k;
    }
};

#if defined(MQKIT_ENGINE_X86)
constexpr KernelSet kGfni512{&gfni512_kernels, &gfni256_gf16_kernels, nullptr, gfni512_gf16_product,
                             gfni512_gf16_gather};
constexpr KernelSet kGfni256{&gfni256_kernels, &gfni256_gf16_kernels};
constexpr KernelSet kAvx2{&avx2_kernels, &avx2_kernels, prepare_gf16_tables};
#else
constexpr KernelSet kGfni512{}, kGfni256{}, kAvx2{};
#endif

using engine::Cpu;

// Best first; what each set needs of the processor.
constexpr engine::BackendEntry<KernelSet> kEntries[] = {
    {"gfni512", kGfni512, engine::kX86Backends, [](const Cpu& c) { return c.avx2 && c.gfni && c.avx512f && c.avx512bw; }},
    {"gfni256", kGfni256, engine::kX86Backends, [](const Cpu& c) { return c.avx2 && c.gfni; }},
    {"avx2", kAvx2, engine::kX86Backends, [](const Cpu& c) { return c.avx2; }},
    {"portable", {&portable_kernels, &portable_gf16_kernels}, true, [](const Cpu&) { return true; }},
};

constexpr engine::BackendTable<KernelSet> kTable{kEntries};

// Names the sets had before they took the engines' ones, still accepted.
constexpr std::pair<std::string_view, std::string_view> kFormerNames[] = {{"gfni", "gfni256"}};

std::string_view current_name(std::string_view name) {
    for (const auto& [former, now] : kFormerNames)
        if (name == former) return now;
    return name;
}

// The sets this build has, portable first and the best last.
const std::vector<Backend>& built() {
    static const std::vector<Backend> sets = [] {
        std::vector<Backend> list;
        for (auto e = std::rbegin(kEntries); e != std::rend(kEntries); ++e)
            if (e->built)
                list.push_back({e->name.data(), *e->item.gf256, kTable.refusal_of(*e) == engine::Refusal::none,
                                e->item.gf16_kernels()});
        return list;
    }();
    return sets;
}

const Backend* find(std::string_view name) {
    for (const Backend& backend : built())
        if (name == backend.name) return &backend;
    return nullptr;
}

std::atomic<const Backend*>& current() {
    static std::atomic<const Backend*> chosen{find(kTable.best().name)};
    return chosen;
}

}  // namespace

std::span<const Backend> backends() { return built(); }

const Kernels& kernels() { return current().load(std::memory_order_relaxed)->kernels; }
const Kernels& kernels(int field) {
    const Backend* backend = current().load(std::memory_order_relaxed);
    return field == 16 ? backend->gf16 : backend->kernels;
}
const char* kernels_name() { return current().load(std::memory_order_relaxed)->name; }

bool use(std::string_view name) {
    const Backend* backend = find(current_name(name));
    if (backend == nullptr || !backend->runs_here()) return false;
    current().store(backend, std::memory_order_relaxed);
    return true;
}

}  // namespace mqkit::sign::ct
