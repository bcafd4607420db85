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

// Sixteen bytes as two words (the compiler's vectors: SSE2 on x86-64, NEON
// on AArch64).
typedef std::uint64_t Words __attribute__((vector_size(16)));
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
    const int o = size;
    const std::size_t rw = row_bytes;
    auto row = [&](int k) { return rows + k * rw; };
    // Forward elimination. A zero pivot is made non-zero by adding a row
    // below it under a mask, never by a branch or a search.
    std::uint64_t singular = 0;
    SecretBytes column(o), scaled(rw);
    SecretVector<std::uint64_t> masks(o);
    SecretVector<Prepared> factors(o);
    for (int c = 0; c < o; ++c) {
        std::uint8_t* pivot_row = row(c);
        // A zero pivot gains the first row below with a non-zero entry in
        // column c: its mask is "all entries before it zero, its own not".
        // Then the rows are added (columns before c are zero in all of them).
        std::uint64_t zero_so_far = value_barrier(gf256::ct::zero_mask(pivot_row[c]));
        for (int r = c + 1; r < o; ++r) {
            const std::uint64_t zero_here = value_barrier(gf256::ct::zero_mask(row(r)[c]));
            masks[r - c - 1] = zero_so_far & ~zero_here;
            zero_so_far &= zero_here;
        }
        const std::size_t from = static_cast<std::size_t>(c) / 16 * 16;
        add_masked_rows(pivot_row, rw, masks.data(), o - 1 - c, from, rw);
        const std::uint8_t pivot = pivot_row[c];
        singular |= value_barrier(gf256::ct::zero_mask(pivot));
        const std::uint8_t inverse = field == 16 ? gf16::ct::inverse(pivot) : gf256::ct::inverse(pivot);
        kernels.prepare(factors.data(), &inverse, 1);
        std::fill(scaled.begin(), scaled.end(), 0);
        kernels.scatter(scaled.data(), 0, pivot_row, factors.data(), 1, rw);
        std::memcpy(pivot_row, scaled.data(), rw);
        // Rows below: row -= (its column-c entry) * pivot row, from the pivot's 16-byte block on.
        const int below = o - 1 - c;
        for (int r = 0; r < below; ++r) column[r] = row(c + 1 + r)[c];
        kernels.prepare(factors.data(), column.data(), below);
        kernels.scatter(row(c + 1) + from, rw, pivot_row + from, factors.data(), below, rw - from);
    }
    // Back-substitution, column by column: once x_c is known, the rows above
    // lose its multiples.
    for (int k = 0; k < o; ++k) solution[k] = row(k)[o];
    for (int c = o - 1; c > 0; --c) {
        for (int r = 0; r < c; ++r) column[r] = row(r)[c];
        kernels.prepare(factors.data(), &solution[c], 1);
        kernels.scatter(solution, 0, column.data(), factors.data(), 1, c);
    }
    return singular;
}

}  // namespace mqkit::sign::ct
