// Packed layouts: which monomials each part of a key covers, where its bytes
// go, and the conversion from the table core's arrays.

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/engine.hpp"
#include "field/gf16.hpp"

namespace mqkit::engine {

using detail::CyclicGroup;
using detail::Dims;
using detail::Kind;
using detail::Layout;
using detail::LrsGroup;
using detail::PlainBlock;
using detail::Span;

const char* field_name(Field f) {
    switch (f) {
        case Field::gf256: return "gf256";
        case Field::gf31: return "gf31";
        case Field::gf16: return "gf16";
    }
    return "";
}

namespace detail {
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::row: return "row";
        case Kind::matrix: return "matrix";
        case Kind::cyclic: return "cyclic";
        case Kind::lrs: return "lrs";
        case Kind::rainbow_cyclic: return "rainbow_cyclic";
        case Kind::rainbow_lrs: return "rainbow_lrs";
        case Kind::seeded: return "seeded";
        case Kind::rainbow_seeded: return "rainbow_seeded";
    }
    return "";
}
}  // namespace detail

const char* representation_word(Representation r) {
    switch (r) {
        case Representation::compact: return "compact";
        case Representation::structured: return "structured";
        case Representation::plain: return "plain";
        case Representation::automatic: return "automatic";
    }
    return "";
}

namespace {

constexpr std::size_t kAlign = 64;
constexpr std::size_t kSlack = 256;

std::size_t round_up(std::size_t x, std::size_t to) { return (x + to - 1) / to * to; }

// Bytes per monomial for `count` polynomials: a multiple of 4 such that a
// 32-byte chunk pattern repeats after at most 16 chunks (and a 64-byte one
// too); large counts round up to a multiple of 64.
// GF(16): the packed nibbles in whole 8-byte words, the unit of the GFNI
// affine products.
int choose_stride(Field field, int count) {
    if (field == Field::gf16) return static_cast<int>(round_up(gf16::packed_bytes(count), 8));
    for (int s = static_cast<int>(round_up(count, 4)); s <= 512; s += 4)
        if (s / std::gcd(32, s) <= 16) return s;
    return static_cast<int>(round_up(count, 64));
}

std::size_t span_monomials(const std::vector<Span>& spans) {
    std::size_t c = 0;
    for (const Span& s : spans) c += static_cast<std::size_t>(s.j1 - s.j0);
    return c;
}

// Rows [r0, r1), columns max(i, c0) .. c1-1 of the upper triangle.
void add_rows(std::vector<Span>& spans, int r0, int r1, int c0, int c1) {
    for (int i = r0; i < r1; ++i) {
        const int j0 = i > c0 ? i : c0;
        if (j0 < c1) spans.push_back(Span{i, j0, c1});
    }
}

void check(bool ok, const std::string& what) {
    if (!ok) throw Error("engine: " + what);
}

// The packers: each form's layout for UOV and for Rainbow keys, and whether
// its cyclic groups' runs come from the seed. A form without a row here has
// no packed layout.
struct Packer {
    mq::Form form;
    Kind uov, rainbow;
    bool runs_from_seed;
};
constexpr Packer kPackers[] = {
    {mq::Form::standard, Kind::row, Kind::row, false},
    {mq::Form::alternative, Kind::matrix, Kind::matrix, false},
    {mq::Form::cyclic, Kind::cyclic, Kind::rainbow_cyclic, false},
    {mq::Form::geometric, Kind::lrs, Kind::rainbow_lrs, false},
    {mq::Form::seeded, Kind::seeded, Kind::rainbow_seeded, false},
    {mq::Form::cyclic_seeded, Kind::cyclic, Kind::rainbow_cyclic, true},
#ifdef MQKIT_TEST_FORMS
    {mq::Form::cyclic_copy, Kind::cyclic, Kind::rainbow_cyclic, false},
#endif
};

const Packer& packer_of(mq::Form form) {
    for (const Packer& packer : kPackers)
        if (packer.form == form) return packer;
    const std::string word = mq::form_word(form);
    throw Error("engine: " + (word.empty() ? "form " + std::to_string(static_cast<int>(form)) : "the " + word + " form") +
                " has no packed layout");
}

}  // namespace

