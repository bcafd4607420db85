// The GF(16) kernels of every set the processor runs against scalar GF(16)
// products (gf16::ct::mul), and the solver over GF(16): edge scalars (0, 1,
// 8, 15) and seeded random ones, vectors of values 0..15 and packed vectors
// (an element in each nibble) at lengths around the 16-, 32- and 64-byte
// blocks, unaligned strides, guard bytes around the outputs that must stay as
// they were.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "field/gf16.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_solve.hpp"

namespace mqkit::sign::ct {
namespace {

const std::size_t kLengths[] = {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100, 129};
const std::size_t kCounts[] = {0, 1, 2, 5, 16, 21, 70};
constexpr std::size_t kGuard = 40;
constexpr std::size_t kMaxOutputs = 35;  // past gfni512's tile of 16 outputs twice
constexpr std::size_t kScalarStride = kMaxOutputs + 1;

std::vector<std::uint8_t> elements(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng() & 0xF);
    return v;
}

std::vector<std::uint8_t> bytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

std::vector<std::uint8_t> scalars(std::mt19937& rng, std::size_t count, int variant) {
    static const std::uint8_t edges[] = {0, 1, 8, 15};
    std::vector<std::uint8_t> s = elements(rng, count);
    if (variant < 4)
        for (std::size_t j = 0; j < count; ++j) s[j] = edges[(variant + j) % 4];
    return s;
}

// The product of s and each nibble of x.
std::uint8_t times(std::uint8_t s, std::uint8_t x) {
    return static_cast<std::uint8_t>(gf16::ct::mul(s, x & 0xF) | gf16::ct::mul(s, x >> 4) << 4);
}

TEST(SignConstantTimeKernelsGf16, EverySetIsTheFieldProduct) {
    for (const Backend& b : backends()) {
        if (!b.runs_here()) {
            std::cout << "set " << b.name << " not tested: this processor lacks its instructions\n";
            continue;
        }
        const Kernels& k = b.gf16;
        std::mt19937 rng(16);
        std::size_t case_index = 0;
        for (std::size_t len : kLengths)
            for (std::size_t count : kCounts)
                for (int variant = 0; variant < 12; ++variant) {
                    const bool packed = variant >= 6;
                    const std::size_t outputs = 1 + case_index++ % kMaxOutputs;
                    const std::size_t stride = variant % 3 == 2 ? len : len + 1 + variant % 2 * 16;  // some contiguous
                    const std::size_t out_stride = len + 3;
                    const auto s = scalars(rng, count * kScalarStride, variant % 6);
                    const auto vectors = (packed ? bytes : elements)(rng, 3 + stride * count + len);
                    const auto start = bytes(rng, 2 * kGuard + std::max(stride * count, out_stride * kMaxOutputs) + len);
                    std::vector<Prepared> p(s.size() + 1);
                    k.prepare(p.data(), s.data(), s.size());
                    auto scattered = start, gathered = start, multiplied = start;
                    k.scatter(scattered.data() + kGuard, stride, vectors.data() + 3, p.data(), count, len);
                    k.gather(gathered.data() + kGuard, vectors.data() + 3, stride, p.data(), count, len);
                    k.product(multiplied.data() + kGuard, out_stride, vectors.data() + 3, stride, p.data(),
                              kScalarStride, count, outputs, len);
                    auto want_s = start, want_g = start, want_p = start;
                    for (std::size_t j = 0; j < count; ++j)
                        for (std::size_t i = 0; i < len; ++i) {
                            want_s[kGuard + j * stride + i] ^= times(s[j], vectors[3 + i]);
                            want_g[kGuard + i] ^= times(s[j], vectors[3 + j * stride + i]);
                            for (std::size_t c = 0; c < outputs; ++c)
                                want_p[kGuard + c * out_stride + i] ^=
                                    times(s[j * kScalarStride + c], vectors[3 + j * stride + i]);
                        }
                    const std::string label = std::string(b.name) + " len " + std::to_string(len) + " count " +
                                              std::to_string(count) + " outputs " + std::to_string(outputs) +
                                              " variant " + std::to_string(variant);
                    ASSERT_EQ(scattered, want_s) << label;
                    ASSERT_EQ(gathered, want_g) << label;
                    ASSERT_EQ(multiplied, want_p) << label;
                }
    }
}

// Random systems A x = r over GF(16), sizes 1 to 40, on every set: a
// solution solves the system, and a system made singular (a row the sum of
// two others times scalars) is reported so.
TEST(SignConstantTimeKernelsGf16, SolverOnEverySet) {
    for (const Backend& b : backends()) {
        if (!b.runs_here()) continue;
        std::mt19937 rng(17);
        for (int size = 1; size <= 40; ++size)
            for (int singular = 0; singular < 2; ++singular) {
                if (singular && size < 3) continue;
                const std::size_t rw = padded(size + 1);
                std::vector<std::uint8_t> a(size * rw, 0);
                for (int r = 0; r < size; ++r)
                    for (int c = 0; c <= size; ++c) a[r * rw + c] = static_cast<std::uint8_t>(rng() & 0xF);
                if (singular) {
                    const int u = static_cast<int>(rng() % 15) + 1, w = static_cast<int>(rng() % 15) + 1;
                    for (int c = 0; c < size; ++c)
                        a[(size - 1) * rw + c] = static_cast<std::uint8_t>(gf16::mul(u, a[c]) ^ gf16::mul(w, a[rw + c]));
                }
                std::vector<std::uint8_t> rows = a, x(size);
                const std::uint64_t verdict = solve(b.gf16, rows.data(), size, rw, x.data(), 16);
                const std::string label = std::string(b.name) + " size " + std::to_string(size);
                if (singular) {
                    EXPECT_EQ(verdict, ~0ULL) << label;
                    continue;
                }
                if (verdict != 0) continue;  // a random system may be singular: nothing to check
                for (int r = 0; r < size; ++r) {
                    int sum = 0;
                    for (int c = 0; c < size; ++c) sum ^= gf16::mul(a[r * rw + c], x[c]);
                    ASSERT_EQ(sum, a[r * rw + size]) << label << " row " << r;
                }
            }
    }
}

}  // namespace
}  // namespace mqkit::sign::ct
