// The evaluator: monomial runs of the point, one kernel call per part of the
// key, the parts' results combined per polynomial.

#include <algorithm>
#include <cstring>

#include "engine/engine.hpp"

namespace mqkit::engine {

namespace detail {
std::size_t work_bytes(int width, int n) {
    const std::size_t w = (static_cast<std::size_t>(width) + 127) / 64 * 64;
    return 256 * w + 8 * (static_cast<std::size_t>(n) + 256) + 8192;
}
}  // namespace detail

namespace {
constexpr std::size_t kSlack = 256;
constexpr std::size_t kFront = 16;  // readable bytes before a reversed run
std::size_t up64(std::size_t x) { return (x + 63) / 64 * 64; }
}  // namespace

Evaluator::Evaluator(const PackedKey& key, const Backend& backend) : key_(key), backend_(&backend) {
    if (key.empty()) throw Error("engine: an evaluator needs a packed key, not an empty one");
    kernels_ = &backend.kernels(key.field());
    const detail::Layout& L = key.layout();
    std::size_t mon = 0;
    int width = 0;
    for (const auto& b : L.plains) {
        mon = std::max(mon, b.padded);
        width = std::max(width, b.stride);
        if (kernels_->plain_by_columns) {
            const std::uint8_t* coef = L.bytes.data() + b.offset;
            std::vector<std::uint8_t> columns(static_cast<std::size_t>(b.count) * b.padded + kSlack);
            for (int d = 0; d < b.count; ++d)
                for (std::size_t mu = 0; mu < b.padded; ++mu)
                    columns[static_cast<std::size_t>(d) * b.padded + mu] = coef[mu * static_cast<std::size_t>(b.stride) + static_cast<std::size_t>(d)];
            columns_.push_back(std::move(columns));
        }
    }
    for (const auto& g : L.cyclics) {
        mon = std::max(mon, g.length + 16);
        width = std::max(width, g.count);
        // The run reversed and repeated, made once: every window the kernels
        // read is contiguous.
        const std::uint8_t* run = L.bytes.data() + g.offset;
        std::vector<std::uint8_t> rev(kFront + g.length + std::max<std::size_t>(g.count, 128) + kSlack);
        for (std::size_t i = 0; i + kFront < rev.size(); ++i) rev[kFront + i] = run[(g.length - i % g.length) % g.length];
        reversed_.push_back(std::move(rev));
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
    base += (64 - reinterpret_cast<std::uintptr_t>(base) % 64) % 64;
    point_ = base;
    mon_ = point_ + point_bytes;
    part_ = mon_ + mon_bytes;
    work_ = part_ + part_bytes + detail::kWorkCache;
}

namespace {

void combine(Field f, std::uint8_t* y, const std::uint8_t* part, int count) {
    if (f == Field::gf256) {
        for (int d = 0; d < count; ++d) y[d] ^= part[d];
    } else {
        for (int d = 0; d < count; ++d) y[d] = static_cast<std::uint8_t>((y[d] + part[d]) % 31);
    }
}

}  // namespace

void Evaluator::operator()(const std::uint8_t* x, std::uint8_t* y) {
    const detail::Layout& L = key_.layout();
    const detail::Kernels& k = *kernels_;
    const std::uint8_t* key = L.bytes.data();
    std::memcpy(point_, x, static_cast<std::size_t>(L.dims.n));
    std::memset(y, 0, static_cast<std::size_t>(L.dims.m));
    for (std::size_t p = 0; p < L.plains.size(); ++p) {
        const auto& b = L.plains[p];
        const std::size_t c = k.monomials(mon_, point_, L.dims.n, b.spans.data(), b.spans.size(), work_);
        std::memset(mon_ + c, 0, b.padded - c + kSlack);
        if (k.plain_by_columns)
            k.plain(columns_[p].data(), static_cast<int>(b.padded), mon_, b.padded, b.count, part_, work_);
        else
            k.plain(key + b.offset, b.stride, mon_, b.padded, b.count, part_, work_);
        combine(L.field, y + b.k0, part_, b.count);
    }
    for (std::size_t c = 0; c < L.cyclics.size(); ++c) {
        const auto& g = L.cyclics[c];
        k.monomials(mon_, point_, L.dims.n, g.spans.data(), g.spans.size(), work_);
        std::memset(mon_ + g.length, 0, kSlack);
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
    if (x.size() != static_cast<std::size_t>(key_.shape().n))
        throw Error("engine: a point of " + std::to_string(x.size()) + " values for a key over " +
                    std::to_string(key_.shape().n) + " variables");
    std::vector<std::uint8_t> y(static_cast<std::size_t>(key_.shape().m));
    (*this)(x.data(), y.data());
    return y;
}

}  // namespace mqkit::engine
