#pragma once
// Seed-expanded keys in the vector engine: the seeded form (each layer's
// region a plain block from the seed, the rest stored) and the cyclic-seeded
// form (each layer's region run from the seed, the rest stored as the cyclic
// form stores it), for the benchmark keys' regions (mq::benchmark_layers).
// Library mqkit_engine_seeded, built where OpenSSL is.

#include "engine/engine.hpp"
#include "mq/seed_regions.hpp"

namespace mqkit::engine {

// A key of the seeded or cyclic-seeded form whose regions `expander` draws
// from `seed` (the arrays hold the same key expanded, as
// mq::generate_seeded_form makes it; only what the seed does not give is
// read from them). Throws Error as pack() does, and for another form.
PackedKey pack_seeded(Field field, mq::Form form, mq::Expander expander, const mq::Seed& seed,
                      const mq::KeyArrays& key, const mq::Shape& shape);

}  // namespace mqkit::engine
