// GF(16) kernels on bytes whose two nibbles are elements each, the product
// taken nibble by nibble: vectors of one element a byte (values 0..15, the
// signer's coefficient vectors in both fields) and the standard UOV's packed
// vectors (two elements a byte) alike. Portable: sixteen bytes at a time, a
// scalar taken bit by bit through its masks. The prepared forms of
// the other sets are made here too: AVX2's shuffle tables (the scalar's
// products with 0..15, and the same in the high nibble), GFNI's affine matrix
// of the product by the scalar in each nibble.

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "field/gf16.hpp"
#include "sign/ct_blocks.hpp"
#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct {

namespace {

using blocks::Bytes;
using blocks::add_store;
using blocks::load;
using blocks::opaque;
typedef std::uint64_t Lanes __attribute__((vector_size(16)));

// Every nibble times x: shifted, and x^4 = x + 1 added where its top bit was
// set (in 64-bit lanes: the masks keep each nibble's bits inside it).
inline Bytes times_x(Bytes x) {
    const Lanes w = (Lanes)x, top = (w >> 3) & 0x1111111111111111ULL;
    return (Bytes)(((w & 0x7777777777777777ULL) << 1) ^ top ^ (top << 1));
}

// The portable prepared form: the scalar's four bit masks, all ones where its
// bit b is set, as 64-bit words in bytes 8b .. 8b + 7; here in every lane.
struct Masks {
    Bytes m[4];
    explicit Masks(const Prepared& p) {
        for (int b = 0; b < 4; ++b) {
            std::uint64_t mask;
            std::memcpy(&mask, p.bytes + 8 * b, sizeof mask);
            m[b] = (Bytes)(Lanes{} + mask);
        }
    }
};

void prepare_masks(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j)
        for (int b = 0; b < 4; ++b) {
            const std::uint64_t mask = value_barrier(0ULL - ((static_cast<std::uint64_t>(s[j]) >> b) & 1U));
            std::memcpy(out[j].bytes + 8 * b, &mask, sizeof mask);
        }
}

void scatter(std::uint8_t* out, std::size_t stride, const std::uint8_t* v, const Prepared* s, std::size_t count,
             std::size_t len) {
    blocks::scatter<4>(out, stride, v, s, count, len, [](const Prepared& p) { return Masks(p); }, times_x);
}

// out += sum over j < count of s[j * s_stride] (v + j*stride), two 16-byte
// blocks a pass: the vectors whose scalar has bit b are summed into plane b,
// and the planes combined by Horner, so no vector is multiplied by x in the
// loop.
void gather_strided(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s,
                    std::size_t s_stride, std::size_t count, std::size_t len) {
    for (std::size_t off = 0; off < len; off += 32) {
        const std::size_t first = std::min<std::size_t>(16, len - off), second = std::min<std::size_t>(16, len - off - first);
        Bytes planes[2][4] = {};
        const std::uint8_t* x = v + off;
        for (std::size_t j = 0; j < count; ++j, x += stride) {
            const Masks m(s[j * s_stride]);
            const Bytes a = load(x, first), b = load(x + 16, second);
            for (int bit = 0; bit < 4; ++bit) {
                planes[0][bit] ^= a & m.m[bit];
                planes[1][bit] ^= b & m.m[bit];
            }
        }
        for (int half = 0; half < 2; ++half) {
            Bytes r = planes[half][3];
            for (int bit = 2; bit >= 0; --bit) r = times_x(r) ^ planes[half][bit];
            add_store(out + off + 16 * half, half == 0 ? first : second, r);
        }
    }
}

void gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count,
            std::size_t len) {
    gather_strided(out, v, stride, s, 1, count, len);
}

void product(std::uint8_t* out, std::size_t out_stride, const std::uint8_t* v, std::size_t v_stride,
             const Prepared* s, std::size_t s_stride, std::size_t count, std::size_t outputs, std::size_t len) {
    for (std::size_t c = 0; c < outputs; ++c) gather_strided(out + c * out_stride, v, v_stride, s + c, s_stride, count, len);
}

// Byte i of row b: i * x^b (public constants).
struct Powers {
    alignas(16) std::uint8_t row[4][16];
};
constexpr Powers make_powers() {
    Powers p{};
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 16; ++i) p.row[b][i] = static_cast<std::uint8_t>(gf16::product(i, 1 << b));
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
    Bytes rows[4];
    for (int b = 0; b < 4; ++b) std::memcpy(&rows[b], kPowers.row[b], 16);
    for (std::size_t j = 0; j < count; ++j) {
        Bytes scalar = Bytes{} + s[j];
        opaque(scalar);
        Bytes t = {};
        for (int b = 0; b < 4; ++b) t ^= rows[b] & (Bytes)(((scalar >> b) & 1) != 0);
        const Bytes high = (Bytes)((Lanes)t << 4);  // every byte of t is below 16
        std::memcpy(out[j].bytes, &t, 16);
        std::memcpy(out[j].bytes + 16, &high, 16);
    }
}

// Two scalars a step, one in each 64-bit lane.
void prepare_gf16_matrices(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; j += 2) {
        const bool pair = j + 1 < count;
        Lanes bits = {s[j], pair ? s[j + 1] : 0U};
        opaque(bits);
        Lanes matrix = {};
        for (int b = 0; b < 4; ++b) matrix ^= (Lanes{} + kMatrices.of_power[b]) & -((bits >> b) & 1);
        const Lanes first = __builtin_shufflevector(matrix, matrix, 0, 0);
        const Lanes second = __builtin_shufflevector(matrix, matrix, 1, 1);
        std::memcpy(out[j].bytes, &first, 16);
        std::memcpy(out[j].bytes + 16, &first, 16);
        if (pair) {
            std::memcpy(out[j + 1].bytes, &second, 16);
            std::memcpy(out[j + 1].bytes + 16, &second, 16);
        }
    }
}

const Kernels portable_gf16_kernels = {prepare_masks, scatter, gather, product};

}  // namespace mqkit::sign::ct
