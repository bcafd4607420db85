#pragma once
// The portable kernels' sixteen-byte blocks (GCC/Clang vector extension: SSE2
// on x86-64, NEON on AArch64, plain words elsewhere), shared by the GF(256)
// and GF(16) sets: a vector's last block read and written short, and the
// scatter that takes each scalar bit by bit through its masks. Included only
// by files built for no particular instruction set.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct::blocks {

typedef std::uint8_t Bytes __attribute__((vector_size(16)));

// Sixteen bytes of a vector (fewer at its end: the rest read as zero).
inline Bytes load(const std::uint8_t* p, std::size_t bytes) {
    Bytes x = {};
    if (bytes == 16) std::memcpy(&x, p, 16);  // a whole block: one vector load
    else std::memcpy(&x, p, bytes);
    return x;
}
inline void add_store(std::uint8_t* p, std::size_t bytes, Bytes value) {
    const Bytes x = load(p, bytes) ^ value;
    if (bytes == 16) std::memcpy(p, &x, 16);
    else std::memcpy(p, &x, bytes);
}

// Keeps the compiler from proving what x holds (that every byte of it is the
// same, or which values a mask made of it can take).
template <class Vector>
inline void opaque(Vector& x) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+x"(x));
#elif defined(__aarch64__)
    __asm__("" : "+w"(x));
#endif
}

// out + j*stride += s[j] v for j < count, in a field of `Bits`-bit elements:
// up to four blocks at a time share each scalar's masks (masks_of(s[j]).m[b],
// all ones where bit b is set), which cost as much to make as to apply; the
// blocks' multiples by x^b wait in a local array.
template <int Bits, class MasksOf, class TimesX>
inline void scatter(std::uint8_t* out, std::size_t stride, const std::uint8_t* v, const Prepared* s,
                    std::size_t count, std::size_t len, MasksOf masks_of, TimesX times_x) {
    constexpr std::size_t kBlocks = 4;
    for (std::size_t start = 0; start < len; start += 16 * kBlocks) {
        const std::size_t blocks = std::min(kBlocks, (len - start + 15) / 16);
        Bytes powers[kBlocks][Bits];  // block c times x^b
        for (std::size_t c = 0; c < blocks; ++c) {
            powers[c][0] = load(v + start + 16 * c, std::min<std::size_t>(16, len - start - 16 * c));
            for (int b = 1; b < Bits; ++b) powers[c][b] = times_x(powers[c][b - 1]);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const auto m = masks_of(s[j]);
            for (std::size_t c = 0; c < blocks; ++c) {
                Bytes r = powers[c][0] & m.m[0];
                for (int b = 1; b < Bits; ++b) r ^= powers[c][b] & m.m[b];
                const std::size_t off = start + 16 * c;
                add_store(out + j * stride + off, std::min<std::size_t>(16, len - off), r);
            }
        }
    }
}

}  // namespace mqkit::sign::ct::blocks
