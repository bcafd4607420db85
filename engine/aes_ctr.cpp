// The one place that decides which AES-128-CTR kernel makes the seeds'
// streams: the table of the kernels over the shared processor probe
// (engine/registry.hpp), best first; "openssl" runs everywhere the seed
// expander is built and stands for its own path.

#include "engine/aes_ctr.hpp"

namespace mqkit::engine {

namespace {

#if defined(MQKIT_ENGINE_X86)
constexpr const AesCtrKernel* kVaes512 = &detail::vaes512_ctr;
constexpr const AesCtrKernel* kVaes256 = &detail::vaes256_ctr;
constexpr const AesCtrKernel* kAesni = &detail::aesni_ctr;
#else
constexpr const AesCtrKernel* kVaes512 = nullptr;
constexpr const AesCtrKernel* kVaes256 = nullptr;
constexpr const AesCtrKernel* kAesni = nullptr;
#endif

// Best first.
constexpr BackendEntry<const AesCtrKernel*> kEntries[] = {
    {"vaes512", kVaes512, kX86Backends, [](const Cpu& c) { return c.aes && c.vaes && c.avx512f && c.avx512bw; }},
    {"vaes256", kVaes256, kX86Backends, [](const Cpu& c) { return c.aes && c.vaes && c.avx2; }},
    {"aesni", kAesni, kX86Backends, [](const Cpu& c) { return c.aes; }},
    {"openssl", nullptr, true, [](const Cpu&) { return true; }},
};

constexpr BackendTable<const AesCtrKernel*> kTable{kEntries};

}  // namespace

const std::vector<std::string_view>& aes_ctr_names() {
    static const std::vector<std::string_view> names = kTable.names();
    return names;
}

Refusal aes_ctr_refusal(std::string_view name) { return kTable.refusal(name); }

const AesCtrKernel* aes_ctr_kernel(std::string_view name) {
    const BackendEntry<const AesCtrKernel*>* e = kTable.find(name);
    return e == nullptr ? nullptr : e->item;
}

std::string_view aes_ctr_best() { return kTable.best().name; }

}  // namespace mqkit::engine
