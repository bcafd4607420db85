#pragma once
// Kernel tables of each backend. The x86 ones exist in builds for x86 with
// GCC or Clang (MQKIT_ENGINE_X86), each compiled for its instruction set
// alone and only ever called after dispatch.cpp has checked the processor.

#include "engine/engine.hpp"
#include "field/gf256_rule.hpp"

#include <cstring>
#include <vector>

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

// GF(16) correlation and Horner chains (one element a byte) from a backend's
// GF(256) kernels. Two elements below 16 multiply in GF(256) without a
// reduction (the product has degree 6 at most), so the GF(256) correlation
// of GF(16) values is the sum of their carry-less products: one reduction
// modulo x^4 + x + 1 per result makes it GF(16)'s. A Horner chain multiplies
// sums again, so it runs in GF(256)'s copy of GF(16) instead (the subfield
// spanned by the powers of a root of x^4 + x + 1), its inputs and results
// mapped by tables of the public values.
namespace gf16_by_gf256 {

struct Maps {
    std::uint8_t into[16];    // a = sum a_b x^b to sum a_b r^b, r a root of x^4 + x + 1 in GF(256)
    std::uint8_t back[256];   // the inverse on that subfield
};

constexpr Maps make_maps() {
    Maps m{};
    int root = 2;
    while (gf256::product(gf256::product(root, root), gf256::product(root, root)) != (root ^ 1)) ++root;
    for (int a = 0; a < 16; ++a) {
        int image = 0, power = 1;
        for (int b = 0; b < 4; ++b, power = gf256::product(power, root))
            if ((a >> b) & 1) image ^= power;
        m.into[a] = static_cast<std::uint8_t>(image);
        m.back[image] = static_cast<std::uint8_t>(a);
    }
    return m;
}

inline constexpr Maps kMaps = make_maps();

template <void (*Correlate)(const std::uint8_t*, std::size_t, const std::uint8_t*, int, std::uint8_t*, void*)>
void correlate(const std::uint8_t* reversed, std::size_t length, const std::uint8_t* mon, int count,
               std::uint8_t* out, void* work) {
    Correlate(reversed, length, mon, count, out, work);
    for (int d = 0; d < count; ++d) {  // below 2^7: x^4..x^6 come back as x + 1 times them
        const unsigned p = out[d], high = p >> 4;
        out[d] = static_cast<std::uint8_t>((p & 15u) ^ high ^ (high << 1));
    }
}

template <void (*Horner)(const std::uint8_t*, int, const std::uint8_t*, std::size_t, std::uint8_t*, void*)>
void horner(const std::uint8_t* gamma, int count, const std::uint8_t* mon, std::size_t length, std::uint8_t* out,
            void* work) {
    // The mapped monomials (zero for 256 past their end, as the kernels may
    // read) and multipliers (zero for 64 past theirs), kept per thread.
    thread_local std::vector<std::uint8_t> mapped;
    const std::size_t g = static_cast<std::size_t>(count);
    mapped.assign(length + 256 + g + 64, 0);
    std::uint8_t* m = mapped.data();
    std::uint8_t* gm = m + length + 256;
    for (std::size_t t = 0; t < length; ++t) m[t] = kMaps.into[mon[t] & 15];
    for (std::size_t d = 0; d < g; ++d) gm[d] = kMaps.into[gamma[d] & 15];
    Horner(gm, count, m, length, out, work);
    for (std::size_t d = 0; d < g; ++d) out[d] = kMaps.back[out[d]];
}

}  // namespace gf16_by_gf256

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
