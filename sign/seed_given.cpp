#include "sign/seed_given.hpp"

#include <vector>

#include "mq/seed_regions.hpp"
#include "mq/structure.hpp"
#include "sign/lanes.hpp"

namespace mqkit::sign {

namespace {
// The seeded structure draws whole regions from the seed; cyclic-seeded, whose
// runs repeat, one run per layer.
bool whole_regions(const Parameters& p) { return !mq::structure_row(p.structure)->repeats; }

long long given_entries(const SeedGiven& given) {
    return mq::region_run_length(given.rows, given.end) + (given.linear >= 0 ? given.rows : 0);
}
}  // namespace

SeedGiven seed_given(const Parameters& p, int k) {
    if (!is_seeded(p.structure)) return {};
    if (p.scheme() == Scheme::rainbow && k < p.o1()) return {p.v1(), p.v2()};
    if (whole_regions(p)) return {p.vinegar_of(k), p.n() + 1};
    return {p.vinegar_of(k), p.n(), p.n()};
}

long long seed_given_entries(const Parameters& p) {
    long long entries = 0;
    for (int k = 0; k < p.m(); ++k) {
        const SeedGiven given = seed_given(p, k);
        entries += given_entries(given);
    }
    return entries;
}

long long stored_entries(const Parameters& p, int k) {
    const long long size = p.n() + 1;
    return size * (size + 1) / 2 - given_entries(seed_given(p, k));
}

void expand_seed_given(const Parameters& p, const mq::Seed& seed, mq::PolynomialSet<std::uint8_t>& key) {
    if (!is_seeded(p.structure)) return;
    // A layer is the polynomials sharing their region: UOV's one, Rainbow's two.
    std::vector<mq::SeededLayer> layers;
    for (int first = 0; first < p.m();) {
        const int count = p.scheme() == Scheme::rainbow && first == 0 ? p.o1() : p.m() - first;
        const SeedGiven given = seed_given(p, first);
        layers.push_back({first, count, given.rows, given.end});
        first += count;
    }
    if (whole_regions(p)) {
        // A row of the stream is the row's coefficient vectors: into the polynomials' rows in blocks.
        const std::size_t poly_stride = static_cast<std::size_t>(p.n() + 1) * (p.n() + 1);
        mq::expand_seeded_region_rows(
            p.expander, seed, p.field, layers, [&](const mq::SeededLayer& layer, int r, const std::uint8_t* row) {
                from_lanes(&key.at(layer.first, r, r), poly_stride, row, static_cast<std::size_t>(layer.count),
                           layer.count, layer.end - r);
            });
        return;
    }
    mq::ElementStream elements(p.expander, seed, p.field);
    mq::expand_seeded_runs(elements, layers,
                           [&](int l, int r, int c, std::uint8_t x) { key.at(layers[l].first, r, c) = x; });
    std::vector<std::uint8_t> column;
    for (const mq::SeededLayer& layer : layers) {
        const int linear = seed_given(p, layer.first).linear;
        if (linear < 0) continue;
        column.resize(static_cast<std::size_t>(layer.count));
        for (int r = 0; r < layer.rows; ++r) {
            elements.read(column.data(), column.size());
            for (int d = 0; d < layer.count; ++d) key.at(layer.first + d, r, linear) = column[d];
        }
    }
    // Polynomial k's run is k-1's rotated by one; Rainbow's polynomial o1
    // continues layer 1 in its first-layer part only.
    for (int k = 1; k < p.m(); ++k) {
        const bool layer_one = p.scheme() == Scheme::rainbow && k <= p.o1();
        const int rows = layer_one ? p.v1() : p.vinegar_of(k);
        const int end = layer_one ? p.v2() : p.n();
        mq::rotate_region_rows<std::uint8_t>(
            rows, end, [&](int r) { return &key.at(k - 1, r, 0); }, [&](int r) { return &key.at(k, r, 0); });
    }
}

}  // namespace mqkit::sign
