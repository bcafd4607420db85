#pragma once
// Between polynomials' rows and vectors over the polynomials: key generation
// works on coefficient vectors (byte k of a vector is polynomial k's
// coefficient), the keys and the seeds' streams come in other orders. Blocks
// of 16 x 16 bytes through the compilers' vector extension (SSE2, NEON).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mqkit::sign {

// Sixteen bytes of a row (GCC/Clang vector extension: an SSE2 or NEON
// register), and the 16 x 16 transpose of sixteen of them: four rounds of
// interleaving row p with row p + 8 (each round rotates the bits of a byte's
// (row, column) address by one, so four exchange row and column).
typedef std::uint8_t Row16 __attribute__((vector_size(16)));

inline Row16 load16(const std::uint8_t* p) {
    Row16 x;
    std::memcpy(&x, p, 16);
    return x;
}
inline void store16(std::uint8_t* p, Row16 x) { std::memcpy(p, &x, 16); }

[[gnu::always_inline]] inline void transpose16(Row16 r[16]) {
    for (int round = 0; round < 4; ++round) {
        Row16 next[16];
        for (int p = 0; p < 8; ++p) {
            next[2 * p] = __builtin_shufflevector(r[p], r[p + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            next[2 * p + 1] =
                __builtin_shufflevector(r[p], r[p + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        }
        for (int p = 0; p < 16; ++p) r[p] = next[p];
    }
}

// Between `count` polynomials' rows (polynomial k's at poly + k * poly_stride)
// and vectors over the polynomials (vector c at lanes + c * stride, byte k of
// it polynomial k's; stride at least count), for columns c < columns, in
// blocks of 16 x 16. A stride that is a multiple of 16 is a padded layout:
// a vector's bytes from count on are padding, read freely and written as
// zero. Any other stride is a packed one (a seed's stream): the vectors end
// at (columns - 1) * stride + count, and from_lanes reads nothing past that
// (a block that would goes through a zeroed copy). to_lanes takes padded
// layouts only; it reads whole rows of 16 wherever `readable` bytes from a
// row's start allow (the bytes past `columns` are not stored), and copies
// the rest of a row through a zeroed block. from_lanes writes the
// polynomials' bytes exactly.
inline void to_lanes(std::uint8_t* lanes, std::size_t stride, const std::uint8_t* poly, std::size_t poly_stride,
                     int count, int columns, int readable) {
    for (int k0 = 0; k0 < count; k0 += 16) {
        const int kn = std::min(16, count - k0);
        for (int c0 = 0; c0 < columns; c0 += 16) {
            const int cn = std::min(16, columns - c0);
            const bool whole = c0 + 16 <= readable;
            const std::uint8_t* rows = poly + k0 * poly_stride + c0;
            Row16 r[16];
            for (int k = 0; k < 16; ++k) {
                if (k >= kn) {
                    r[k] = Row16{};
                } else if (whole) {
                    r[k] = load16(rows + k * poly_stride);
                } else {
                    std::uint8_t part[16] = {};
                    std::memcpy(part, rows + k * poly_stride, cn);
                    r[k] = load16(part);
                }
            }
            transpose16(r);
            for (int c = 0; c < cn; ++c) store16(lanes + (c0 + c) * stride + k0, r[c]);
        }
    }
}

inline void from_lanes(std::uint8_t* poly, std::size_t poly_stride, const std::uint8_t* lanes, std::size_t stride,
                       int count, int columns) {
    if (columns <= 0) return;
    const std::size_t readable = stride % 16 == 0 ? static_cast<std::size_t>(columns) * stride
                                                  : static_cast<std::size_t>(columns - 1) * stride + count;
    for (int k0 = 0; k0 < count; k0 += 16) {
        const int kn = std::min(16, count - k0);
        for (int c0 = 0; c0 < columns; c0 += 16) {
            const int cn = std::min(16, columns - c0);
            std::uint8_t* rows = poly + k0 * poly_stride + c0;
            Row16 r[16];
            for (int c = 0; c < 16; ++c) {
                const std::size_t at = (c0 + c) * stride + k0;
                if (c >= cn) {
                    r[c] = Row16{};
                } else if (at + 16 <= readable) {
                    r[c] = load16(lanes + at);
                } else {
                    std::uint8_t part[16] = {};
                    if (at < readable) std::memcpy(part, lanes + at, std::min<std::size_t>(16, readable - at));
                    r[c] = load16(part);
                }
            }
            transpose16(r);
            for (int k = 0; k < kn; ++k) {
                if (cn == 16) {
                    store16(rows + k * poly_stride, r[k]);
                } else {
                    std::uint8_t part[16];
                    store16(part, r[k]);
                    std::memcpy(rows + k * poly_stride, part, cn);
                }
            }
        }
    }
}

}  // namespace mqkit::sign
