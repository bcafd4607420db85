#pragma once
// The engine's view of an M4RI system: one pointer per row. Header only, so
// the engine library itself needs no M4RI.

#include <m4ri/m4ri.h>

#include <cstdint>
#include <vector>

namespace mqkit::engine::gf2 {

static_assert(sizeof(word) == sizeof(std::uint64_t), "M4RI words are 64 bits");

// The rows of `matrix` (D x n); valid while the matrix lives unchanged.
inline std::vector<const std::uint64_t*> rows_of(const mzd_t* matrix) {
    std::vector<const std::uint64_t*> rows(static_cast<std::size_t>(matrix->nrows));
    for (rci_t r = 0; r < matrix->nrows; ++r)
        rows[static_cast<std::size_t>(r)] = reinterpret_cast<const std::uint64_t*>(mzd_row(matrix, r));
    return rows;
}

}  // namespace mqkit::engine::gf2