namespace detail {
// The one place where a shape becomes the sizes and layout a plan needs.
Kind kind_of(mq::Form form, const mq::Shape& p) {
    const Packer& packer = packer_of(form);
    return p.is_rainbow() ? packer.rainbow : packer.uov;
}
}  // namespace detail

namespace {

using detail::kind_of;

Dims dims_of(const mq::Shape& p) { return Dims{p.n, p.m, p.v, p.o1, p.o2}; }

void check_dims(Kind form, const Dims& d) {
    const std::string name = detail::kind_name(form);
    check(d.n >= 1 && d.m >= 1, name + " key needs n >= 1 and m >= 1");
    check(d.n <= 1 << 15, name + " key with n > 32768 variables");
    if (form == Kind::row || form == Kind::matrix) return;
    const bool rainbow = form == Kind::rainbow_cyclic || form == Kind::rainbow_lrs || form == Kind::rainbow_seeded;
    check(d.v >= 1, name + " key needs v >= 1");
    if (rainbow) {
        check(d.o1 >= 1 && d.o2 >= 1 && d.m == d.o1 + d.o2 && d.n == d.v + d.m,
              name + " key needs o1 >= 1, o2 >= 1, m = o1 + o2, n = v + m");
    } else {
        check(d.n == d.v + d.m, name + " key needs n = v + m");
    }
}

void add_plain(Layout& L, int k0, int count, std::vector<Span> spans, bool from_seed = false) {
    PlainBlock b;
    b.k0 = k0;
    b.count = count;
    b.stride = choose_stride(L.field, count);
    b.monomials = span_monomials(spans);
    b.padded = round_up(b.monomials, 16);
    b.spans = std::move(spans);
    b.from_seed = from_seed;
    L.plains.push_back(std::move(b));
}

// Offsets of every part: the stored ones first, then those from a seed (up to
// full_bytes); key_bytes counts what is stored, and a seeded key's seed.
// Returns the stored parts' extent.
std::size_t place(Layout& L) {
    std::size_t at = 0, stored = 0;
    bool seeded = false;
    L.key_bytes = 0;
    for (bool seeded_part : {false, true}) {
        for (PlainBlock& b : L.plains) {
            if (b.from_seed != seeded_part) continue;
            b.offset = at;
            at = round_up(at + b.padded * static_cast<std::size_t>(b.stride), kAlign);
            if (!seeded_part) L.key_bytes += b.monomials * static_cast<std::size_t>(b.stride);
            seeded |= seeded_part;
        }
        for (CyclicGroup& g : L.cyclics) {
            if (g.from_seed != seeded_part) continue;
            g.offset = at;
            at = round_up(at + g.length, kAlign);
            if (!seeded_part) L.key_bytes += g.length;
            seeded |= seeded_part;
        }
        if (seeded_part) break;
        for (LrsGroup& g : L.lrs) {
            g.offset = at;
            at = round_up(at + static_cast<std::size_t>(g.count), kAlign);
            L.key_bytes += static_cast<std::size_t>(g.count);
        }
        stored = at;
    }
    if (seeded) L.key_bytes += mq::kSeedBytes;
    L.full_bytes = at;
    return stored;
}

// Offsets and sizes of every part; no bytes yet.
Layout plan(Field field, mq::Form key_form, const mq::Shape& shape, bool allocate = true) {
    const Kind form = kind_of(key_form, shape);
    const Dims d = dims_of(shape);
    check_dims(form, d);
    check(!(field == Field::gf31 && (form == Kind::lrs || form == Kind::rainbow_lrs)),
          std::string(detail::kind_name(form)) + " keys do not exist in GF(31)");
    Layout L;
    L.field = field;
    L.form = key_form;
    L.shape = shape;
    L.kind = form;
    L.dims = d;
    const int n = d.n, m = d.m, v = d.v;
    std::vector<Span> s;
    switch (form) {
        case Kind::row:
            add_rows(s, 0, n, 0, n);
            s.push_back(Span{-1, 0, n});
            add_plain(L, 0, m, s);
            break;
        case Kind::matrix:
            add_rows(s, 0, n, 0, n);
            add_plain(L, 0, m, s);
            break;
        case Kind::seeded: {
            std::vector<Span> region;
            add_rows(region, 0, v, 0, n);
            add_plain(L, 0, m, region, true);
            add_rows(s, v, n, v, n);
            add_plain(L, 0, m, s);
            break;
        }
        case Kind::rainbow_seeded: {
            // The regions of the cyclic layout, each a block of its layer's
            // polynomials from the seed.
            const int v2 = v + d.o1;
            std::vector<Span> region1, region2, rest2;
            add_rows(region1, 0, v, 0, v2);
            add_plain(L, 0, d.o1, region1, true);
            add_rows(s, 0, v, v2, n);
            add_rows(s, v, n, v, n);
            add_plain(L, 0, d.o1, s);
            add_rows(region2, 0, v2, 0, n);
            add_plain(L, d.o1, d.o2, region2, true);
            add_rows(rest2, v2, n, v2, n);
            add_plain(L, d.o1, d.o2, rest2);
            break;
        }
        case Kind::cyclic:
        case Kind::lrs: {
            std::vector<Span> region;
            add_rows(region, 0, v, 0, n);
            add_rows(s, v, n, v, n);
            add_plain(L, 0, m, s);
            if (form == Kind::cyclic) L.cyclics.push_back(CyclicGroup{0, m, span_monomials(region), 0, region});
            else L.lrs.push_back(LrsGroup{0, m, span_monomials(region), 0, region});
            break;
        }
        case Kind::rainbow_cyclic:
        case Kind::rainbow_lrs: {
            const int v2 = v + d.o1;
            // First layer: the region below column v2 of the vinegar rows
            // repeats; the rest of those polynomials is plain.
            std::vector<Span> region1, region2, rest2;
            add_rows(region1, 0, v, 0, v2);
            add_rows(s, 0, v, v2, n);
            add_rows(s, v, n, v, n);
            add_plain(L, 0, d.o1, s);
            // Second layer: rows below v2 repeat, the oil block is plain.
            add_rows(region2, 0, v2, 0, n);
            add_rows(rest2, v2, n, v2, n);
            add_plain(L, d.o1, d.o2, rest2);
            if (form == Kind::rainbow_cyclic) {
                L.cyclics.push_back(CyclicGroup{0, d.o1, span_monomials(region1), 0, region1});
                L.cyclics.push_back(CyclicGroup{d.o1, d.o2, span_monomials(region2), 0, region2});
            } else {
                L.lrs.push_back(LrsGroup{0, d.o1, span_monomials(region1), 0, region1});
                L.lrs.push_back(LrsGroup{d.o1, d.o2, span_monomials(region2), 0, region2});
            }
            break;
        }
    }
    if (packer_of(key_form).runs_from_seed)
        for (CyclicGroup& g : L.cyclics) g.from_seed = true;
    const std::size_t stored = place(L);
    if (allocate) L.bytes.assign(stored + kSlack, 0);
    return L;
}

std::uint8_t element(Field f, int x) {
    return static_cast<std::uint8_t>(f == Field::gf256 ? (x & 255) : f == Field::gf16 ? (x & 15) : x);
}

// Coefficient d of a plain block's monomial row: a byte, or a GF(16) nibble.
void put(Field f, std::uint8_t* row, std::size_t d, std::uint8_t x) {
    if (f == Field::gf16) gf16::set(row, d, x);
    else row[d] = x;
}

// Plain block coefficients from get(k, i, j, mu): mu counts the block's
// monomials in order, i < 0 is a linear term.
template <class Get>
void fill_plain(Layout& L, const PlainBlock& b, Get get) {
    std::uint8_t* out = L.bytes.data() + b.offset;
    std::size_t mu = 0;
    for (const Span& s : b.spans)
        for (int j = s.j0; j < s.j1; ++j, ++mu)
            for (int d = 0; d < b.count; ++d)
                put(L.field, out + mu * static_cast<std::size_t>(b.stride), static_cast<std::size_t>(d),
                    element(L.field, get(b.k0 + d, s.i, j, mu)));
}

void fill_plains(Layout& L, const int* const* const* MP) {
    for (const PlainBlock& b : L.plains)
        if (!b.from_seed) fill_plain(L, b, [&](int k, int i, int j, std::size_t) { return MP[k][i][j]; });
}

// GF(256) product (the field of the LRS multipliers), for as_plain.
std::uint8_t gf256_product(std::uint8_t a, std::uint8_t b) {
    unsigned p = 0, x = a;
    for (unsigned y = b; y != 0; y >>= 1) {
        if (y & 1) p ^= x;
        x = (x << 1) ^ ((x & 0x80) != 0 ? 0x11Bu : 0u);
    }
    return static_cast<std::uint8_t>(p);
}

// The LRS multipliers' products, for as_plain.
std::uint8_t product(Field f, std::uint8_t a, std::uint8_t b) {
    return f == Field::gf16 ? static_cast<std::uint8_t>(gf16::mul(a, b)) : gf256_product(a, b);
}

}  // namespace

