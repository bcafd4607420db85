// Packed layouts: which monomials each part of a key covers, where its bytes
// go, and the conversion from the table core's arrays.

#include <cstring>
#include <numeric>

#include "engine/engine.hpp"

namespace mqkit::engine {

using detail::CyclicGroup;
using detail::Dims;
using detail::Kind;
using detail::Layout;
using detail::LrsGroup;
using detail::PlainBlock;
using detail::Span;

const char* field_name(Field f) { return f == Field::gf256 ? "gf256" : "gf31"; }

namespace detail {
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::row: return "row";
        case Kind::matrix: return "matrix";
        case Kind::cyclic: return "cyclic";
        case Kind::lrs: return "lrs";
        case Kind::rainbow_cyclic: return "rainbow_cyclic";
        case Kind::rainbow_lrs: return "rainbow_lrs";
    }
    return "";
}
}  // namespace detail

namespace {

constexpr std::size_t kAlign = 64;
constexpr std::size_t kSlack = 256;

std::size_t round_up(std::size_t x, std::size_t to) { return (x + to - 1) / to * to; }

// Bytes per monomial for `count` polynomials: a multiple of 4 such that a
// 32-byte chunk pattern repeats after at most 16 chunks (and a 64-byte one
// too); large counts round up to a multiple of 64.
int choose_stride(int count) {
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

// The one place where a shape becomes the sizes and layout a plan needs.
Kind kind_of(mq::Form form, const mq::Shape& p) {
    switch (form) {
        case mq::Form::standard: return Kind::row;
        case mq::Form::alternative: return Kind::matrix;
        case mq::Form::cyclic: return p.is_rainbow() ? Kind::rainbow_cyclic : Kind::cyclic;
        case mq::Form::geometric: return p.is_rainbow() ? Kind::rainbow_lrs : Kind::lrs;
    }
    return Kind::row;
}

Dims dims_of(const mq::Shape& p) { return Dims{p.n, p.m, p.v, p.o1, p.o2}; }

void check_dims(Kind form, const Dims& d) {
    const std::string name = detail::kind_name(form);
    check(d.n >= 1 && d.m >= 1, name + " key needs n >= 1 and m >= 1");
    check(d.n <= 1 << 15, name + " key with n > 32768 variables");
    if (form == Kind::row || form == Kind::matrix) return;
    const bool rainbow = form == Kind::rainbow_cyclic || form == Kind::rainbow_lrs;
    check(d.v >= 1, name + " key needs v >= 1");
    if (rainbow) {
        check(d.o1 >= 1 && d.o2 >= 1 && d.m == d.o1 + d.o2 && d.n == d.v + d.m,
              name + " key needs o1 >= 1, o2 >= 1, m = o1 + o2, n = v + m");
    } else {
        check(d.n == d.v + d.m, name + " key needs n = v + m");
    }
}

void add_plain(Layout& L, int k0, int count, std::vector<Span> spans) {
    PlainBlock b;
    b.k0 = k0;
    b.count = count;
    b.stride = choose_stride(count);
    b.monomials = span_monomials(spans);
    b.padded = round_up(b.monomials, 16);
    b.spans = std::move(spans);
    L.plains.push_back(std::move(b));
}

// Offsets and sizes of every part; no bytes yet.
Layout plan(Field field, mq::Form key_form, const mq::Shape& shape, bool allocate = true) {
    const Kind form = kind_of(key_form, shape);
    const Dims d = dims_of(shape);
    check_dims(form, d);
    check(!(field == Field::gf31 && (form == Kind::lrs || form == Kind::rainbow_lrs)),
          std::string(detail::kind_name(form)) + " keys exist in GF(256) only");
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
    std::size_t at = 0;
    for (PlainBlock& b : L.plains) {
        b.offset = at;
        at = round_up(at + b.padded * static_cast<std::size_t>(b.stride), kAlign);
        L.key_bytes += b.monomials * static_cast<std::size_t>(b.stride);
    }
    for (CyclicGroup& g : L.cyclics) {
        g.offset = at;
        at = round_up(at + g.length, kAlign);
        L.key_bytes += g.length;
    }
    for (LrsGroup& g : L.lrs) {
        g.offset = at;
        at = round_up(at + static_cast<std::size_t>(g.count), kAlign);
        L.key_bytes += static_cast<std::size_t>(g.count);
    }
    if (allocate) L.bytes.assign(at + kSlack, 0);
    return L;
}

std::uint8_t element(Field f, int x) { return static_cast<std::uint8_t>(f == Field::gf256 ? (x & 255) : x); }

// Plain block coefficients from get(k, i, j, mu): mu counts the block's
// monomials in order, i < 0 is a linear term.
template <class Get>
void fill_plain(Layout& L, const PlainBlock& b, Get get) {
    std::uint8_t* out = L.bytes.data() + b.offset;
    std::size_t mu = 0;
    for (const Span& s : b.spans)
        for (int j = s.j0; j < s.j1; ++j, ++mu)
            for (int d = 0; d < b.count; ++d)
                out[mu * static_cast<std::size_t>(b.stride) + d] = element(L.field, get(b.k0 + d, s.i, j, mu));
}

void fill_plains(Layout& L, const int* const* const* MP) {
    for (const PlainBlock& b : L.plains)
        fill_plain(L, b, [&](int k, int i, int j, std::size_t) { return MP[k][i][j]; });
}

}  // namespace

std::size_t packed_key_bytes(mq::Form form, const mq::Shape& shape) {
    const Field f = form == mq::Form::geometric ? Field::gf256 : Field::gf31;
    return plan(f, form, shape, false).key_bytes;
}

PackedKey pack(Field field, mq::Form form, const mq::KeyArrays& key, const mq::Shape& shape) {
    Layout L = plan(field, form, shape);
    if (form == mq::Form::standard) {
        check(key.MPK != nullptr, "a standard key needs its rows");
        fill_plain(L, L.plains[0], [&](int k, int, int, std::size_t mu) { return key.MPK[k][mu]; });
        return PackedKey(std::move(L));
    }
    check(key.MP != nullptr, std::string(form_word(form)) + " key needs its matrices");
    fill_plains(L, key.MP);
    // The run of each cyclic group's first polynomial; the others are its rotations.
    for (const CyclicGroup& g : L.cyclics) {
        std::uint8_t* out = L.bytes.data() + g.offset;
        for (const Span& s : g.spans)
            for (int j = s.j0; j < s.j1; ++j) *out++ = element(field, key.MP[g.k0][s.i][j]);
    }
    if (!L.lrs.empty()) check(key.Gamma != nullptr, "a geometric key needs its multipliers");
    for (const LrsGroup& g : L.lrs)
        for (int d = 0; d < g.count; ++d) L.bytes[g.offset + d] = element(Field::gf256, key.Gamma[g.k0 + d]);
    return PackedKey(std::move(L));
}

}  // namespace mqkit::engine
