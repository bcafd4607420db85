// The gfni256 backend: GF2P8MULB on 32-byte vectors, for processors with GFNI
// and AVX2 but no AVX-512. Compiled with -mgfni -mavx2 alone, called only when
// CPUID reports both; its kernels are this file's own instantiations.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/backends.hpp"
#include "field/gf16.hpp"

#define MQKIT_X86_GFNI

namespace mqkit::engine::detail {
namespace {
using u8 = std::uint8_t;
#include "engine/x86_vectors.inc"
#include "engine/x86_gfni.inc"
#include "engine/x86_gf31.inc"
#include "engine/x86_gf16.inc"
}  // namespace

const Kernels gfni256_gf256{monomials_by_rows<gfni_scale<V256>>, gfni_plain<V256>, gfni_correlate<V256>,
                            gfni_horner<V256>};
const Kernels gfni256_gf31{monomials_by_rows<gf31_scale<V256>>, gf31_plain<V256>, gf31_correlate<V256>, nullptr};
const Kernels gfni256_gf16{monomials_by_rows<gf16_scale<V256>>, gf16_plain,
                           gf16_by_gf256::correlate<gfni_correlate<V256>>, gf16_by_gf256::horner<gfni_horner<V256>>};

}  // namespace mqkit::engine::detail
