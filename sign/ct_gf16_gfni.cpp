// GF(16) kernels on 32-byte registers with GFNI, compiled for AVX2 and GFNI:
// the product of a chunk by a scalar is one gf2p8affineqb against the
// scalar's matrix (prepare_gf16_matrices), whatever the scalar.

#include <immintrin.h>

#include "sign/ct_kernels.hpp"

namespace {

struct Mul {
    static constexpr int kTile = 4;
    static constexpr bool kPresplit = false;
    using Split256 = __m256i;
    using Split128 = __m128i;
    using Table256 = __m256i;
    using Table128 = __m128i;
    static __m256i split(__m256i x) { return x; }
    static __m128i split(__m128i x) { return x; }
    static __m128i low(__m256i x) { return _mm256_castsi256_si128(x); }
    static __m256i table256(const mqkit::sign::ct::Prepared& p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p.bytes));
    }
    static __m128i narrow(__m256i t) { return _mm256_castsi256_si128(t); }
    static __m256i halves(__m256i t0, __m256i t1) { return _mm256_blend_epi32(t0, t1, 0xF0); }
    static __m256i mul(__m256i a, __m256i t) { return _mm256_gf2p8affine_epi64_epi8(a, t, 0); }
    static __m128i mul(__m128i a, __m128i t) { return _mm_gf2p8affine_epi64_epi8(a, t, 0); }
};

}  // namespace

#include "sign/ct_x86.inc"

namespace mqkit::sign::ct {
const Kernels gfni256_gf16_kernels = {prepare_gf16_matrices, scatter, gather, product};
}
