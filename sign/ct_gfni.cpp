// GFNI kernels: gf2p8mulb multiplies 32 byte pairs in the field of the keys
// (x^8 + x^4 + x^3 + x + 1) in one instruction, against the scalar broadcast.
// A prepared scalar is already broadcast to 32 bytes: a load, not a shuffle
// competing with the products.

#include <immintrin.h>

#include "sign/ct_kernels.hpp"

namespace {

struct Mul {
    static constexpr int kTile = 4;
    using Split256 = __m256i;
    using Split128 = __m128i;
    using Table256 = __m256i;
    using Table128 = __m128i;
    static __m256i split(__m256i x) { return x; }
    static __m128i split(__m128i x) { return x; }
    static __m256i table256(const mqkit::sign::ct::Prepared& p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p.bytes));
    }
    static __m128i narrow(__m256i t) { return _mm256_castsi256_si128(t); }
    static __m256i mul(__m256i a, __m256i t) { return _mm256_gf2p8mul_epi8(a, t); }
    static __m128i mul(__m128i a, __m128i t) { return _mm_gf2p8mul_epi8(a, t); }
};

}  // namespace

#include "sign/ct_x86.inc"

namespace {

void prepare(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j)
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[j].bytes), _mm256_set1_epi8(static_cast<char>(s[j])));
}

}  // namespace

namespace mqkit::sign::ct {
const Kernels gfni_kernels = {prepare, scatter, gather, product};
}
