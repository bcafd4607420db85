#pragma once
// The benchmarks' seeded keys in the table core's matrices: the seeded form is
// a plain key whose regions (mq::benchmark_layers) come from the seed, the
// cyclic-seeded form a cyclic key whose region runs do. The arrays hold the
// whole key expanded; the matrix form's verifier evaluates it exactly.

#include "mq/key_forms.hpp"
#include "mq/seed_regions.hpp"

namespace mqkit::mq {

// A seed drawn by the benchmarks' generator (std::rand).
inline Seed draw_seed() {
    Seed seed{};
    for (std::uint8_t& b : seed) b = static_cast<std::uint8_t>(std::rand() & 255);
    return seed;
}

// Fills MP (m matrices of n x n) with a key of `form` (seeded or
// cyclic-seeded): the rest drawn as the plain or cyclic generator draws it,
// then the regions from the seed.
template <class F>
void generate_seeded_form(int*** MP, const Shape& p, Form form, Expander expander, const Seed& seed) {
    const std::vector<SeededLayer> layers = benchmark_layers(p);
    if (form == Form::seeded) {
        generate_mp<F>(MP, p);
        expand_seeded_regions(expander, seed, F::order, layers,
                              [&](int k, int r, int c, std::uint8_t x) { MP[k][r][c] = x; });
        return;
    }
    if (p.is_rainbow()) generate_mprbcyclic<F>(MP, p);
    else generate_mpcyclic<F>(MP, p);
    expand_seeded_runs(expander, seed, F::order, layers,
                       [&](int l, int r, int c, std::uint8_t x) { MP[layers[l].first][r][c] = x; });
    for (const SeededLayer& layer : layers)
        for (int k = layer.first + 1; k < layer.first + layer.count; ++k)
            rotate_region(MP[k - 1], MP[k], layer.rows, layer.end);
}

}  // namespace mqkit::mq
