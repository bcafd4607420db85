// The evaluator: monomial runs of the point, one kernel call per part of the
// key, the parts' results combined per polynomial.

#include <algorithm>
#include <cstring>

#include "engine/engine.hpp"

namespace mqkit::engine {

namespace detail {
// Evaluates a packed key at a point, with the layout work done once so that calls can repeat. The
// constructor settles on a representation, points bytes_ at the coefficients in it, builds the
// rearranged copies that some kernels read and carves one aligned scratch buffer. A call zeroes y,
// then for each part writes monomials to mon_, lets a kernel leave sums in part_, and adds those
// into y. Keys kept compact also regenerate their seeded parts at the start of each call. Calls
// write to the shared scratch, so one object must not run two at once.
std::size_t work_bytes(int width, int n) {
    // The width plus 64, rounded up to a multiple of 64: 64 gives 128 and 65 gives 192.
    const std::size_t w = (static_cast<std::size_t>(width) + 127) / 64 * 64;
    return 256 * w + 8 * (static_cast<std::size_t>(n) + 256) + 8192;
}
}  // namespace detail

namespace {
constexpr std::size_t kSlack = 256;
constexpr std::size_t kFront = 16;  // readable bytes before a reversed run
std::size_t up64(std::size_t x) { return (x + 63) / 64 * 64; }
}  // namespace

namespace {

bool has_structure(const detail::Layout& L) { return !L.cyclics.empty() || !L.lrs.empty(); }

// A request that the key cannot meet degrades instead of failing: compact without a seed is
// treated as structured, and structured without cyclic or lrs parts becomes plain. Automatic never
// answers compact.
Representation choose(const detail::Layout& L, Representation wanted) {
    const bool seeded = L.expand != nullptr;
    switch (wanted) {
        case Representation::compact:
            if (seeded) return Representation::compact;
            [[fallthrough]];
        case Representation::structured:
            return has_structure(L) ? Representation::structured : Representation::plain;
        case Representation::plain:
            return Representation::plain;
        case Representation::automatic: {
            const std::size_t limit = L.field == Field::gf16 ? kGf16PlainLimit
                                      : L.lrs.empty()        ? kCyclicPlainLimit
                                                             : kLrsPlainLimit;
            // The comparison is strict, so a key whose plain form is exactly at the limit is still
            // expanded.
            return has_structure(L) && detail::plain_bytes(L) > limit ? Representation::structured
                                                                      : Representation::plain;
        }
    }
    return Representation::plain;
}

// The layout's parts without its bytes.
detail::Layout parts_of(const detail::Layout& L) {
    // bytes and expand are not carried over, so coefficients are read through bytes_ and the seed
    // is expanded through key_.layout().
    detail::Layout parts;
    parts.field = L.field;
    parts.form = L.form;
    parts.shape = L.shape;
    parts.kind = L.kind;
    parts.dims = L.dims;
    parts.plains = L.plains;
    parts.cyclics = L.cyclics;
    parts.lrs = L.lrs;
    parts.key_bytes = L.key_bytes;
    parts.full_bytes = L.full_bytes;
    return parts;
}

// Bytes the parts stream, seeded ones included.
std::size_t streamed_bytes(const detail::Layout& L) {
    std::size_t bytes = 0;
    for (const auto& b : L.plains) bytes += b.monomials * static_cast<std::size_t>(b.stride);
    for (const auto& g : L.cyclics) bytes += g.length;
    for (const auto& g : L.lrs) bytes += static_cast<std::size_t>(g.count);
    return bytes;
}

}  // namespace

// Keeps pointers to the backend and to its kernel table, so both must outlive the evaluator.
Evaluator::Evaluator(const PackedKey& key, const Backend& backend, Representation representation)
    : key_(key), backend_(&backend) {
    if (key.empty()) throw Error("engine: an evaluator needs a packed key, not an empty one");
    kernels_ = &backend.kernels(key.field());
    const detail::Layout& K = key.layout();
    representation_ = choose(K, representation);
    bytes_ = K.bytes.data();
    if (key.seeded()) {
        // The stored parts, and room for the parts from the seed after them.
        full_.assign(K.full_bytes + kSlack, 0);
        // The stored bytes end in kSlack bytes of padding, which are left out here; full_ has its
        // own after full_bytes.
        std::memcpy(full_.data(), K.bytes.data(), K.bytes.size() - kSlack);
        bytes_ = full_.data();
        // With expansion deferred, the seeded parts of full_ are still zero here. Columns and
        // reversed runs made from them below only set up the storage, and expand_seed refills them
        // before use.
        expand_each_call_ = representation_ == Representation::compact;
        if (!expand_each_call_) K.expand(K, full_.data());
    }
    if (representation_ == Representation::plain && (has_structure(K) || key.seeded())) {
        layout_ = detail::as_plain(K, bytes_);
        // bytes_ has to move to the new layout before full_ is released, because as_plain reads
        // from full_ when the key is seeded.
        bytes_ = layout_.bytes.data();
        full_ = {};
        full_.shrink_to_fit();
    } else {
        layout_ = parts_of(K);
        if (representation_ == Representation::structured) layout_.key_bytes = streamed_bytes(layout_);
    }
    const detail::Layout& L = layout_;
    // The largest needs over all parts, since they take turns in the same mon_ and part_.
    std::size_t mon = 0;
    int width = 0;
    for (std::size_t p = 0; p < L.plains.size(); ++p) {
        const auto& b = L.plains[p];
        mon = std::max(mon, b.padded);
        width = std::max(width, b.stride);
        if (kernels_->plain_by_columns || kernels_->arrange) {
            const std::size_t rows = kernels_->arrange ? static_cast<std::size_t>(b.stride) : static_cast<std::size_t>(b.count);
            const std::size_t bytes = kernels_->arranged_bytes ? kernels_->arranged_bytes(b.stride, b.padded) : rows * b.padded;
            columns_.emplace_back(bytes + kSlack);
            make_columns(p);
        }
    }
    for (std::size_t c = 0; c < L.cyclics.size(); ++c) {
        const auto& g = L.cyclics[c];
        mon = std::max(mon, g.length + 16);
        width = std::max(width, g.count);
        reversed_.emplace_back(kFront + g.length + std::max<std::size_t>(g.count, 128) + kSlack);
        make_reversed(c);
    }
    for (const auto& g : L.lrs) {
        mon = std::max(mon, g.length + 16);
        width = std::max(width, g.count);
    }
    const std::size_t point_bytes = up64(static_cast<std::size_t>(L.dims.n) + kSlack);
    const std::size_t mon_bytes = up64(mon + kSlack);
    const std::size_t part_bytes = up64(static_cast<std::size_t>(width) + kSlack);
    const std::size_t work = up64(detail::work_bytes(width, L.dims.n));
    buffer_.assign(point_bytes + mon_bytes + part_bytes + detail::kWorkCache + work + 64, 0);
    auto* base = buffer_.data();
    // Skips to the next 64-byte boundary, for which the buffer has 64 spare bytes: an address that
    // is 48 past one moves by 16, and an aligned one stays, thanks to the outer remainder. The
    // pointers set below lead into buffer_, so it must not be resized afterwards.
    base += (64 - reinterpret_cast<std::uintptr_t>(base) % 64) % 64;
    point_ = base;
    mon_ = point_ + point_bytes;
    part_ = mon_ + mon_bytes;
    work_ = part_ + part_bytes + detail::kWorkCache;
}

// A plain block by columns, or rearranged, for kernels that take it so.
void Evaluator::make_columns(std::size_t p) {
    const auto& b = layout_.plains[p];
    const std::uint8_t* coef = bytes_ + b.offset;
    std::uint8_t* columns = columns_[p].data();
    // The kernel table's own arrangement takes precedence over the transpose below, which puts
    // coefficient d of monomial mu at d * padded + mu. With stride 32 and padded 64, the byte at 2
    // * 32 + 3 = 67 goes to 3 * 64 + 2 = 194.
    if (kernels_->arrange) {
        kernels_->arrange(coef, b.stride, b.padded, columns);
        return;
    }
    for (int d = 0; d < b.count; ++d)
        for (std::size_t mu = 0; mu < b.padded; ++mu)
            columns[static_cast<std::size_t>(d) * b.padded + mu] =
                coef[mu * static_cast<std::size_t>(b.stride) + static_cast<std::size_t>(d)];
}

// The run reversed and repeated: every window the kernels read is contiguous.
void Evaluator::make_reversed(std::size_t c) {
    const auto& g = layout_.cyclics[c];
    const std::uint8_t* run = bytes_ + g.offset;
    std::uint8_t* out = reversed_[c].data() + kFront;
    const std::size_t total = reversed_[c].size() - kFront;
    // out[i] = run[(-i) mod length]: one period reversed, then copies of it (a
    // compact cyclic-seeded key makes this at every evaluation).
    const std::size_t period = g.length;  // total exceeds it: the count and the slack follow
    // Index 0 maps to itself, so it stands outside the reversal. The run must have at least one
    // byte, or the copying loop at the end would not advance.
    out[0] = run[0];
    std::size_t j = 1;
    // For period 20 and j = 1 this loads run[12 .. 19] and stores it as run[19] down to run[12].
    // The bound keeps the load at run[1] or later.
    for (; j + 8 <= period; j += 8) {  // out[j .. j+8) is run[period-j-7 .. period-j] reversed
        std::uint64_t w;
        std::memcpy(&w, run + (period - j - 7), 8);
        w = __builtin_bswap64(w);
        std::memcpy(out + j, &w, 8);
    }
    for (; j < period; ++j) out[j] = run[period - j];
    // Each copy is at most one period long and starts at or after the first period's end, so
    // source and destination never overlap. The minimum cuts the last copy at the buffer's end.
    for (std::size_t i = period; i < total; i += period) std::memcpy(out + i, out, std::min(period, total - i));
}

// A compact seeded key's parts from the seed, and what is made of them.
void Evaluator::expand_seed() {
    // Must come first, as the rearranged copies are made from these bytes. Stored parts keep the
    // copies from construction, and lrs parts need none because horner reads the key bytes
    // directly.
    key_.layout().expand(key_.layout(), full_.data());
    for (std::size_t p = 0; p < layout_.plains.size(); ++p)
        if (layout_.plains[p].from_seed && (kernels_->plain_by_columns || kernels_->arrange)) make_columns(p);
    for (std::size_t c = 0; c < layout_.cyclics.size(); ++c)
        if (layout_.cyclics[c].from_seed) make_reversed(c);
}

namespace {

// Adds into y, so parts that cover the same polynomials accumulate. Addition is XOR except in
// gf31, where the sum is formed as an int and reduced: 30 + 30 = 60 gives 29.
void combine(Field f, std::uint8_t* y, const std::uint8_t* part, int count) {
    if (f != Field::gf31) {
        for (int d = 0; d < count; ++d) y[d] ^= part[d];
    } else {
        for (int d = 0; d < count; ++d) y[d] = static_cast<std::uint8_t>((y[d] + part[d]) % 31);
    }
}

}  // namespace

void Evaluator::operator()(const std::uint8_t* x, std::uint8_t* y) {
    if (expand_each_call_) expand_seed();
    const detail::Layout& L = layout_;
    const detail::Kernels& k = *kernels_;
    const std::uint8_t* key = bytes_;
    // The point is copied before y is cleared, so y may be the same memory as x.
    std::memcpy(point_, x, static_cast<std::size_t>(L.dims.n));
    std::memset(y, 0, static_cast<std::size_t>(L.dims.m));
    for (std::size_t p = 0; p < L.plains.size(); ++p) {
        const auto& b = L.plains[p];
        const std::size_t c = k.monomials(mon_, point_, L.dims.n, b.spans.data(), b.spans.size(), work_);
        // Clears what an earlier part left behind, since the kernel is given the padded length.
        // With c = 100 and padded = 128, the 284 bytes from mon_ + 100 become zero.
        std::memset(mon_ + c, 0, b.padded - c + kSlack);
        if (k.plain_by_columns)
            k.plain(columns_[p].data(), static_cast<int>(b.padded), mon_, b.padded, b.count, part_, work_);
        else if (k.arrange)
            k.plain(columns_[p].data(), b.stride, mon_, b.padded, b.count, part_, work_);
        else
            k.plain(key + b.offset, b.stride, mon_, b.padded, b.count, part_, work_);
        // The block's count results belong to the polynomials from k0 on.
        combine(L.field, y + b.k0, part_, b.count);
    }
    for (std::size_t c = 0; c < L.cyclics.size(); ++c) {
        const auto& g = L.cyclics[c];
        k.monomials(mon_, point_, L.dims.n, g.spans.data(), g.spans.size(), work_);
        // The monomial count is taken to be g.length here, without using the kernel's return
        // value.
        std::memset(mon_ + g.length, 0, kSlack);
        // Passing the address after the kFront bytes leaves them readable before the run.
        k.correlate(reversed_[c].data() + kFront, g.length, mon_, g.count, part_, work_);
        combine(L.field, y + g.k0, part_, g.count);
    }
    for (const auto& g : L.lrs) {
        k.monomials(mon_, point_, L.dims.n, g.spans.data(), g.spans.size(), work_);
        std::memset(mon_ + g.length, 0, kSlack);
        k.horner(key + g.offset, g.count, mon_, g.length, part_, work_);
        combine(L.field, y + g.k0, part_, g.count);
    }
}

std::vector<std::uint8_t> Evaluator::operator()(const std::vector<std::uint8_t>& x) {
    // The pointer overload has no lengths to check, so a wrong size is caught here before it reads
    // n values.
    if (x.size() != static_cast<std::size_t>(key_.shape().n))
        throw Error("engine: a point of " + std::to_string(x.size()) + " values for a key over " +
                    std::to_string(key_.shape().n) + " variables");
    std::vector<std::uint8_t> y(static_cast<std::size_t>(key_.shape().m));
    (*this)(x.data(), y.data());
    return y;
}

}  // namespace mqkit::engine
