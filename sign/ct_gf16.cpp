// GF(16) kernels on bytes whose two nibbles are elements each, the product
// taken nibble by nibble: vectors of one element a byte (values 0..15, the
// signer's coefficient vectors in both fields) and the standard UOV's packed
// vectors (two elements a byte) alike. Portable: sixteen bytes at a time, a
// scalar taken bit by bit through masks in registers. The prepared forms of
// the other sets are made here too: AVX2's shuffle tables (the scalar's
// products with 0..15, and the same in the high nibble), GFNI's affine matrix
// of the product by the scalar in each nibble.

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "field/gf16.hpp"
#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct {

namespace {

typedef std::uint8_t Bytes __attribute__((vector_size(16)));

inline Bytes load(const std::uint8_t* p, std::size_t bytes) {
    Bytes x = {};
    if (bytes == 16) std::memcpy(&x, p, 16);
    else std::memcpy(&x, p, bytes);
    return x;
}
inline void add_store(std::uint8_t* p, std::size_t bytes, Bytes value) {
    const Bytes x = load(p, bytes) ^ value;
    if (bytes == 16) std::memcpy(p, &x, 16);
    else std::memcpy(p, &x, bytes);
}

// Every nibble times x: shifted, and x^4 = x + 1 added where its top bit was
// set (in 64-bit lanes: the masks keep each nibble's bits inside it).
inline Bytes times_x(Bytes x) {
    typedef std::uint64_t Lanes __attribute__((vector_size(16)));
    const Lanes w = (Lanes)x, top = (w >> 3) & 0x1111111111111111ULL;
    return (Bytes)(((w & 0x7777777777777777ULL) << 1) ^ top ^ (top << 1));
}

inline void opaque(Bytes& x) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+x"(x));
#elif defined(__aarch64__)
    __asm__("" : "+w"(x));
#endif
}

// All ones in every byte where bit b of the scalar is set, b < 4.
struct Masks {
    Bytes m[4];
    Masks() = default;
    explicit Masks(std::uint8_t s) {
        Bytes t = Bytes{} + s;
        opaque(t);
        for (int b = 0; b < 4; ++b) m[b] = (Bytes)(((t >> b) & 1) != 0);
    }
};

void scatter(std::uint8_t* out, std::size_t stride, const std::uint8_t* v, const Prepared* s, std::size_t count,
             std::size_t len) {
    constexpr std::size_t kBlocks = 4;
    for (std::size_t start = 0; start < len; start += 16 * kBlocks) {
        const std::size_t blocks = std::min(kBlocks, (len - start + 15) / 16);
        Bytes powers[kBlocks][4];  // block c times x^b
        for (std::size_t c = 0; c < blocks; ++c) {
            powers[c][0] = load(v + start + 16 * c, std::min<std::size_t>(16, len - start - 16 * c));
            for (int b = 1; b < 4; ++b) powers[c][b] = times_x(powers[c][b - 1]);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const Masks m(s[j].bytes[0]);
            for (std::size_t c = 0; c < blocks; ++c) {
                Bytes r = powers[c][0] & m.m[0];
                for (int b = 1; b < 4; ++b) r ^= powers[c][b] & m.m[b];
                const std::size_t off = start + 16 * c;
                add_store(out + j * stride + off, std::min<std::size_t>(16, len - off), r);
            }
        }
    }
}

// The sums of the vectors whose scalar has bit b, combined by Horner.
void gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count,
            std::size_t len) {
    constexpr std::size_t kGroup = 64;
    Masks masks[kGroup];
    for (std::size_t j0 = 0; j0 < count; j0 += kGroup) {
        const std::size_t group = std::min(kGroup, count - j0);
        for (std::size_t j = 0; j < group; ++j) masks[j] = Masks(s[j0 + j].bytes[0]);
        for (std::size_t off = 0; off < len; off += 16) {
            const std::size_t bytes = std::min<std::size_t>(16, len - off);
            Bytes planes[4] = {};
            const std::uint8_t* x = v + j0 * stride + off;
            for (std::size_t j = 0; j < group; ++j, x += stride) {
                const Bytes block = load(x, bytes);
                for (int b = 0; b < 4; ++b) planes[b] ^= block & masks[j].m[b];
            }
            Bytes r = planes[3];
            for (int b = 2; b >= 0; --b) r = times_x(r) ^ planes[b];
            add_store(out + off, bytes, r);
        }
    }
    wipe(masks, std::min(kGroup, count) * sizeof(Masks));
}

void product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
             const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len) {
    for (std::size_t j = 0; j < count; ++j) scatter(out, out_stride, v + j * v_stride, s + j * s_stride, outputs, len);
}

void prepare_as_byte(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        std::memset(out[j].bytes, 0, sizeof out[j].bytes);
        out[j].bytes[0] = s[j];
    }
}

// Byte i of row b: i * x^b, and in bytes 16 + i the same in the high nibble
// (public constants).
struct Powers {
    alignas(16) std::uint8_t row[4][32];
};
constexpr Powers make_powers() {
    Powers p{};
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 16; ++i) {
            p.row[b][i] = static_cast<std::uint8_t>(gf16::product(i, 1 << b));
            p.row[b][16 + i] = static_cast<std::uint8_t>(p.row[b][i] << 4);
        }
    return p;
}
constexpr Powers kPowers = make_powers();

// The affine matrix of the product by x^b in each nibble (gf2p8affineqb: row
// i, bit i of the result, in byte 7 - i; column c for bit c of the operand).
// The matrix of the product by s is the sum of those of its bits.
struct Matrices {
    std::uint64_t of_power[4];
};
constexpr Matrices make_matrices() {
    Matrices m{};
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 4; ++c) {
            const int column = gf16::product(1 << c, 1 << b);
            for (int i = 0; i < 4; ++i)
                if ((column >> i) & 1)
                    for (int nibble = 0; nibble < 8; nibble += 4)
                        m.of_power[b] |= std::uint64_t{1} << (8 * (7 - nibble - i) + nibble + c);
        }
    return m;
}
constexpr Matrices kMatrices = make_matrices();

}  // namespace

void prepare_gf16_tables(Prepared* out, const std::uint8_t* s, std::size_t count) {
    Bytes rows[4][2];
    for (int b = 0; b < 4; ++b) std::memcpy(&rows[b], kPowers.row[b], 32);
    for (std::size_t j = 0; j < count; ++j) {
        const Masks m(s[j]);
        for (int half = 0; half < 2; ++half) {
            Bytes t = rows[0][half] & m.m[0];
            for (int b = 1; b < 4; ++b) t ^= rows[b][half] & m.m[b];
            std::memcpy(out[j].bytes + 16 * half, &t, 16);
        }
    }
}

void prepare_gf16_matrices(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        std::uint64_t matrix = 0;
        for (int b = 0; b < 4; ++b)
            matrix ^= kMatrices.of_power[b] & value_barrier(0ULL - ((static_cast<std::uint64_t>(s[j]) >> b) & 1U));
        for (int q = 0; q < 4; ++q) std::memcpy(out[j].bytes + 8 * q, &matrix, 8);
    }
}

const Kernels portable_gf16_kernels = {prepare_as_byte, scatter, gather, product};

}  // namespace mqkit::sign::ct
