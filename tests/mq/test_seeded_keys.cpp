// The benchmarks' seeded keys in the table core's matrices: the regions are
// the seed's stream in mq/seed_regions.hpp's order, the cyclic-seeded key keeps the
// cyclic structure (each region the previous one rotated), and the seed and
// the expander decide the regions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "field/fields.hpp"
#include "mq/seeded_key_generator.hpp"

namespace {

using namespace mqkit;
using mq::Expander;
using mq::Form;
using mq::Shape;

// The entries of polynomial k's region of `layer`, in run order.
std::vector<int> region_run(int*** MP, int k, const mq::SeededLayer& layer) {
    std::vector<int> run;
    for (int r = 0; r < layer.rows; ++r)
        for (int c = r; c < layer.end; ++c) run.push_back(MP[k][r][c]);
    return run;
}

template <class F>
void check(const Shape& p, Expander e) {
    const std::vector<mq::SeededLayer> layers = mq::benchmark_layers(p);
    std::srand(9);
    const mq::Seed seed = mq::draw_seed();

    // Seeded: every region coefficient is the stream's, in its order.
    mq::Key seeded;
    mq::generate_seeded_form<F>(seeded.matrices(p), p, Form::seeded, e, seed);
    std::vector<int> stream;
    {
        std::vector<std::uint8_t> values;
        mq::ElementStream elements(e, seed, F::order);
        for (const mq::SeededLayer& layer : layers) {
            const std::size_t count = static_cast<std::size_t>(layer.count) * static_cast<std::size_t>(
                                          mq::region_run_length(layer.rows, layer.end));
            values.resize(count);
            elements.read(values.data(), count);
            stream.insert(stream.end(), values.begin(), values.end());
        }
    }
    std::size_t at = 0;
    for (const mq::SeededLayer& layer : layers)
        for (int r = 0; r < layer.rows; ++r)
            for (int c = r; c < layer.end; ++c)
                for (int d = 0; d < layer.count; ++d, ++at)
                    ASSERT_EQ(seeded.arrays().MP[layer.first + d][r][c], stream[at])
                        << "n=" << p.n << " " << mq::expander_word(e) << " k=" << layer.first + d << " r=" << r
                        << " c=" << c;

    // Cyclic-seeded: the layer's first run from the stream, the others its
    // rotations.
    mq::Key cyclic;
    int*** MP = cyclic.matrices(p);
    mq::generate_seeded_form<F>(MP, p, Form::cyclic_seeded, e, seed);
    mq::ElementStream elements(e, seed, F::order);
    for (const mq::SeededLayer& layer : layers) {
        std::vector<int> run = region_run(MP, layer.first, layer);
        std::vector<std::uint8_t> expected(run.size());
        elements.read(expected.data(), expected.size());
        EXPECT_EQ(run, std::vector<int>(expected.begin(), expected.end())) << "n=" << p.n;
        for (int k = layer.first + 1; k < layer.first + layer.count; ++k) {
            std::vector<int> rotated(run.size());
            for (std::size_t i = 0; i < run.size(); ++i) rotated[(i + 1) % run.size()] = run[i];
            run = region_run(MP, k, layer);
            EXPECT_EQ(run, rotated) << "n=" << p.n << " k=" << k;
        }
    }
}

TEST(SeededKeys, RegionsFromTheStreamInItsOrder) {
    for (Expander e : {Expander::aes128ctr, Expander::shake256})
        for (const Shape& p : {Shape::uov(1, 1), Shape::uov(5, 3), Shape::rainbow(1, 1, 1), Shape::rainbow(4, 3, 5)}) {
            check<Gf256>(p, e);
            check<Gf31>(p, e);
        }
}

// The benchmarks' regions: the cyclic form's (UOV rows below v; Rainbow the
// first layer below column v2, the second layer's rows below v2).
TEST(SeededKeys, BenchmarkLayers) {
    const auto uov = mq::benchmark_layers(Shape::uov(68, 44));
    ASSERT_EQ(uov.size(), 1u);
    EXPECT_EQ((std::vector<int>{uov[0].first, uov[0].count, uov[0].rows, uov[0].end}),
              (std::vector<int>{0, 44, 68, 112}));
    const auto rainbow = mq::benchmark_layers(Shape::rainbow(36, 32, 32));
    ASSERT_EQ(rainbow.size(), 2u);
    EXPECT_EQ((std::vector<int>{rainbow[0].first, rainbow[0].count, rainbow[0].rows, rainbow[0].end}),
              (std::vector<int>{0, 32, 36, 68}));
    EXPECT_EQ((std::vector<int>{rainbow[1].first, rainbow[1].count, rainbow[1].rows, rainbow[1].end}),
              (std::vector<int>{32, 32, 68, 100}));
}

}  // namespace
