// The constant-time kernel sets (scatter, gather and the many-output
// product): the portable one against scalar field products, every other set the processor runs against the portable one, on
// edge scalars (0, 1, 0x80, 0xFF) and random ones, at lengths around the
// 16-, 32- and 64-byte blocks, with strides that leave vectors unaligned, and
// with guard bytes around every output that must stay as they were; and the
// solver of ct_solve.hpp on every set.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "field/gf256_ct.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/ct_solve.hpp"

namespace mqkit::sign::ct {
namespace {

const std::size_t kLengths[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100, 129};
const std::size_t kCounts[] = {0, 1, 2, 5, 16, 21, 35, 70};  // 70: the portable gather's scalar groups of 64 and a part
constexpr std::size_t kGuard = 40;

std::vector<std::uint8_t> random_bytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// Scalars for one case: edge values first, then random ones.
std::vector<std::uint8_t> scalars(std::mt19937& rng, std::size_t count, int variant) {
    static const std::uint8_t edges[] = {0, 1, 0x80, 0xFF};
    std::vector<std::uint8_t> s(count);
    for (std::size_t j = 0; j < count; ++j)
        s[j] = variant < 4 ? edges[(variant + j) % 4] : static_cast<std::uint8_t>(rng());
    return s;
}

struct Result {
    std::vector<std::uint8_t> scattered, gathered, multiplied;
};

// The product's shape: from 1 to kMaxOutputs outputs, the count walking
// through them case by case (so every set meets one tile, several, and a last
// partial tile of every size), scalar row j at j * kScalarStride, outputs
// len + 3 apart.
constexpr std::size_t kMaxOutputs = 17;
constexpr std::size_t kScalarStride = kMaxOutputs + 1;
std::size_t outputs_of(std::size_t case_index) { return 1 + case_index % kMaxOutputs; }
std::size_t output_stride(std::size_t len) { return len + 3; }

// Runs scatter and gather (scalars s[0 .. count)) and product (scalars s as
// count rows of kScalarStride) of one set on the same inputs: vectors at an
// odd offset, outputs between guard bytes.
Result run(const Kernels& k, const std::vector<std::uint8_t>& s, std::size_t count, std::size_t outputs,
           const std::vector<std::uint8_t>& vectors, const std::vector<std::uint8_t>& start, std::size_t len,
           std::size_t stride) {
    std::vector<Prepared> p(s.size() + 1);
    k.prepare(p.data(), s.data(), s.size());
    Result r{start, start, start};
    k.scatter(r.scattered.data() + kGuard, stride, vectors.data() + 3, p.data(), count, len);
    k.gather(r.gathered.data() + kGuard, vectors.data() + 3, stride, p.data(), count, len);
    k.product(r.multiplied.data() + kGuard, output_stride(len), vectors.data() + 3, stride, p.data(), kScalarStride,
              count, outputs, len);
    return r;
}

// Room for every output of the three kernels with guard bytes around it.
std::size_t output_bytes(std::size_t count, std::size_t len, std::size_t stride) {
    return 2 * kGuard + std::max(stride * count, output_stride(len) * kMaxOutputs) + len;
}

TEST(SignConstantTimeKernels, PortableIsTheFieldProduct) {
    const Kernels& k = backends()[0].kernels;
    std::mt19937 rng(11);
    std::size_t case_index = 0;
    for (std::size_t len : kLengths)
        for (std::size_t count : kCounts)
            for (int variant = 0; variant < 6; ++variant) {
                const std::size_t outputs = outputs_of(case_index++);
                const std::size_t stride = len + 5;
                const auto s = scalars(rng, count * kScalarStride, variant);
                const auto vectors = random_bytes(rng, 3 + stride * count + len);
                const auto start = random_bytes(rng, output_bytes(count, len, stride));
                const Result r = run(k, s, count, outputs, vectors, start, len, stride);
                auto scattered = start, gathered = start, multiplied = start;
                for (std::size_t j = 0; j < count; ++j)
                    for (std::size_t i = 0; i < len; ++i) {
                        // scatter: vector 0 times every scalar; gather: vector j times scalar j;
                        // product: output c gains vector j times scalar (j, c).
                        scattered[kGuard + j * stride + i] ^= gf256::ct::mul(s[j], vectors[3 + i]);
                        gathered[kGuard + i] ^= gf256::ct::mul(s[j], vectors[3 + j * stride + i]);
                        for (std::size_t c = 0; c < outputs; ++c)
                            multiplied[kGuard + c * output_stride(len) + i] ^=
                                gf256::ct::mul(s[j * kScalarStride + c], vectors[3 + j * stride + i]);
                    }
                const std::string label = "len " + std::to_string(len) + " count " + std::to_string(count) +
                                          " outputs " + std::to_string(outputs) + " variant " + std::to_string(variant);
                ASSERT_EQ(r.scattered, scattered) << label;
                ASSERT_EQ(r.gathered, gathered) << label;
                ASSERT_EQ(r.multiplied, multiplied) << label;
            }
}

TEST(SignConstantTimeKernels, EverySetAgreesWithPortable) {
    const Kernels& portable = backends()[0].kernels;
    for (const Backend& b : backends()) {
        if (!b.runs_here()) {
            std::cout << "set " << b.name << " not compared: this processor lacks its instructions\n";
            continue;
        }
        std::mt19937 rng(12);
        std::size_t case_index = 0;
        for (std::size_t len : kLengths)
            for (std::size_t count : kCounts)
                for (std::size_t stride_extra : {0, 1, 16}) {
                    for (int variant = 0; variant < 6; ++variant) {
                        const std::size_t outputs = outputs_of(case_index++);
                        const std::size_t stride = len + stride_extra;
                        const auto s = scalars(rng, count * kScalarStride, variant);
                        const auto vectors = random_bytes(rng, 3 + stride * count + len);
                        const auto start = random_bytes(rng, output_bytes(count, len, stride));
                        const Result want = run(portable, s, count, outputs, vectors, start, len, stride);
                        const Result got = run(b.kernels, s, count, outputs, vectors, start, len, stride);
                        const std::string label = std::string(b.name) + " len " + std::to_string(len) + " count " +
                                                  std::to_string(count) + " outputs " + std::to_string(outputs) +
                                                  " stride " + std::to_string(stride) +
                                                  " variant " + std::to_string(variant);
                        ASSERT_EQ(got.scattered, want.scattered) << label;
                        ASSERT_EQ(got.gathered, want.gathered) << label;
                        ASSERT_EQ(got.multiplied, want.multiplied) << label;
                    }
                }
    }
}

// Random systems A x = r over GF(256) on every set, sizes 1 to 130 (rows of
// one and two 64-byte registers, pivots past the first register, rows past
// 128 bytes): a solution solves the system; a regular system whose rows
// start later the higher they are (every pivot zero until a row below is
// added to it) is solved all the same; a system made singular (a row the sum
// of two others times scalars) is reported so.
TEST(SignConstantTimeKernels, SolverOnEverySet) {
    enum Kind { random_system, zero_pivots, singular };
    for (const Backend& b : backends()) {
        if (!b.runs_here()) continue;
        std::mt19937 rng(23);
        for (int size = 1; size <= 130; ++size)
            for (Kind kind : {random_system, zero_pivots, singular}) {
                if (kind == singular && size < 3) continue;
                const std::size_t rw = padded(size + 1);
                std::vector<std::uint8_t> a(size * rw, 0);
                for (int r = 0; r < size; ++r)
                    for (int c = 0; c <= size; ++c) a[r * rw + c] = static_cast<std::uint8_t>(rng());
                if (kind == zero_pivots)  // row r zero before column size-1-r, non-zero there
                    for (int r = 0; r < size; ++r) {
                        for (int c = 0; c < size - 1 - r; ++c) a[r * rw + c] = 0;
                        a[r * rw + size - 1 - r] |= 1;
                    }
                if (kind == singular) {
                    const int u = static_cast<int>(rng() % 255) + 1, w = static_cast<int>(rng() % 255) + 1;
                    for (int c = 0; c < size; ++c)
                        a[(size - 1) * rw + c] = static_cast<std::uint8_t>(
                            gf256::ct::mul(static_cast<std::uint8_t>(u), a[c]) ^
                            gf256::ct::mul(static_cast<std::uint8_t>(w), a[rw + c]));
                }
                std::vector<std::uint8_t> rows = a, x(size);
                const std::uint64_t verdict = solve(b.kernels, rows.data(), size, rw, x.data());
                const std::string label = std::string(b.name) + " size " + std::to_string(size) + " kind " +
                                          std::to_string(kind);
                if (kind == singular) {
                    EXPECT_EQ(verdict, ~0ULL) << label;
                    continue;
                }
                if (kind == zero_pivots) {
                    ASSERT_EQ(verdict, 0U) << label;
                }
                if (verdict != 0) continue;  // a random system may be singular: nothing to check
                for (int r = 0; r < size; ++r) {
                    std::uint8_t sum = 0;
                    for (int c = 0; c < size; ++c) sum ^= gf256::ct::mul(a[r * rw + c], x[c]);
                    ASSERT_EQ(sum, a[r * rw + size]) << label << " row " << r;
                }
            }
    }
}

TEST(SignConstantTimeKernels, ChoiceAndOverride) {
    const std::string chosen = kernels_name();
    const Backend* fastest = nullptr;
    for (const Backend& b : backends())
        if (b.runs_here()) fastest = &b;
    ASSERT_NE(fastest, nullptr);
    EXPECT_EQ(chosen, fastest->name);
    EXPECT_TRUE(use("portable"));
    EXPECT_STREQ(kernels_name(), "portable");
    EXPECT_FALSE(use("no such set"));
    EXPECT_STREQ(kernels_name(), "portable");
    EXPECT_TRUE(use(chosen));
}

// The sets are the vector engine's backends by name: a set is here exactly
// when the engine's backend of its name is, and runs where that one runs
// (the engine's gfni512 needs more of AVX-512, so it may be absent alone).
// The former word "gfni" chooses gfni256.
TEST(SignConstantTimeKernels, TheEnginesNamesAndProbe) {
    const std::string chosen = kernels_name();
    const auto& engine_names = engine::backend_names();
    for (const Backend& b : backends()) {
        EXPECT_NE(std::find(engine_names.begin(), engine_names.end(), b.name), engine_names.end()) << b.name;
        if (std::string(b.name) != "gfni512") {
            EXPECT_EQ(b.runs_here(), engine::backend_present(b.name)) << b.name;
        }
    }
    EXPECT_EQ(backends().front().name, std::string("portable"));
    const bool gfni256 = use("gfni256");
    EXPECT_TRUE(use("portable"));
    EXPECT_EQ(use("gfni"), gfni256);
    EXPECT_STREQ(kernels_name(), gfni256 ? "gfni256" : "portable");
    EXPECT_TRUE(use(chosen));
}

}  // namespace
}  // namespace mqkit::sign::ct
