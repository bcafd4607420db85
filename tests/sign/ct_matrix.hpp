#pragma once
// Constant-time GF(256) byte matrices for the dense-composition reference of
// the key generation tests: rows packed eight bytes to a 64-bit word (byte j
// in bits 8*(j%8) of word j/8), a scalar times a row taken bit by bit of the
// scalar with masks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mqkit::sign::ct {

using Word = std::uint64_t;

constexpr int words_for(int bytes) { return (bytes + 7) / 8; }

inline std::uint8_t get_byte(const Word* v, int j) {
    return static_cast<std::uint8_t>(v[j >> 3] >> (8 * (j & 7)));
}
inline void set_byte(Word* v, int j, std::uint8_t value) {
    const int shift = 8 * (j & 7);
    v[j >> 3] = (v[j >> 3] & ~(Word{0xFF} << shift)) | (Word{value} << shift);
}

// Every byte times x.
inline Word times_x(Word w) {
    const Word top = (w >> 7) & 0x0101010101010101ULL;
    return ((w & 0x7F7F7F7F7F7F7F7FULL) << 1) ^ (top * 0x1B);
}

// All ones when bit `bit` of the scalar is set.
inline Word bit_mask(std::uint8_t scalar, int bit) { return Word{0} - ((Word{scalar} >> bit) & 1U); }

// Four words handled together (GCC/Clang vector extension).
typedef Word Quad __attribute__((vector_size(32)));
#define MQKIT_SIGN_INLINE inline __attribute__((always_inline))

// The eight masks of a scalar's bits: all ones where the bit is set.
struct BitMasks {
    Word m[8];
    explicit BitMasks(std::uint8_t scalar) {
        for (int b = 0; b < 8; ++b) m[b] = bit_mask(scalar, b);
    }
};

// Sums of scalar * vector products, kept as eight partial sums (one per bit of
// the scalars) and combined once at the end: sum_b x^b * plane_b. The eight
// planes of one word lie together, so an addition is two masked exclusive ors
// of four words each per word of the vector.
class Accumulator {
public:
    explicit Accumulator(int words = 0) : words_(words), planes_(static_cast<std::size_t>(8) * words) {}
    int words() const { return words_; }

    void clear() {
        for (Word& w : planes_) w = 0;
    }
    // += scalar * v
    void add(std::uint8_t scalar, const Word* v) { add(BitMasks(scalar), v); }
    MQKIT_SIGN_INLINE void add(const BitMasks& masks, const Word* v) {
        Quad low, high, a, b;
        std::memcpy(&low, masks.m, sizeof low);
        std::memcpy(&high, masks.m + 4, sizeof high);
        Word* p = planes_.data();
        for (int w = 0; w < words_; ++w, p += 8) {
            const Quad vw = {v[w], v[w], v[w], v[w]};
            std::memcpy(&a, p, sizeof a);
            std::memcpy(&b, p + 4, sizeof b);
            a ^= vw & low;
            b ^= vw & high;
            std::memcpy(p, &a, sizeof a);
            std::memcpy(p + 4, &b, sizeof b);
        }
    }
    // out ^= the sum so far.
    void add_to(Word* out) const {
        const Word* p = planes_.data();
        for (int w = 0; w < words_; ++w, p += 8) {
            Word r = p[7];
            for (int b = 6; b >= 0; --b) r = times_x(r) ^ p[b];
            out[w] ^= r;
        }
    }

private:
    int words_;
    std::vector<Word> planes_;
};

// A square byte matrix, rows packed into words.
struct Matrix {
    int size = 0;
    int words = 0;
    std::vector<Word> data;

    explicit Matrix(int size_ = 0) : size(size_), words(ct::words_for(size_)), data(static_cast<std::size_t>(size_) * words) {}
    Word* row(int i) { return &data[static_cast<std::size_t>(i) * words]; }
    const Word* row(int i) const { return &data[static_cast<std::size_t>(i) * words]; }
    std::uint8_t get(int i, int j) const { return ct::get_byte(row(i), j); }
    void set(int i, int j, std::uint8_t value) { ct::set_byte(row(i), j, value); }
};

inline Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product(a.size);
    ct::Accumulator acc(b.words);
    for (int i = 0; i < a.size; ++i) {
        acc.clear();
        for (int k = 0; k < a.size; ++k) acc.add(a.get(i, k), b.row(k));
        acc.add_to(product.row(i));
    }
    return product;
}

inline Matrix transpose(const Matrix& a) {
    Matrix t(a.size);
    for (int i = 0; i < a.size; ++i)
        for (int j = 0; j < a.size; ++j) t.set(j, i, a.get(i, j));
    return t;
}

}  // namespace mqkit::sign::ct
