// GFNI kernels: gf2p8mulb multiplies 32 byte pairs in the field of the keys
// (x^8 + x^4 + x^3 + x + 1) in one instruction, against the scalar broadcast.

#include <immintrin.h>

#include "sign/ct_kernels.hpp"

namespace {

struct Mul {
    using Split256 = __m256i;
    using Split128 = __m128i;
    using Table256 = __m256i;
    using Table128 = __m128i;
    static __m256i split(__m256i x) { return x; }
    static __m128i split(__m128i x) { return x; }
    static __m256i table256(const mqkit::sign::ct::Prepared& p) { return _mm256_set1_epi8(static_cast<char>(p.bytes[0])); }
    static __m128i narrow(__m256i t) { return _mm256_castsi256_si128(t); }
    static __m256i mul(__m256i a, __m256i t) { return _mm256_gf2p8mul_epi8(a, t); }
    static __m128i mul(__m128i a, __m128i t) { return _mm_gf2p8mul_epi8(a, t); }
};

}  // namespace

#include "sign/ct_x86.inc"

namespace mqkit::sign::ct {
const Kernels gfni_kernels = {prepare_as_byte, scatter, gather};
}
