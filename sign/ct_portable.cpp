// The portable kernels: 64-bit words of eight bytes, a scalar taken bit by bit
// through masks. Builds everywhere; the reference the vector sets are tested
// against.

#include <algorithm>
#include <cstring>

#include "sign/ct_gf256.hpp"
#include "sign/ct_kernels.hpp"

namespace mqkit::sign::ct {

namespace {

using Word = std::uint64_t;

// Eight bytes of a vector (fewer at its end: the rest read as zero).
inline Word load(const std::uint8_t* p, std::size_t bytes) {
    Word w = 0;
    std::memcpy(&w, p, bytes);
    return w;
}
inline void add_store(std::uint8_t* p, std::size_t bytes, Word value) {
    const Word w = load(p, bytes) ^ value;
    std::memcpy(p, &w, bytes);
}

// Every byte times x.
inline Word times_x(Word w) {
    const Word top = (w >> 7) & 0x0101010101010101ULL;
    return ((w & 0x7F7F7F7F7F7F7F7FULL) << 1) ^ (top * 0x1B);
}

// All ones where bit b of the scalar is set, for the eight bits.
struct Masks {
    Word m[8];
    explicit Masks(std::uint8_t s) {
        for (int b = 0; b < 8; ++b) m[b] = barrier(Word{0} - ((Word{s} >> b) & 1U));
    }
};

// Blocks of up to eight words: the powers or the partial sums of one block
// stay in a small local array.
constexpr std::size_t kBlock = 64;

void scatter(std::uint8_t* out, std::size_t stride, const std::uint8_t* v, const Prepared* s, std::size_t count,
             std::size_t len) {
    for (std::size_t off = 0; off < len; off += kBlock) {
        const std::size_t block = std::min(kBlock, len - off);
        const std::size_t words = (block + 7) / 8;
        Word powers[8][8];  // [word][b]: the word times x^b
        for (std::size_t w = 0; w < words; ++w) {
            Word x = load(v + off + 8 * w, std::min<std::size_t>(8, block - 8 * w));
            for (int b = 0; b < 8; ++b, x = times_x(x)) powers[w][b] = x;
        }
        for (std::size_t j = 0; j < count; ++j) {
            const Masks m(s[j].bytes[0]);
            std::uint8_t* o = out + j * stride + off;
            for (std::size_t w = 0; w < words; ++w) {
                Word r = 0;
                for (int b = 0; b < 8; ++b) r ^= powers[w][b] & m.m[b];
                add_store(o + 8 * w, std::min<std::size_t>(8, block - 8 * w), r);
            }
        }
    }
}

void gather(std::uint8_t* out, const std::uint8_t* v, std::size_t stride, const Prepared* s, std::size_t count,
            std::size_t len) {
    for (std::size_t off = 0; off < len; off += kBlock) {
        const std::size_t block = std::min(kBlock, len - off);
        const std::size_t words = (block + 7) / 8;
        Word planes[8][8] = {};  // [word][b]: the sum of the words whose scalar has bit b
        for (std::size_t j = 0; j < count; ++j) {
            const Masks m(s[j].bytes[0]);
            const std::uint8_t* p = v + j * stride + off;
            for (std::size_t w = 0; w < words; ++w) {
                const Word x = load(p + 8 * w, std::min<std::size_t>(8, block - 8 * w));
                for (int b = 0; b < 8; ++b) planes[w][b] ^= x & m.m[b];
            }
        }
        for (std::size_t w = 0; w < words; ++w) {
            Word r = planes[w][7];
            for (int b = 6; b >= 0; --b) r = times_x(r) ^ planes[w][b];
            add_store(out + off + 8 * w, std::min<std::size_t>(8, block - 8 * w), r);
        }
    }
}

}  // namespace

void prepare_as_byte(Prepared* out, const std::uint8_t* s, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
        std::memset(out[j].bytes, 0, sizeof out[j].bytes);
        out[j].bytes[0] = s[j];
    }
}

const Kernels portable_kernels = {prepare_as_byte, scatter, gather};

}  // namespace mqkit::sign::ct
