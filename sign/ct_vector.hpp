#pragma once
// Constant-time GF(256) arithmetic on vectors of secret bytes, eight bytes to a
// 64-bit word (byte j in bits 8*(j%8) of word j/8). A scalar times a vector is
// taken bit by bit of the scalar with masks: every scalar costs the same
// operations and no table is indexed by a secret.

#include <cstddef>
#include <cstdint>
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

// Sums of scalar * vector products, kept as eight partial sums (one per bit of
// the scalars) and combined once at the end: sum_b x^b * plane_b.
class Accumulator {
public:
    explicit Accumulator(int words = 0) : words_(words), planes_(static_cast<std::size_t>(8) * words) {}
    int words() const { return words_; }

    void clear() {
        for (Word& w : planes_) w = 0;
    }
    // += scalar * v
    void add(std::uint8_t scalar, const Word* v) {
        for (int b = 0; b < 8; ++b) {
            const Word mask = bit_mask(scalar, b);
            Word* plane = &planes_[static_cast<std::size_t>(b) * words_];
            for (int w = 0; w < words_; ++w) plane[w] ^= v[w] & mask;
        }
    }
    // out ^= the sum so far.
    void add_to(Word* out) const {
        for (int w = 0; w < words_; ++w) {
            Word r = planes_[static_cast<std::size_t>(7) * words_ + w];
            for (int b = 6; b >= 0; --b) r = times_x(r) ^ planes_[static_cast<std::size_t>(b) * words_ + w];
            out[w] ^= r;
        }
    }

private:
    int words_;
    std::vector<Word> planes_;
};

// v and its products with x, x^2, ..., x^7: then scalar * v is eight masked
// exclusive ors.
class Multiples {
public:
    explicit Multiples(int words = 0) : words_(words), m_(static_cast<std::size_t>(8) * words) {}
    void set(const Word* v) {
        for (int w = 0; w < words_; ++w) m_[w] = v[w];
        for (int b = 1; b < 8; ++b)
            for (int w = 0; w < words_; ++w)
                m_[static_cast<std::size_t>(b) * words_ + w] = times_x(m_[static_cast<std::size_t>(b - 1) * words_ + w]);
    }
    // out ^= scalar * v
    void add_times(std::uint8_t scalar, Word* out) const {
        for (int b = 0; b < 8; ++b) {
            const Word mask = bit_mask(scalar, b);
            const Word* p = &m_[static_cast<std::size_t>(b) * words_];
            for (int w = 0; w < words_; ++w) out[w] ^= p[w] & mask;
        }
    }

private:
    int words_;
    std::vector<Word> m_;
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
