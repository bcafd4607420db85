#pragma once
// Seed-expanded public keys: the coefficients a structure lets the key owner
// choose freely (a polynomial's region, the monomials with a vinegar variable
// of its layer) come from a public 16-byte seed, and only the rest is stored.
//
// One order of the seed's stream, shared by every reader and writer of such
// keys: layer after layer; within a layer the region's monomials in run order
// (row r from 0, column c from r up to end-1), and for each monomial the
// coefficients of the layer's polynomials side by side (first to last). This
// is the vector engine's plain layout, so a GF(256) layer expands straight
// into it. Field elements come from stream bytes: GF(256) takes each byte;
// GF(31) takes b mod 31 of a byte b < 248 and skips the others (no bias);
// GF(16) takes each byte's low nibble, then its high one (the stream is the
// packed layout of its elements).
//
// The cyclic-seeded form draws only each layer's one region run (that of the
// layer's first polynomial, in run order) from the stream; the others follow
// by rotation as in the cyclic form.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mq/seed_expander.hpp"
#include "mq/shape.hpp"
#include "mq/structure.hpp"

namespace mqkit::mq {

// Polynomials [first, first + count) share the region rows [0, rows) and
// columns up to end - 1 (the columns the structure's region has: n for the
// benchmarks' keys, n + 1 for the signer's keys whose linear column is in).
struct SeededLayer {
    int first = 0, count = 0, rows = 0, end = 0;
};

// Field elements from the stream of one seed: modulus 256 (every byte), 31
// or 16.
class ElementStream {
public:
    ElementStream(Expander expander, const Seed& seed, int modulus) : stream_(expander, seed), modulus_(modulus) {}

    // How many elements will be read in all (GF(256): as many bytes; a hint).
    void expect(std::size_t count) {
        if (modulus_ == 256) stream_.expect(count);
        if (modulus_ == 16) stream_.expect((count + 1) / 2);
    }

    // The next `count` elements.
    void read(std::uint8_t* out, std::size_t count) {
        if (modulus_ == 256) {
            stream_.read(out, count);
            return;
        }
        if (modulus_ == 16) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!high_) {
                    if (at_ == buffer_.size()) refill();
                    byte_ = buffer_[at_++];
                }
                out[i] = static_cast<std::uint8_t>(high_ ? byte_ >> 4 : byte_ & 15);
                high_ = !high_;
            }
            return;
        }
        for (std::size_t i = 0; i < count;) {
            if (at_ == buffer_.size()) refill();
            const std::uint8_t b = buffer_[at_++];
            if (b < 248) out[i++] = static_cast<std::uint8_t>(b % 31);
        }
    }

    // GF(16): the next `count` elements packed two a byte, low nibble first,
    // into (count + 1) / 2 bytes; at a byte's start of the stream, its bytes
    // as they are.
    void read_packed(std::uint8_t* out, std::size_t count) {
        const std::size_t bytes = count / 2;
        if (high_) {
            std::uint8_t pair[2];
            for (std::size_t j = 0; j < bytes; ++j) {
                read(pair, 2);
                out[j] = static_cast<std::uint8_t>(pair[0] | (pair[1] << 4));
            }
        } else {
            for (std::size_t done = 0; done < bytes;) {
                if (at_ == buffer_.size()) refill();
                const std::size_t take = std::min(bytes - done, buffer_.size() - at_);
                std::copy_n(buffer_.data() + at_, take, out + done);
                at_ += take;
                done += take;
            }
        }
        if (count % 2) read(out + bytes, 1);
    }

private:
    void refill() {
        buffer_.resize(4096);
        stream_.read(buffer_.data(), buffer_.size());
        at_ = 0;
    }

    SeedStream stream_;
    int modulus_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::uint8_t byte_ = 0;  // GF(16): the byte whose high nibble comes next
    bool high_ = false;
};

// Calls on_row(layer, r, row) for every region row of every layer, in the
// stream's order: row holds the row's monomials (r, c), c from r up to
// layer.end - 1, one after the other, each as the layer's polynomials'
// coefficients side by side ((layer.end - r) * layer.count elements).
template <class OnRow>
void expand_seeded_region_rows(Expander expander, const Seed& seed, int modulus,
                               const std::vector<SeededLayer>& layers, OnRow on_row) {
    ElementStream elements(expander, seed, modulus);
    std::size_t total = 0;
    for (const SeededLayer& layer : layers)
        total += static_cast<std::size_t>(region_run_length(std::min(layer.rows, std::max(layer.end, 0)), layer.end)) *
                 static_cast<std::size_t>(layer.count);
    elements.expect(total);
    std::vector<std::uint8_t> row;  // one read of the stream a row
    for (const SeededLayer& layer : layers)
        for (int r = 0; r < layer.rows && r < layer.end; ++r) {
            row.resize(static_cast<std::size_t>(layer.end - r) * static_cast<std::size_t>(layer.count));
            elements.read(row.data(), row.size());
            on_row(layer, r, row.data());
        }
}

// Calls set(k, r, c, value) for every region coefficient of every layer, in
// the stream's order.
template <class Set>
void expand_seeded_regions(Expander expander, const Seed& seed, int modulus, const std::vector<SeededLayer>& layers,
                           Set set) {
    expand_seeded_region_rows(expander, seed, modulus, layers,
                              [&](const SeededLayer& layer, int r, const std::uint8_t* row) {
                                  const std::size_t count = static_cast<std::size_t>(layer.count);
                                  for (int c = r; c < layer.end; ++c)
                                      for (int d = 0; d < layer.count; ++d)
                                          set(layer.first + d, r, c, row[static_cast<std::size_t>(c - r) * count + d]);
                              });
}

// Calls set(layer_index, r, c, value) for every entry of each layer's one
// region run, in the stream's order (the cyclic-seeded form), taking them from
// `elements`: a caller may read on from the same stream.
template <class Set>
void expand_seeded_runs(ElementStream& elements, const std::vector<SeededLayer>& layers, Set set) {
    std::vector<std::uint8_t> row;  // one read of the stream a row
    for (std::size_t l = 0; l < layers.size(); ++l)
        for (int r = 0; r < layers[l].rows && r < layers[l].end; ++r) {
            row.resize(static_cast<std::size_t>(layers[l].end - r));
            elements.read(row.data(), row.size());
            for (int c = r; c < layers[l].end; ++c) set(static_cast<int>(l), r, c, row[static_cast<std::size_t>(c - r)]);
        }
}

// The same from the start of the seed's stream.
template <class Set>
void expand_seeded_runs(Expander expander, const Seed& seed, int modulus, const std::vector<SeededLayer>& layers,
                        Set set) {
    ElementStream elements(expander, seed, modulus);
    expand_seeded_runs(elements, layers, set);
}

// The regions of the benchmarks' keys (the cyclic form's): UOV rows [0, v)
// of every polynomial; Rainbow rows [0, v1) below column v2 of the first
// layer, rows [0, v2) of the second.
inline std::vector<SeededLayer> benchmark_layers(const Shape& p) {
    if (!p.is_rainbow()) return {SeededLayer{0, p.m, p.v, p.n}};
    return {SeededLayer{0, p.o1, p.v, p.v2}, SeededLayer{p.o1, p.o2, p.v2, p.n}};
}

}  // namespace mqkit::mq
