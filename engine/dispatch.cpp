// The one place that decides which backend runs: what the processor reports
// (CPUID, including the operating system's support for the vector state),
// and MQKIT_ENGINE to force one.

#include <cstdlib>
#include <string>

#include "engine/backends.hpp"

namespace mqkit::engine {

namespace {

using detail::Kernels;

struct Entry {
    Backend backend;
    bool (*runs_here)();
};

bool always() { return true; }

#if defined(MQKIT_ENGINE_X86)
struct Cpu {
    bool avx2 = false, gfni = false, avx512 = false;  // avx512: F, BW, VL and VBMI
};

const Cpu& cpu() {
    static const Cpu c = [] {
        __builtin_cpu_init();
        Cpu r;
        r.avx2 = __builtin_cpu_supports("avx2");
        r.gfni = __builtin_cpu_supports("gfni");
        r.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
        return r;
    }();
    return c;
}

bool has_gfni512() { return cpu().gfni && cpu().avx512 && cpu().avx2; }
bool has_gfni256() { return cpu().gfni && cpu().avx2; }
bool has_avx2() { return cpu().avx2; }
#endif

// Best first.
const Entry kEntries[] = {
#if defined(MQKIT_ENGINE_X86)
    {Backend("gfni512", &detail::gfni512_gf256, &detail::gfni512_gf31), has_gfni512},
    {Backend("gfni256", &detail::gfni256_gf256, &detail::gfni256_gf31), has_gfni256},
    {Backend("avx2", &detail::avx2_gf256, &detail::avx2_gf31), has_avx2},
#endif
    {Backend("portable", &detail::portable_gf256, &detail::portable_gf31), always},
};

const char* const kAllNames[] = {"gfni512", "gfni256", "avx2", "portable"};

const Entry* find(std::string_view name) {
    for (const Entry& e : kEntries)
        if (e.backend.name() == name) return &e;
    return nullptr;
}

}  // namespace

const std::vector<std::string_view>& backend_names() {
    static const std::vector<std::string_view> names(std::begin(kAllNames), std::end(kAllNames));
    return names;
}

bool backend_present(std::string_view name) {
    const Entry* e = find(name);
    return e != nullptr && e->runs_here();
}

const Backend& best_backend() {
    static const Backend* best = [] {
        for (const Entry& e : kEntries)
            if (e.runs_here()) return &e.backend;
        return &kEntries[0].backend;  // not reached: portable always runs
    }();
    return *best;
}

const Backend& backend_named(std::string_view name) {
    if (name == "auto") return best_backend();
    bool known = false;
    for (std::string_view n : backend_names()) known = known || n == name;
    if (!known)
        throw Error("engine: no backend named '" + std::string(name) +
                    "'; the backends are auto, gfni512, gfni256, avx2, portable");
    const Entry* e = find(name);
    if (e == nullptr) throw Error("engine: backend " + std::string(name) + " is not part of this build");
    if (!e->runs_here())
        throw Error("engine: backend " + std::string(name) + " needs instructions this processor lacks");
    return e->backend;
}

const Backend& default_backend() {
    const char* forced = std::getenv("MQKIT_ENGINE");
    if (forced != nullptr && *forced != '\0') return backend_named(forced);
    return best_backend();
}

}  // namespace mqkit::engine
