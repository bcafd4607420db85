#include "engine/cpu.hpp"

#if defined(MQKIT_ENGINE_X86)
#include <cpuid.h>
#endif

namespace mqkit::engine {

const Cpu& cpu() {
    static const Cpu probed = [] {
        Cpu c;
#if defined(MQKIT_ENGINE_X86)
        // GCC's and Clang's checks read CPUID and, for the AVX states, XGETBV.
        __builtin_cpu_init();
        c.avx2 = __builtin_cpu_supports("avx2");
        c.avx512f = __builtin_cpu_supports("avx512f");
        c.avx512bw = __builtin_cpu_supports("avx512bw");
        c.avx512vl = __builtin_cpu_supports("avx512vl");
        c.avx512vbmi = __builtin_cpu_supports("avx512vbmi");
        c.gfni = __builtin_cpu_supports("gfni");
        c.aes = __builtin_cpu_supports("aes");
        // Clang 14's check knows no "vaes": CPUID leaf 7's ECX bit 9, usable
        // where the AVX state is (AVX2 says so).
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        c.vaes = c.avx2 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 9)) != 0;
#endif
        return c;
    }();
    return probed;
}

}  // namespace mqkit::engine
