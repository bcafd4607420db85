#pragma once
// Kernel tables of each backend. The x86 ones exist in builds for x86 with
// GCC or Clang (MQKIT_ENGINE_X86), each compiled for its instruction set
// alone and only ever called after dispatch.cpp has checked the processor.

#include "engine/engine.hpp"

namespace mqkit::engine::detail {

extern const Kernels portable_gf256;
extern const Kernels portable_gf31;

#if defined(MQKIT_ENGINE_X86)
extern const Kernels avx2_gf256;
extern const Kernels avx2_gf31;
extern const Kernels gfni256_gf256;
extern const Kernels gfni256_gf31;
extern const Kernels gfni512_gf256;
extern const Kernels gfni512_gf31;
#endif

}  // namespace mqkit::engine::detail
