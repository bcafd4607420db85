#pragma once
// The signer's seed-expanded keys (mq/seed_regions.hpp): which public coefficients
// the seed gives, and their expansion. The signer's region of a polynomial
// holds the monomials with a vinegar variable of its layer, the linear column
// included (Rainbow's first layer: the columns before v2 only).
//   seeded         every polynomial's region comes from the seed, layer by
//                  layer in the stream's order;
//   cyclic-seeded  the cyclic structure's runs (the region without the linear
//                  column) of each layer's first polynomial come from the seed
//                  and the others rotate as in the cyclic structure, Rainbow's
//                  polynomial o1 continuing layer 1 in its first-layer part;
//                  then, from the same stream, the region's linear column
//                  (layer by layer, row by row, the layer's polynomials side
//                  by side), so that the key stores what a seeded key stores.
// Everything else of the key is stored.

#include <cstdint>

#include "mq/polynomial_set.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {

using mq::is_seeded;

// Polynomial k's entries that the seed gives (directly or by rotation): rows
// [0, rows), columns from the row up to end - 1.
// With `linear`, also the linear column (column n) of those rows.
struct SeedGiven {
    int rows = 0, end = 0;
    int linear = -1;  // the linear column's index when the seed gives it, else -1
    bool has(int r, int c) const { return r < rows && c >= r && (c < end || c == linear); }
};
SeedGiven seed_given(const Parameters& p, int k);

// Entries the seed gives, over all polynomials; polynomial k's stored entries.
long long seed_given_entries(const Parameters& p);
long long stored_entries(const Parameters& p, int k);

// Writes the entries the seed gives into `key` (m polynomials over n
// variables); the others are left as they are. Throws mq::ExpanderError when
// OpenSSL cannot expand.
void expand_seed_given(const Parameters& p, const mq::Seed& seed, mq::PolynomialSet<std::uint8_t>& key);

// Calls visit(r, c) for polynomial k's stored entries (upper triangle of the
// (n+1) x (n+1) matrix less what the seed gives), row by row.
template <class Visit>
void for_stored_entry(const Parameters& p, int k, Visit visit) {
    const SeedGiven given = seed_given(p, k);
    const int n = p.n();
    for (int r = 0; r <= n; ++r)
        for (int c = r; c <= n; ++c)
            if (!given.has(r, c)) visit(r, c);
}

}  // namespace mqkit::sign
