#pragma once
// The kernel sets the build has; ct_backends.cpp lists them in the engines'
// registry.

#include "sign/ct_gf256.hpp"

namespace mqkit::sign::ct {

extern const Kernels portable_kernels;
extern const Kernels portable_gf16_kernels;  // ct_gf16.cpp: GF(16), an element in each nibble
// The GF(16) prepared forms of the x86 sets (ct_gf16.cpp): AVX2's shuffle
// tables of the scalar's products, GFNI's affine matrix of the product.
void prepare_gf16_tables(Prepared* out, const std::uint8_t* s, std::size_t count);
void prepare_gf16_matrices(Prepared* out, const std::uint8_t* s, std::size_t count);
#if defined(MQKIT_ENGINE_X86)
extern const Kernels avx2_kernels;     // ct_avx2.cpp, compiled for AVX2
extern const Kernels gfni256_kernels;  // ct_gfni256.cpp, compiled for AVX2 and GFNI
extern const Kernels gfni512_kernels;  // ct_gfni512.cpp, compiled for AVX-512 and GFNI
extern const Kernels gfni256_gf16_kernels;  // ct_gf16_gfni.cpp, compiled for AVX2 and GFNI
// gfni512's GF(16) product on 64-byte registers (ct_gfni512.cpp); its
// prepared form and scatter are gfni256's.
void gfni512_gf16_product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
                          const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs,
                          std::size_t len);
// Its part for vectors of at most 32 bytes, two outputs to a register (ct_gf16_gfni512.cpp).
void gfni512_gf16_short_product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v,
                                std::size_t v_stride, const Prepared* s, std::size_t s_stride, std::size_t count,
                                std::size_t outputs, std::size_t len);
// gfni512's GF(16) gather on 64-byte registers (ct_gf16_gfni512.cpp).
void gfni512_gf16_gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s,
                         std::size_t count, std::size_t len);
#endif

}  // namespace mqkit::sign::ct
