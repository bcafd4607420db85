// Seeded keys in every backend against the table core: the arrays hold the
// key expanded by mq's stream order (mq/seeded_key_generator.hpp), the engine expands
// the same seed itself into its layout. Every representation (the seed
// expanded at each evaluation, once, or into plain blocks) must give the
// matrix verifier's values, for both expanders and every field, on the
// smallest keys, odd and random sizes and the scheme sizes, in every field.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pack_seeded.hpp"
#include "field/fields.hpp"
#include "mq/seeded_key_generator.hpp"

namespace {

using namespace mqkit;
using engine::Field;
using engine::Representation;
using mq::Expander;
using mq::Form;
using mq::Shape;

struct SeededKey {
    Shape shape;
    mq::Key key;
    mq::Seed seed{};
};

template <class F>
void generate(SeededKey& k, Form form, Expander expander, const Shape& p, unsigned seed) {
    std::srand(seed);
    k.shape = p;
    k.seed = mq::draw_seed();
    mq::generate_seeded_form<F>(k.key.matrices(p), p, form, expander, k.seed);
}

template <class F>
std::vector<int> table_values(const SeededKey& k, const std::vector<int>& s) {
    std::vector<int> hash(static_cast<std::size_t>(k.shape.m), -1), work(static_cast<std::size_t>(k.shape.n) + 1);
    mq::verify_mp<F>(k.key.arrays().MP, k.shape, s.data(), hash.data(), work.data());
    return hash;
}

std::vector<Shape> shapes(bool rainbow, bool scheme_sizes) {
    if (scheme_sizes) return rainbow ? std::vector<Shape>{Shape::rainbow(36, 32, 32)}
                                     : std::vector<Shape>{Shape::uov(56, 28), Shape::uov(68, 44)};
    std::vector<Shape> s = rainbow ? std::vector<Shape>{Shape::rainbow(1, 1, 1), Shape::rainbow(2, 1, 5),
                                                        Shape::rainbow(3, 5, 1), Shape::rainbow(4, 7, 6),
                                                        Shape::rainbow(5, 33, 32), Shape::rainbow(1, 65, 65)}
                                   : std::vector<Shape>{Shape::uov(1, 1), Shape::uov(3, 1), Shape::uov(2, 7),
                                                        Shape::uov(9, 28), Shape::uov(7, 31), Shape::uov(4, 33),
                                                        Shape::uov(1, 64), Shape::uov(3, 65), Shape::uov(2, 130)};
    // And sizes drawn at random (a fixed generator: a failure names them).
    std::mt19937 draw(rainbow ? 31u : 256u);
    const auto size = [&](int most) { return std::uniform_int_distribution<int>(1, most)(draw); };
    for (int i = 0; i < 3; ++i)
        s.push_back(rainbow ? Shape::rainbow(size(20), size(40), size(40)) : Shape::uov(size(40), size(80)));
    return s;
}

std::string describe(std::string_view backend, Form form, Expander e, Field field, const Shape& d, Representation r) {
    std::ostringstream o;
    o << "backend " << backend << ", form " << mq::form_word(form) << "-" << mq::expander_word(e)
      << (d.is_rainbow() ? " rainbow" : "") << ", field " << engine::field_name(field) << ", n=" << d.n
      << " m=" << d.m << " v=" << d.v << " o1=" << d.o1 << " o2=" << d.o2 << ", " << engine::representation_word(r);
    return o.str();
}

template <class F>
void check(const engine::Backend& backend, Field field, bool scheme_sizes) {
    for (Form form : {Form::seeded, Form::cyclic_seeded})
        for (Expander e : {Expander::aes128ctr, Expander::shake256})
            for (bool rainbow : {false, true})
                for (const Shape& d : shapes(rainbow, scheme_sizes)) {
                    SeededKey key;
                    generate<F>(key, form, e, d, static_cast<unsigned>(d.n * 131 + d.m));
                    const engine::PackedKey packed =
                        engine::pack_seeded(field, form, e, key.seed, key.key.arrays(), d);
                    std::vector<std::vector<int>> points;
                    for (int t = 0; t < 2; ++t) {
                        std::vector<int> s(static_cast<std::size_t>(d.n));
                        for (int& x : s) x = F::random();
                        points.push_back(s);
                    }
                    points.emplace_back(static_cast<std::size_t>(d.n), F::order - 1);
                    for (Representation r : {Representation::compact, Representation::structured,
                                             Representation::plain, Representation::automatic}) {
                        engine::Evaluator eval(packed, backend, r);
                        // Twice: a compact evaluator expands again for the
                        // second point, over what the first left.
                        for (const std::vector<int>& s : points) {
                            const std::vector<std::uint8_t> y = eval(std::vector<std::uint8_t>(s.begin(), s.end()));
                            ASSERT_EQ(std::vector<int>(y.begin(), y.end()), table_values<F>(key, s))
                                << describe(backend.name(), form, e, field, d, r);
                        }
                    }
                }
}

class SeededBackend : public ::testing::TestWithParam<std::string_view> {};

#define MQKIT_SEEDED_BACKEND_OR_SKIP(b)                                                                   \
    if (!engine::backend_present(GetParam()))                                                           \
        GTEST_SKIP() << "backend " << GetParam() << ": this processor or build lacks it";              \
    const engine::Backend& b = engine::backend_named(GetParam())

TEST_P(SeededBackend, SmallKeysAgreeWithTheTableCore) {
    MQKIT_SEEDED_BACKEND_OR_SKIP(b);
    check<Gf256>(b, Field::gf256, false);
    check<Gf31>(b, Field::gf31, false);
    check<Gf16>(b, Field::gf16, false);
}

TEST_P(SeededBackend, SchemeSizesAgreeWithTheTableCore) {
    MQKIT_SEEDED_BACKEND_OR_SKIP(b);
    check<Gf256>(b, Field::gf256, true);
    check<Gf31>(b, Field::gf31, true);
    check<Gf16>(b, Field::gf16, true);
}

INSTANTIATE_TEST_SUITE_P(Engine, SeededBackend, ::testing::ValuesIn(engine::backend_names()),
                         [](const ::testing::TestParamInfo<std::string_view>& info) { return std::string(info.param); });

// The seeded form stores the seed and the oil block: at UOV (68, 44) 990
// monomials by 44 polynomials, the size of the optimised seed-expanded keys;
// the cyclic-seeded form stores the same (its run comes from the seed).
TEST(SeededBytes, SeedAndStoredPart) {
    struct Case {
        Form form;
        Shape shape;
        std::size_t bytes;
    };
    const Case cases[] = {
        {Form::seeded, Shape::uov(68, 44), 16 + 990 * 44},
        {Form::cyclic_seeded, Shape::uov(68, 44), 16 + 990 * 44},
        {Form::seeded, Shape::uov(56, 28), 16 + 406 * 28},
        // Rainbow (36, 32, 32): the first layer stores rows below v1 from
        // column v2 on (36 x 32) and the triangle of rows v1.. (2080); the
        // second its oil triangle (528); strides 32.
        {Form::seeded, Shape::rainbow(36, 32, 32), 16 + (36 * 32 + 2080) * 32 + 528 * 32},
        {Form::cyclic_seeded, Shape::rainbow(36, 32, 32), 16 + (36 * 32 + 2080) * 32 + 528 * 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::packed_key_bytes(c.form, c.shape), c.bytes) << mq::form_word(c.form) << " n=" << c.shape.n;
        SeededKey key;
        generate<Gf256>(key, c.form, Expander::aes128ctr, c.shape, 3);
        const engine::PackedKey packed =
            engine::pack_seeded(Field::gf256, c.form, Expander::aes128ctr, key.seed, key.key.arrays(), c.shape);
        EXPECT_EQ(packed.key_bytes(), c.bytes);
        EXPECT_TRUE(packed.seeded());
        EXPECT_EQ(engine::Evaluator(packed, engine::best_backend(), Representation::compact).representation(),
                  Representation::compact);
    }
}

// A seeded key is packed with its seed, and only a seeded form has one.
TEST(SeededPacking, FormsAndSeeds) {
    SeededKey key;
    generate<Gf31>(key, Form::seeded, Expander::shake256, Shape::uov(3, 2), 1);
    const mq::KeyArrays& a = key.key.arrays();
    EXPECT_THROW(engine::pack(Field::gf31, Form::seeded, a, Shape::uov(3, 2)), engine::Error);
    EXPECT_THROW(engine::pack_seeded(Field::gf31, Form::cyclic, Expander::shake256, key.seed, a, Shape::uov(3, 2)),
                 engine::Error);
    EXPECT_THROW(engine::pack_seeded(Field::gf31, Form::seeded, Expander::shake256, key.seed, a, Shape::uov(0, 2)),
                 engine::Error);
    // Another seed gives another key: the values follow the seed.
    mq::Seed other = key.seed;
    other[15] ^= 1;
    engine::Evaluator right(engine::pack_seeded(Field::gf31, Form::seeded, Expander::shake256, key.seed, a,
                                                Shape::uov(3, 2)),
                            engine::best_backend(), Representation::compact);
    engine::Evaluator wrong(engine::pack_seeded(Field::gf31, Form::seeded, Expander::shake256, other, a,
                                                Shape::uov(3, 2)),
                            engine::best_backend(), Representation::compact);
    const std::vector<std::uint8_t> x{1, 2, 3, 4, 5};
    EXPECT_NE(right(x), wrong(x));
}

}  // namespace
