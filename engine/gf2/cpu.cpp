#include "engine/gf2/cpu.hpp"

namespace mqkit::engine::gf2 {

// GCC's and Clang's checks read CPUID and, for the AVX states, XGETBV (the
// operating system saves the registers).
#if defined(MQKIT_GF2_X86)
bool cpu_has_avx2() { return __builtin_cpu_supports("avx2"); }
bool cpu_has_avx512() { return __builtin_cpu_supports("avx512f"); }
#else
bool cpu_has_avx2() { return false; }
bool cpu_has_avx512() { return false; }
#endif

}  // namespace mqkit::engine::gf2