std::size_t packed_key_bytes(mq::Form form, const mq::Shape& shape) {
    // A field that offers the form (the layout is the same in each).
    const mq::FormRow* row = mq::form_row(form);
    const Field f = row != nullptr && !row->offered_in(31) ? Field::gf256 : Field::gf31;
    return plan(f, form, shape, false).key_bytes;
}

std::size_t packed_key_bytes(Field field, mq::Form form, const mq::Shape& shape) {
    return field == Field::gf16 ? plan(field, form, shape, false).key_bytes : packed_key_bytes(form, shape);
}

namespace detail {

std::size_t plain_bytes(const Layout& key) {
    std::size_t bytes = 0;
    for (const PlainBlock& b : key.plains) bytes += b.monomials * static_cast<std::size_t>(b.stride);
    for (const CyclicGroup& g : key.cyclics)
        bytes += g.length * static_cast<std::size_t>(choose_stride(key.field, g.count));
    for (const LrsGroup& g : key.lrs) bytes += g.length * static_cast<std::size_t>(choose_stride(key.field, g.count));
    return bytes;
}

Layout as_plain(const Layout& key, const std::uint8_t* bytes) {
    // Every part as its polynomials, monomials and coefficients: a block of
    // `stride` bytes per monomial, or a run whose rotation by d is polynomial
    // k0+d.
    struct Part {
        int k0, count;
        const std::vector<Span>* spans;
        std::size_t monomials;
        bool run;
        const std::uint8_t* data;
        std::size_t stride;
        bool nibbles;  // GF(16) coefficients packed as the key stores them
    };
    std::vector<Part> parts;
    // GF(16): monomial t's coefficients of the part into nibbles first ..
    // of a row of zeros; each nibble is written once, so ORing places it.
    const auto put_gf16_row = [](const Part& part, std::size_t t, std::uint8_t* out, std::size_t first) {
        const std::size_t count = static_cast<std::size_t>(part.count);
        std::uint8_t* to = out + first / 2;
        if (part.nibbles) {  // a packed row (its padding nibble is zero)
            const std::uint8_t* from = part.data + t * part.stride;
            for (std::size_t j = 0; j < (count + 1) / 2; ++j) {
                if (first % 2 == 0) {
                    to[j] |= from[j];
                } else {
                    to[j] |= static_cast<std::uint8_t>(from[j] << 4);
                    to[j + 1] |= static_cast<std::uint8_t>(from[j] >> 4);
                }
            }
            return;
        }
        std::size_t u = t;  // a run: (t - d) mod length
        for (std::size_t d = 0; d < count; ++d) {
            const std::uint8_t x = part.run ? part.data[u] : part.data[t * part.stride + d];
            to[(first % 2 + d) / 2] |= static_cast<std::uint8_t>(x << (4 * ((first + d) % 2)));
            u = u == 0 ? part.monomials - 1 : u - 1;
        }
    };
    // Polynomial k0+d of a cyclic group: the run rotated by d.
    for (const CyclicGroup& g : key.cyclics)
        parts.push_back({g.k0, g.count, &g.spans, g.length, true, bytes + g.offset, 0, false});
    // Polynomial k0+d of an LRS group: gamma[d]^t at monomial t, made here.
    std::vector<std::vector<std::uint8_t>> powers;
    for (const LrsGroup& g : key.lrs) {
        std::vector<std::uint8_t>& p = powers.emplace_back(g.length * static_cast<std::size_t>(g.count));
        for (int d = 0; d < g.count; ++d) {
            const std::uint8_t gamma = bytes[g.offset + static_cast<std::size_t>(d)];
            std::uint8_t power = 1;
            for (std::size_t t = 0; t < g.length; ++t, power = product(key.field, power, gamma))
                p[t * static_cast<std::size_t>(g.count) + static_cast<std::size_t>(d)] = power;
        }
        parts.push_back(
            {g.k0, g.count, &g.spans, g.length, false, p.data(), static_cast<std::size_t>(g.count), false});
    }
    for (const PlainBlock& b : key.plains)
        parts.push_back({b.k0, b.count, &b.spans, b.monomials, false, bytes + b.offset,
                         static_cast<std::size_t>(b.stride), key.field == Field::gf16});

    // Every polynomial covering the whole triangle (the matrix forms, and
    // every structured or seeded key): one block of all m polynomials, the
    // matrix form's layout, which the kernels stream widest. Otherwise one
    // block per part.
    const int n = key.dims.n, m = key.dims.m;
    const std::size_t triangle = static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2;
    std::vector<std::size_t> covered(static_cast<std::size_t>(m), 0);
    for (const Part& part : parts)
        for (int d = 0; d < part.count; ++d) {
            for (const Span& sp : *part.spans)
                if (sp.i < 0) covered[static_cast<std::size_t>(part.k0 + d)] = triangle + 1;  // linear terms
            covered[static_cast<std::size_t>(part.k0 + d)] += part.monomials;
        }
    const bool whole = std::all_of(covered.begin(), covered.end(), [&](std::size_t c) { return c == triangle; });

    Layout L;
    L.field = key.field;
    L.form = key.form;
    L.shape = key.shape;
    L.kind = key.kind;
    L.dims = key.dims;
    if (whole) {
        std::vector<Span> spans;
        add_rows(spans, 0, n, 0, n);
        add_plain(L, 0, m, std::move(spans));
    } else {
        for (const Part& part : parts) add_plain(L, part.k0, part.count, *part.spans);
    }
    L.bytes.assign(place(L) + kSlack, 0);
    for (std::size_t q = 0; q < parts.size(); ++q) {
        const Part& part = parts[q];
        const PlainBlock& to = L.plains[whole ? 0 : q];
        const std::size_t stride = static_cast<std::size_t>(to.stride);
        const bool gf16 = key.field == Field::gf16;
        // Where the part's polynomials start in a row: GF(16) places them by
        // nibble instead.
        const std::size_t first = whole ? static_cast<std::size_t>(part.k0) : 0;
        std::uint8_t* base = L.bytes.data() + to.offset + (gf16 ? 0 : first);
        std::size_t t = 0;
        for (const Span& sp : *part.spans)
            for (int j = sp.j0; j < sp.j1; ++j, ++t) {
                // The monomial's row in the block: its place in the triangle
                // (rows by i, then j), or the part's own order.
                const std::size_t row =
                    whole ? static_cast<std::size_t>(sp.i) * static_cast<std::size_t>(n) -
                                static_cast<std::size_t>(sp.i) * static_cast<std::size_t>(sp.i - 1) / 2 +
                                static_cast<std::size_t>(j - sp.i)
                          : t;
                std::uint8_t* out = base + row * stride;
                if (gf16) {
                    put_gf16_row(part, t, out, first);
                    continue;
                }
                if (!part.run) {
                    std::memcpy(out, part.data + t * part.stride, static_cast<std::size_t>(part.count));
                    continue;
                }
                std::size_t u = t;  // (t - d) mod length
                for (int d = 0; d < part.count; ++d) {
                    out[d] = part.data[u];
                    u = u == 0 ? part.monomials - 1 : u - 1;
                }
            }
    }
    return L;
}

Layout pack_stored(Field field, mq::Form form, const mq::KeyArrays& key, const mq::Shape& shape) {
    Layout L = plan(field, form, shape);
    if (L.kind == Kind::row) {
        check(key.MPK != nullptr, "a standard key needs its rows");
        fill_plain(L, L.plains[0], [&](int k, int, int, std::size_t mu) { return key.MPK[k][mu]; });
        return L;
    }
    check(key.MP != nullptr, std::string(form_word(form)) + " key needs its matrices");
    fill_plains(L, key.MP);
    // The run of each cyclic group's first polynomial; the others are its rotations.
    for (const CyclicGroup& g : L.cyclics) {
        if (g.from_seed) continue;
        std::uint8_t* out = L.bytes.data() + g.offset;
        for (const Span& s : g.spans)
            for (int j = s.j0; j < s.j1; ++j) *out++ = element(field, key.MP[g.k0][s.i][j]);
    }
    if (!L.lrs.empty()) check(key.Gamma != nullptr, "a geometric key needs its multipliers");
    for (const LrsGroup& g : L.lrs)
        for (int d = 0; d < g.count; ++d)
            L.bytes[g.offset + d] = element(field == Field::gf16 ? field : Field::gf256, key.Gamma[g.k0 + d]);
    return L;
}

}  // namespace detail

