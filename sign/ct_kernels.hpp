#pragma once
// The kernel sets the build has; ct_backends.cpp lists them in the engines'
// registry.

#include "sign/ct_gf256.hpp"

namespace mqkit::sign::ct {

extern const Kernels portable_kernels;
extern const Kernels portable_gf16_kernels;  // ct_gf16.cpp: GF(16), one element a byte
// The GF(16) prepared forms of the x86 sets (ct_gf16.cpp): AVX2's shuffle
// table of the scalar's products, GFNI's affine matrix of the product.
void prepare_gf16_tables(Prepared* out, const std::uint8_t* s, std::size_t count);
void prepare_gf16_matrices(Prepared* out, const std::uint8_t* s, std::size_t count);
#if defined(MQKIT_ENGINE_X86)
extern const Kernels avx2_kernels;     // ct_avx2.cpp, compiled for AVX2
extern const Kernels gfni256_kernels;  // ct_gfni256.cpp, compiled for AVX2 and GFNI
extern const Kernels gfni512_kernels;  // ct_gfni512.cpp, compiled for AVX-512 and GFNI
extern const Kernels gfni256_gf16_kernels;  // ct_gf16_gfni.cpp, compiled for AVX2 and GFNI
#endif

}  // namespace mqkit::sign::ct
