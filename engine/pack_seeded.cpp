// The parts of a seeded key that its seed gives, written where the layout
// plans them, in the one stream order of mq/seed_regions.hpp: layer after layer,
// the region's monomials in run order with the layer's polynomials side by
// side (a plain block's own order), or the layer's one run.

#include "engine/pack_seeded.hpp"

namespace mqkit::engine {

namespace {

void expand_parts(const detail::Layout& L, std::uint8_t* full) {
    const int modulus = L.field == Field::gf256 ? 256 : L.field == Field::gf31 ? 31 : 16;
    mq::ElementStream elements(L.expander, L.seed, modulus);
    for (const detail::CyclicGroup& g : L.cyclics)
        if (g.from_seed) elements.read(full + g.offset, g.length);
    for (const detail::PlainBlock& b : L.plains) {
        if (!b.from_seed) continue;
        std::uint8_t* out = full + b.offset;
        if (L.field == Field::gf16) {  // the stream's bytes are the packed rows
            const std::size_t count = static_cast<std::size_t>(b.count);
            if (count % 2 == 0 && static_cast<std::size_t>(b.stride) == count / 2) {
                elements.read_packed(out, b.monomials * count);
                continue;
            }
            for (std::size_t mu = 0; mu < b.monomials; ++mu)
                elements.read_packed(out + mu * static_cast<std::size_t>(b.stride), count);
            continue;
        }
        if (b.stride == b.count) {
            elements.read(out, b.monomials * static_cast<std::size_t>(b.count));
            continue;
        }
        for (std::size_t mu = 0; mu < b.monomials; ++mu)
            elements.read(out + mu * static_cast<std::size_t>(b.stride), static_cast<std::size_t>(b.count));
    }
}

}  // namespace

PackedKey pack_seeded(Field field, mq::Form form, mq::Expander expander, const mq::Seed& seed,
                      const mq::KeyArrays& key, const mq::Shape& shape) {
    if (!mq::is_seeded(form))
        throw Error(std::string("engine: a ") + mq::form_word(form) + " key has no seed; pack it with pack()");
    detail::Layout L = detail::pack_stored(field, form, key, shape);
    L.expander = expander;
    L.seed = seed;
    L.expand = expand_parts;
    return PackedKey(std::move(L));
}

}  // namespace mqkit::engine