PackedKey pack(Field field, mq::Form form, const mq::KeyArrays& key, const mq::Shape& shape) {
    check(!mq::is_seeded(form), std::string("a ") + form_word(form) + " key is packed with its seed (pack_seeded)");
    return PackedKey(detail::pack_stored(field, form, key, shape));
}

PackedKey pack_vectors(Field field, const mq::Shape& shape, const std::function<VectorRun(int i, int j)>& run) {
    Layout L = plan(field, mq::Form::standard, shape);
    const PlainBlock& b = L.plains[0];
    const std::size_t bytes = field == Field::gf16 ? gf16::packed_bytes(b.count) : static_cast<std::size_t>(b.count);
    const std::size_t stride = static_cast<std::size_t>(b.stride);
    const bool odd_nibble = field == Field::gf16 && b.count % 2 != 0;
    std::uint8_t* out = L.bytes.data() + b.offset;
    for (const Span& s : b.spans) {
        if (s.i < 0) continue;  // the linear terms stay zero
        for (int j = s.j0; j < s.j1;) {
            const VectorRun r = run(s.i, j);
            check(r.count >= 1 && r.count <= s.j1 - j, "a run of coefficient vectors past its row");
            const std::size_t count = static_cast<std::size_t>(r.count);
            if (stride == bytes && !odd_nibble) {
                std::memcpy(out, r.vectors, count * bytes);
            } else {
                for (std::size_t t = 0; t < count; ++t) {
                    std::memcpy(out + t * stride, r.vectors + t * bytes, bytes);
                    if (odd_nibble) out[t * stride + bytes - 1] &= 0x0F;  // the nibble past m stays zero
                }
            }
            out += count * stride;
            j += r.count;
        }
    }
    return PackedKey(std::move(L));
}

}  // namespace mqkit::engine
