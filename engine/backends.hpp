#pragma once
// Kernel tables of each backend. The x86 ones exist in builds for x86 with
// GCC or Clang (MQKIT_ENGINE_X86), each compiled for its instruction set
// alone and only ever called after dispatch.cpp has checked the processor.

#include "engine/engine.hpp"

#include <cstring>

namespace mqkit::engine::detail {

// Kernels::monomials from a product of a byte by a run of bytes; each
// backend instantiates it with its own product.
template <void (*Scale)(std::uint8_t*, std::uint8_t, const std::uint8_t*, std::size_t)>
std::size_t monomials_by_rows(std::uint8_t* mon, const std::uint8_t* x, int, const Span* spans, std::size_t count,
                              void*) {
    std::size_t c = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Span& s = spans[k];
        const std::size_t len = static_cast<std::size_t>(s.j1 - s.j0);
        if (s.i < 0) std::memcpy(mon + c, x + s.j0, len);
        else Scale(mon + c, x[s.i], x + s.j0, len);
        c += len;
    }
    return c;
}

extern const Kernels portable_gf256;
extern const Kernels portable_gf31;
extern const Kernels portable_gf16;

// GF(16) over cyclic runs and LRS multipliers (one element a byte), shared
// by every backend: the structured representation, which the plain blocks
// outrun at the sizes GF(16) keys have.
void gf16_correlate(const std::uint8_t* reversed, std::size_t length, const std::uint8_t* mon, int count,
                    std::uint8_t* out, void* work);
void gf16_horner(const std::uint8_t* gamma, int count, const std::uint8_t* mon, std::size_t length,
                 std::uint8_t* out, void* work);

#if defined(MQKIT_ENGINE_X86)
extern const Kernels avx2_gf256;
extern const Kernels avx2_gf31;
extern const Kernels gfni256_gf256;
extern const Kernels gfni256_gf31;
extern const Kernels gfni512_gf256;
extern const Kernels gfni512_gf31;
extern const Kernels avx2_gf16;
extern const Kernels gfni256_gf16;
extern const Kernels gfni512_gf16;
#endif

}  // namespace mqkit::engine::detail
