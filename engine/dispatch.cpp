// The one place that decides which backend of the vector engine runs: the
// table of its backends over the shared processor probe (engine/registry.hpp),
// and MQKIT_ENGINE to force one.

#include <cstdlib>
#include <string>

#include "engine/backends.hpp"
#include "engine/registry.hpp"

namespace mqkit::engine {

namespace {

#if defined(MQKIT_ENGINE_X86)
// The kernel tables go in the order GF(256), GF(31), GF(16); they share one type, so swapped
// arguments would still compile and run the wrong field's arithmetic.
constexpr Backend kGfni512Kernels("gfni512", &detail::gfni512_gf256, &detail::gfni512_gf31, &detail::gfni512_gf16);
constexpr Backend kGfni256Kernels("gfni256", &detail::gfni256_gf256, &detail::gfni256_gf31, &detail::gfni256_gf16);
constexpr Backend kAvx2Kernels("avx2", &detail::avx2_gf256, &detail::avx2_gf31, &detail::avx2_gf16);
constexpr const Backend* kGfni512 = &kGfni512Kernels;
constexpr const Backend* kGfni256 = &kGfni256Kernels;
constexpr const Backend* kAvx2 = &kAvx2Kernels;
#else
constexpr const Backend* kGfni512 = nullptr;
constexpr const Backend* kGfni256 = nullptr;
constexpr const Backend* kAvx2 = nullptr;
#endif
constexpr Backend kPortable("portable", &detail::portable_gf256, &detail::portable_gf31, &detail::portable_gf16);

// All four subsets must be there: with avx512f, avx512bw and avx512vl but no avx512vbmi, gfni512
// is ruled out and gfni256 is the next candidate.
bool avx512(const Cpu& c) { return c.avx512f && c.avx512bw && c.avx512vl && c.avx512vbmi; }

// Best first.
constexpr BackendEntry<const Backend*> kEntries[] = {
    {"gfni512", kGfni512, kX86Backends, [](const Cpu& c) { return c.gfni && avx512(c) && c.avx2; }},
    {"gfni256", kGfni256, kX86Backends, [](const Cpu& c) { return c.gfni && c.avx2; }},
    {"avx2", kAvx2, kX86Backends, [](const Cpu& c) { return c.avx2; }},
    {"portable", &kPortable, true, [](const Cpu&) { return true; }},
};

constexpr BackendTable<const Backend*> kTable{kEntries};

}  // namespace

const std::vector<std::string_view>& backend_names() {
    static const std::vector<std::string_view> names = kTable.names();
    return names;
}

bool backend_present(std::string_view name) { return kTable.present(name); }

const Backend& best_backend() {
    // The portable entry accepts every processor and is in every build with a non-null item, so
    // there is a backend to dereference.
    static const Backend* best = kTable.best().item;
    return *best;
}

const Backend& backend_named(std::string_view name) {
    // "auto" is no entry of kTable, so it is answered before the lookup, which would not know it.
    if (name == "auto") return best_backend();
    switch (kTable.refusal(name)) {
        case Refusal::none: break;
        case Refusal::unknown:
            throw Error("engine: no backend named '" + std::string(name) + "'; the backends are auto, " +
                        listed(backend_names(), ", "));
        case Refusal::not_built: throw Error("engine: backend " + std::string(name) + " is not part of this build");
        case Refusal::not_on_this_processor:
            throw Error("engine: backend " + std::string(name) + " needs instructions this processor lacks");
    }
    // Each refusal has thrown by now, so the name is in the table and its item can be
    // dereferenced.
    return *kTable.find(name)->item;
}

const Backend& default_backend() {
    // An empty value counts as unset. A forced backend that cannot run throws instead of falling
    // back: MQKIT_ENGINE=avx2 on a processor without AVX2 ends in an Error, not in portable.
    const char* forced = std::getenv("MQKIT_ENGINE");
    if (forced != nullptr && *forced != '\0') return backend_named(forced);
    return best_backend();
}

}  // namespace mqkit::engine
