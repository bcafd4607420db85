// The portable kernels: sixteen bytes at a time (GCC/Clang vector extension:
// SSE2 on x86-64, NEON on AArch64, plain words elsewhere), a scalar taken bit
// by bit through masks held in registers. Builds everywhere; the reference the
// other sets are tested against.

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "sign/ct_blocks.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct {

namespace {

using blocks::Bytes;
using blocks::add_store;
using blocks::load;
using blocks::opaque;
typedef std::int8_t SignedBytes __attribute__((vector_size(16)));

// Every byte times x: doubled, and 0x1B added where the top bit was set.
inline Bytes times_x(Bytes x) {
    const Bytes top = (Bytes)((SignedBytes)x < 0);
    return (x + x) ^ (top & 0x1B);
}

// All ones in every byte where bit b of the scalar is set, for the eight bits:
// the scalar in every byte, its top bit turned into a mask by a sign
// comparison, then doubled to bring the next bit to the top.
struct Masks {
    Bytes m[8];
    Masks() = default;
    explicit Masks(std::uint8_t s) {
        Bytes t = Bytes{} + s;
        opaque(t);
        for (int b = 7; b >= 0; --b) {
            m[b] = (Bytes)((SignedBytes)t < 0);
            t = t + t;
        }
    }
};

void scatter(std::uint8_t* out, std::size_t stride, const std::uint8_t* v, const Prepared* s, std::size_t count,
             std::size_t len) {
    blocks::scatter<8>(out, stride, v, s, count, len, [](const Prepared& p) { return Masks(p.bytes[0]); }, times_x);
}

// Two blocks at a time share each scalar's masks, which cost as much to make
// as to apply.
void gather_in_pairs(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s,
                     std::size_t count, std::size_t len) {
    for (std::size_t off = 0; off < len; off += 32) {
        const std::size_t bytes0 = std::min<std::size_t>(16, len - off);
        const std::size_t bytes1 = len - off > 16 ? std::min<std::size_t>(16, len - off - 16) : 0;
        Bytes planes0[8] = {}, planes1[8] = {};  // the sums of the blocks whose scalar has bit b
        for (std::size_t j = 0; j < count; ++j) {
            const Masks m(s[j].bytes[0]);
            const Bytes x0 = load(v + j * stride + off, bytes0);
            for (int b = 0; b < 8; ++b) planes0[b] ^= x0 & m.m[b];
            if (bytes1 > 0) {
                const Bytes x1 = load(v + j * stride + off + 16, bytes1);
                for (int b = 0; b < 8; ++b) planes1[b] ^= x1 & m.m[b];
            }
        }
        Bytes r0 = planes0[7], r1 = planes1[7];
        for (int b = 6; b >= 0; --b) {
            r0 = times_x(r0) ^ planes0[b];
            r1 = times_x(r1) ^ planes1[b];
        }
        add_store(out + off, bytes0, r0);
        if (bytes1 > 0) add_store(out + off + 16, bytes1, r1);
    }
}

// Vectors of more than four blocks take their scalars in groups: the group's
// masks are made once, into a local array (wiped after), and each block sums
// the group's vectors through them, so a mask is made once per scalar
// instead of once per scalar and pair of blocks (the signer's linear system,
// 68 vectors of 2,112 bytes at UOV (68, 44): 64k -> 37k ticks). Shorter ones
// go in pairs, where the array would cost more than it saves.
void gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count,
            std::size_t len) {
    if (len <= 64) return gather_in_pairs(out, v, stride, s, count, len);
    constexpr std::size_t kGroup = 64;
    Masks masks[kGroup];
    for (std::size_t j0 = 0; j0 < count; j0 += kGroup) {
        const std::size_t group = std::min(kGroup, count - j0);
        for (std::size_t j = 0; j < group; ++j) masks[j] = Masks(s[j0 + j].bytes[0]);
        for (std::size_t off = 0; off < len; off += 16) {
            const std::size_t bytes = std::min<std::size_t>(16, len - off);
            Bytes planes[8] = {};
            const std::uint8_t* x = v + j0 * stride + off;
            for (std::size_t j = 0; j < group; ++j, x += stride) {
                const Bytes block = load(x, bytes);
                for (int b = 0; b < 8; ++b) planes[b] ^= block & masks[j].m[b];
            }
            Bytes r = planes[7];
            for (int b = 6; b >= 0; --b) r = times_x(r) ^ planes[b];
            add_store(out + off, bytes, r);
        }
    }
    wipe(masks, std::min(kGroup, count) * sizeof(Masks));
}

void product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
             const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len) {
    // Scalar row j is contiguous: one scatter per vector shares the vector's multiples among the outputs.
    for (std::size_t j = 0; j < count; ++j) scatter(out, out_stride, v + j * v_stride, s + j * s_stride, outputs, len);
}

void prepare_as_byte(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        std::memset(out[j].bytes, 0, sizeof out[j].bytes);
        out[j].bytes[0] = s[j];
    }
}

}  // namespace

const Kernels portable_kernels = {prepare_as_byte, scatter, gather, product};

}  // namespace mqkit::sign::ct
