// The gfni512 backend: GF2P8MULB on 64-byte vectors (GFNI with AVX-512 BW/VL).
// Compiled with -mgfni -mavx512f -mavx512bw -mavx512vl, called only when
// CPUID reports them. Nothing here is shared with other files' code: the
// kernels are instantiated inside this file's anonymous namespace.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/backends.hpp"

#define MQKIT_X86_GFNI
#define MQKIT_X86_512

namespace mqkit::engine::detail {
namespace {
using u8 = std::uint8_t;
#include "engine/x86_vectors.inc"
#include "engine/x86_gfni.inc"
#include "engine/x86_gf31.inc"
}  // namespace

const Kernels gfni512_gf256{gfni_scale<V512>, gfni_plain<V512>, gfni_correlate<V512>, gfni_horner<V512>};
const Kernels gfni512_gf31{gf31_scale<V512>, gf31_plain<V512>, gf31_correlate<V512>, nullptr};

}  // namespace mqkit::engine::detail
