// The kernel sets and the choice among them.

#include <atomic>

#include "engine/cpu.hpp"
#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct {

namespace {

bool always() { return true; }

#if defined(MQKIT_SIGN_X86)
// The engines' one probe of the processor and the operating system.
bool has_avx2() { return engine::cpu().avx2; }
bool has_gfni() { return engine::cpu().avx2 && engine::cpu().gfni; }
bool has_gfni512() { return has_gfni() && engine::cpu().avx512f && engine::cpu().avx512bw; }
#endif

const Backend kBackends[] = {
    {"portable", always, portable_kernels},
#if defined(MQKIT_SIGN_X86)
    {"avx2", has_avx2, avx2_kernels},
    {"gfni", has_gfni, gfni_kernels},
    {"gfni512", has_gfni512, gfni512_kernels},
#endif
};

// The one place the set is chosen: the last (fastest) one the processor runs.
const Backend* choose() {
    for (auto it = std::rbegin(kBackends); it != std::rend(kBackends); ++it)
        if (it->runs_here()) return &*it;
    return &kBackends[0];
}

std::atomic<const Backend*>& current() {
    static std::atomic<const Backend*> chosen{choose()};
    return chosen;
}

}  // namespace

std::span<const Backend> backends() { return kBackends; }

const Kernels& kernels() { return current().load(std::memory_order_relaxed)->kernels; }
const char* kernels_name() { return current().load(std::memory_order_relaxed)->name; }

bool use(std::string_view name) {
    for (const Backend& backend : kBackends)
        if (name == backend.name && backend.runs_here()) {
            current().store(&backend, std::memory_order_relaxed);
            return true;
        }
    return false;
}

}  // namespace mqkit::sign::ct
