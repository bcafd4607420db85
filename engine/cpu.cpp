#include "engine/cpu.hpp"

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
        c.vaes = __builtin_cpu_supports("vaes");
#endif
        return c;
    }();
    return probed;
}

}  // namespace mqkit::engine
