#pragma once
// The kernel sets the build has; ct_backends.cpp lists them in the engines'
// registry.

#include "sign/ct_gf256.hpp"

namespace mqkit::sign::ct {

extern const Kernels portable_kernels;
#if defined(MQKIT_ENGINE_X86)
extern const Kernels avx2_kernels;     // ct_avx2.cpp, compiled for AVX2
extern const Kernels gfni256_kernels;  // ct_gfni256.cpp, compiled for AVX2 and GFNI
extern const Kernels gfni512_kernels;  // ct_gfni512.cpp, compiled for AVX-512 and GFNI
#endif

}  // namespace mqkit::sign::ct
