// The solver, with the systems of UOV, Rainbow and the standard UOV.

#include "sign/ct_solve.hpp"

#include <algorithm>
#include <cstring>

#include "common/secret_memory.hpp"
#include "field/gf16.hpp"
#include "field/gf256_ct.hpp"
#include "field/value_barrier.hpp"

namespace mqkit::sign::ct {

namespace {

// 1/a for every a (0 for 0), read whole for each inverse: no address depends on a.
struct InverseTable {
    alignas(16) std::uint8_t bytes[256];
};
constexpr InverseTable kInverses = [] {
    InverseTable t{};
    for (int a = 0; a < 256; ++a) t.bytes[a] = gf256::ct::inverse(static_cast<std::uint8_t>(a));
    return t;
}();

// Sixteen bytes (the compiler's vectors: SSE2 on x86-64, NEON on AArch64).
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint64_t Words __attribute__((vector_size(16)));

// kInverses[a] by masks: each of the sixteen rows of the table kept where
// its number is a's high nibble, then the byte at a's low nibble. Some 60
// vector operations against 150 ticks of the chain of products.
std::uint8_t table_inverse(std::uint8_t a) {
    Bytes16 high = Bytes16{} + static_cast<std::uint8_t>(value_barrier(static_cast<unsigned>(a) >> 4));
    Bytes16 low = Bytes16{} + static_cast<std::uint8_t>(value_barrier(static_cast<unsigned>(a) & 15U));
    Bytes16 row = {};
    for (int r = 0; r < 16; ++r) {
        Bytes16 entries;
        std::memcpy(&entries, &kInverses.bytes[r * 16], sizeof entries);
        row |= entries & (Bytes16)(high == static_cast<std::uint8_t>(r));
    }
    const Bytes16 lanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    row &= (Bytes16)(lanes == low);
    Words words;
    std::memcpy(&words, &row, sizeof words);
    std::uint64_t x = words[0] | words[1];
    x |= x >> 32;
    x |= x >> 16;
    x |= x >> 8;
    return static_cast<std::uint8_t>(x);
}

inline Words load_words(const std::uint8_t* p) {
    Words w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline void store_words(std::uint8_t* p, Words w) { std::memcpy(p, &w, sizeof w); }

// Row `to` gains the rows below it under their masks, from byte `from` to
// `bytes` (both multiples of 16), 32 bytes a pass: the sums stay in
// registers, each mask is read once a pass.
void add_masked_rows(std::uint8_t* to, std::size_t row_bytes, const std::uint64_t* masks, int count, std::size_t from,
                     std::size_t bytes) {
    std::size_t i = from;
    for (; i + 32 <= bytes; i += 32) {
        Words a = load_words(to + i), b = load_words(to + i + 16);
        for (int r = 0; r < count; ++r) {
            const Words mask = Words{} + masks[r];
            const std::uint8_t* row = to + (r + 1) * row_bytes + i;
            a ^= load_words(row) & mask;
            b ^= load_words(row + 16) & mask;
        }
        store_words(to + i, a);
        store_words(to + i + 16, b);
    }
    if (i < bytes) {
        Words a = load_words(to + i);
        for (int r = 0; r < count; ++r) a ^= load_words(to + (r + 1) * row_bytes + i) & (Words{} + masks[r]);
        store_words(to + i, a);
    }
}

}  // namespace

std::uint64_t solve(const Kernels& kernels, std::uint8_t* rows, int size, std::size_t row_bytes,
                    std::uint8_t* solution, int field) {
    if (field == 256 && kernels.solve != nullptr && row_bytes <= 128)
        return kernels.solve(rows, size, row_bytes, solution);
    const int o = size;
    const std::size_t rw = row_bytes;
    auto row = [&](int k) { return rows + k * rw; };
    // Forward elimination. A zero pivot is made non-zero by adding a row
    // below it under a mask, never by a branch or a search.
    std::uint64_t singular = 0;
    SecretBytes column(rw), scaled(rw);
    SecretVector<std::uint64_t> masks(o);
    SecretVector<Prepared> factors(o);
    for (int c = 0; c < o; ++c) {
        std::uint8_t* pivot_row = row(c);
        const int below = o - 1 - c;
        for (int r = 0; r < below; ++r) column[r] = row(c + 1 + r)[c];
        // A zero pivot gains the first row below with a non-zero entry in
        // column c: its mask is "all entries before it zero, its own not".
        // Then the rows are added (columns before c are zero in all of them).
        std::uint64_t zero_so_far = value_barrier(gf256::ct::zero_mask(pivot_row[c]));
        for (int r = 0; r < below; ++r) {
            const std::uint64_t zero_here = value_barrier(gf256::ct::zero_mask(column[r]));
            masks[r] = zero_so_far & ~zero_here;
            zero_so_far &= zero_here;
        }
        const std::size_t from = static_cast<std::size_t>(c) / 16 * 16;
        add_masked_rows(pivot_row, rw, masks.data(), below, from, rw);
        const std::uint8_t pivot = pivot_row[c];
        singular |= value_barrier(gf256::ct::zero_mask(pivot));
        const std::uint8_t inverse = field == 16 ? gf16::ct::inverse(pivot) : table_inverse(pivot);
        kernels.prepare(factors.data(), &inverse, 1);
        std::fill(scaled.begin() + from, scaled.end(), 0);
        kernels.scatter(scaled.data() + from, 0, pivot_row + from, factors.data(), 1, rw - from);
        std::memcpy(pivot_row + from, scaled.data() + from, rw - from);
        // Rows below: row -= (its column-c entry) * pivot row, from the
        // pivot's 16-byte block on; the masked addition left their entries
        // as they were.
        kernels.prepare(factors.data(), column.data(), below);
        kernels.scatter(row(c + 1) + from, rw, pivot_row + from, factors.data(), below, rw - from);
    }
    // Back-substitution, column by column: once x_c is known, the rows above
    // lose its multiples. The sums run in whole 16-byte blocks (no kernel
    // tail): column c's entries from row c on are zero.
    SecretBytes x(padded(static_cast<std::size_t>(o)), 0);
    for (int k = 0; k < o; ++k) x[k] = row(k)[o];
    std::fill(column.begin(), column.end(), 0);
    for (int c = o - 1; c > 0; --c) {
        for (int r = 0; r < c; ++r) column[r] = row(r)[c];
        column[c] = 0;
        kernels.prepare(factors.data(), &x[c], 1);
        kernels.scatter(x.data(), 0, column.data(), factors.data(), 1, padded(static_cast<std::size_t>(c)));
    }
    std::copy_n(x.begin(), o, solution);
    return singular;
}

}  // namespace mqkit::sign::ct
