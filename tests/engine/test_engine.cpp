// Every backend against the table core, on every key form in both fields:
// seeded random keys and points over sizes chosen to hit the edges of the
// packed layouts (m = 1, m off the vector width, m above one register,
// v = 1, Rainbow layers of one polynomial). A backend this processor lacks is
// skipped with a message.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/registry.hpp"
#include "mq/monomial_index.hpp"
#include "tests/engine/reference.hpp"

namespace {

using namespace mqkit;
using engine::Field;
using mq::Form;
using mq::Shape;

std::vector<Shape> uov_sizes() {
    return {Shape::uov(1, 1),  Shape::uov(1, 5),  Shape::uov(3, 1),  Shape::uov(2, 7),  Shape::uov(5, 13),
            Shape::uov(9, 28), Shape::uov(7, 31), Shape::uov(4, 33), Shape::uov(1, 64), Shape::uov(10, 44),
            Shape::uov(3, 65), Shape::uov(2, 130)};
}

std::vector<Shape> rainbow_sizes() {
    return {Shape::rainbow(1, 1, 1), Shape::rainbow(2, 1, 5),   Shape::rainbow(3, 5, 1),  Shape::rainbow(1, 1, 9),
            Shape::rainbow(4, 7, 6), Shape::rainbow(6, 13, 20), Shape::rainbow(5, 33, 32), Shape::rainbow(1, 65, 65)};
}

bool is_structured(Form form) { return mq::structure_of(form) != mq::Structure::plain; }

// The plain forms over UOV sizes and a few more; the structured ones over the
// sizes of one scheme.
std::vector<Shape> sizes(Form form, bool rainbow) {
    if (rainbow) return rainbow_sizes();
    std::vector<Shape> s = uov_sizes();
    if (!is_structured(form)) {
        s.push_back(Shape::plain(1, 1));
        s.push_back(Shape::plain(2, 9));  // fewer variables than polynomials
        s.push_back(Shape::plain(3, 270));  // rows past 256 bytes (GF(16): past 16 words)
        s.push_back(Shape::plain(44, 3));   // 1034 monomials: portable's chunks of 1024 and a last block
    }
    return s;
}

std::string describe(std::string_view backend, Form form, Field field, const Shape& d, unsigned seed) {
    std::ostringstream o;
    o << "backend " << backend << ", form " << mq::form_word(form) << (d.is_rainbow() ? " rainbow" : "")
      << ", field " << engine::field_name(field) << ", n=" << d.n << " m=" << d.m << " v=" << d.v << " o1=" << d.o1
      << " o2=" << d.o2 << ", seed " << seed;
    return o.str();
}

template <class F>
void check_form(const engine::Backend& backend, Field field, Form form, bool rainbow) {
    for (const Shape& d : sizes(form, rainbow)) {
        // Large keys take most of the time to generate: one seed each.
        const unsigned seeds = d.m >= 64 ? 1 : 3;
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            const unsigned key_seed = seed * 7919u + static_cast<unsigned>(d.n * 31 + d.m);
            engine_test::TableKey key;
            engine_test::generate<F>(key, form, d, key_seed);
            // Structured keys evaluate as stored (correlation, Horner) and
            // expanded into plain blocks; a plain key has one representation.
            for (const engine::Representation representation :
                 {engine::Representation::structured, engine::Representation::plain}) {
                engine::Evaluator eval(engine_test::pack(field, key), backend, representation);
                // Random points, then every variable at the field's largest
                // value (the largest GF(31) sums) and the zero point.
                std::vector<std::vector<int>> points;
                for (int t = 0; t < 3; ++t) {
                    std::vector<int> s(static_cast<std::size_t>(d.n));
                    for (int& x : s) x = F::random();
                    points.push_back(s);
                }
                points.emplace_back(static_cast<std::size_t>(d.n), F::order - 1);
                points.emplace_back(static_cast<std::size_t>(d.n), 0);
                for (std::size_t t = 0; t < points.size(); ++t) {
                    const std::vector<int> expected = engine_test::table_values<F>(key, points[t]);
                    const std::vector<std::uint8_t> x(points[t].begin(), points[t].end());
                    const std::vector<std::uint8_t> y = eval(x);
                    const std::vector<int> got(y.begin(), y.end());
                    ASSERT_EQ(got, expected) << describe(backend.name(), form, field, d, key_seed) << ", "
                                             << engine::representation_word(representation) << ", point " << t;
                }
            }
        }
    }
}

class EveryBackend : public ::testing::TestWithParam<std::string_view> {
protected:
    const engine::Backend* backend_or_skip() {
        if (!engine::backend_present(GetParam())) return nullptr;
        return &engine::backend_named(GetParam());
    }
};

#define MQKIT_BACKEND_OR_SKIP(b)                                                                        \
    const engine::Backend* b = backend_or_skip();                                                    \
    if (b == nullptr) GTEST_SKIP() << "backend " << GetParam() << ": this processor or build lacks it"

TEST_P(EveryBackend, Gf256FormsAgreeWithTheTableCore) {
    MQKIT_BACKEND_OR_SKIP(b);
    for (Form form : {Form::standard, Form::alternative, Form::cyclic, Form::geometric})
        for (bool rainbow : {false, true})
            if (!rainbow || is_structured(form)) check_form<Gf256>(*b, Field::gf256, form, rainbow);
}

TEST_P(EveryBackend, Gf31FormsAgreeWithTheTableCore) {
    MQKIT_BACKEND_OR_SKIP(b);
    for (Form form : {Form::standard, Form::alternative, Form::cyclic})
        for (bool rainbow : {false, true})
            if (!rainbow || is_structured(form)) check_form<Gf31>(*b, Field::gf31, form, rainbow);
}

TEST_P(EveryBackend, Gf16FormsAgreeWithTheTableCore) {
    MQKIT_BACKEND_OR_SKIP(b);
    for (Form form : {Form::standard, Form::alternative, Form::cyclic, Form::geometric})
        for (bool rainbow : {false, true})
            if (!rainbow || is_structured(form)) check_form<Gf16>(*b, Field::gf16, form, rainbow);
}

template <class F>
void check_scheme_size(const engine::Backend& b, Field field, Form form, const Shape& d) {
    engine_test::TableKey key;
    const unsigned seed = 99u + static_cast<unsigned>(d.n);
    engine_test::generate<F>(key, form, d, seed);
    for (const engine::Representation representation :
         {engine::Representation::structured, engine::Representation::plain}) {
        engine::Evaluator eval(engine_test::pack(field, key), b, representation);
        for (int t = 0; t < 2; ++t) {
            std::vector<int> s(static_cast<std::size_t>(d.n));
            for (int& x : s) x = F::random();
            const std::vector<std::uint8_t> y = eval(std::vector<std::uint8_t>(s.begin(), s.end()));
            ASSERT_EQ(std::vector<int>(y.begin(), y.end()), engine_test::table_values<F>(key, s))
                << describe(b.name(), form, field, d, seed) << ", " << engine::representation_word(representation)
                << ", point " << t;
        }
    }
}

// Classic sizes too: the chunk patterns of the real strides, long sums; in
// GF(16) the standard UOV set's (96, 64) as well.
TEST_P(EveryBackend, SchemeSizesAgreeWithTheTableCore) {
    MQKIT_BACKEND_OR_SKIP(b);
    const Shape sizes[] = {Shape::uov(56, 28), Shape::uov(68, 44), Shape::rainbow(36, 32, 32)};
    for (Form form : {Form::standard, Form::alternative, Form::cyclic, Form::geometric}) {
        for (const Shape& d : sizes) {
            check_scheme_size<Gf256>(*b, Field::gf256, form, d);
            if (form != Form::geometric) check_scheme_size<Gf31>(*b, Field::gf31, form, d);
            check_scheme_size<Gf16>(*b, Field::gf16, form, d);
        }
        check_scheme_size<Gf16>(*b, Field::gf16, form, Shape::uov(96, 64));
    }
}

std::string backend_test_name(const ::testing::TestParamInfo<std::string_view>& info) {
    return std::string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Engine, EveryBackend, ::testing::ValuesIn(engine::backend_names()), backend_test_name);

TEST(Dispatch, NamesAndErrors) {
    EXPECT_TRUE(engine::backend_present("portable"));
    EXPECT_EQ(engine::backend_named("auto").name(), engine::best_backend().name());
    EXPECT_TRUE(engine::backend_present(engine::best_backend().name()));
    try {
        engine::backend_named("table ");
        FAIL() << "an unknown name was accepted";
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "engine: no backend named 'table '; the backends are auto, gfni512, gfni256, avx2, portable");
    }
    for (std::string_view name : engine::backend_names()) {
        if (engine::backend_present(name)) {
            EXPECT_EQ(engine::backend_named(name).name(), name);
        } else {
            EXPECT_THROW(engine::backend_named(name), engine::Error) << name;
        }
    }
    // The best one present is the first present in the list.
    for (std::string_view name : engine::backend_names()) {
        if (engine::backend_present(name)) {
            EXPECT_EQ(engine::best_backend().name(), name);
            break;
        }
    }
}

// The table both engines derive their names, lookups and best backend from:
// an entry counts only when built and run by the processor, the best one is
// the first that counts, and the names keep the table's order.
TEST(Dispatch, BackendTableRefusesAndChooses) {
    struct Case {
        const char* name;
        engine::Refusal refusal;
    };
    using Entry = engine::BackendEntry<int>;
    const Entry entries[] = {
        {"wide", 1, false, [](const engine::Cpu&) { return true; }},
        {"never", 2, true, [](const engine::Cpu&) { return false; }},
        {"plain", 3, true, [](const engine::Cpu&) { return true; }},
        {"last", 4, true, [](const engine::Cpu&) { return true; }},
    };
    const engine::BackendTable<int> table{entries};
    for (const Case& c : {Case{"wide", engine::Refusal::not_built}, Case{"never", engine::Refusal::not_on_this_processor},
                          Case{"plain", engine::Refusal::none}, Case{"last", engine::Refusal::none},
                          Case{"Plain", engine::Refusal::unknown}, Case{"", engine::Refusal::unknown}}) {
        EXPECT_EQ(table.refusal(c.name), c.refusal) << c.name;
        EXPECT_EQ(table.present(c.name), c.refusal == engine::Refusal::none) << c.name;
    }
    EXPECT_EQ(table.best().item, 3);
    EXPECT_EQ(table.names(), (std::vector<std::string_view>{"wide", "never", "plain", "last"}));

    const std::vector<std::string_view> names = table.names();
    EXPECT_EQ(engine::listed(names, " or "), "wide, never, plain or last");
    EXPECT_EQ(engine::listed(std::span(names).first(2), ", "), "wide, never");
    EXPECT_EQ(engine::listed(std::span(names).first(1), " or "), "wide");
    EXPECT_EQ(engine::listed({}, " or "), "");
}

// The probe and the build agree: without the x86 backends the probe reports
// nothing, and every x86 backend is refused as not built.
TEST(Dispatch, ProbeFollowsTheBuild) {
    if (!engine::kX86Backends) {
        const engine::Cpu& c = engine::cpu();
        EXPECT_FALSE(c.avx2 || c.avx512f || c.avx512bw || c.avx512vl || c.avx512vbmi || c.gfni || c.aes || c.vaes);
        for (std::string_view name : engine::backend_names()) {
            if (name == "portable") continue;
            EXPECT_FALSE(engine::backend_present(name)) << name;
        }
    }
    EXPECT_EQ(engine::backend_present("avx2"), engine::kX86Backends && engine::cpu().avx2);
}

// Sets (or, for null, removes) an environment variable, also under MinGW.
void set_variable(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

TEST(Dispatch, EnvironmentForcesABackend) {
    const char* saved = std::getenv("MQKIT_ENGINE");
    const std::string restore = saved ? saved : "";
    set_variable("MQKIT_ENGINE", "portable");
    EXPECT_EQ(engine::default_backend().name(), "portable");
    set_variable("MQKIT_ENGINE", "sse9");
    EXPECT_THROW(engine::default_backend(), engine::Error);
    set_variable("MQKIT_ENGINE", nullptr);
    EXPECT_EQ(engine::default_backend().name(), engine::best_backend().name());
    if (saved) set_variable("MQKIT_ENGINE", restore.c_str());
}

// Bytes of the packed forms at UOV (56, 28): n = 84, 3570 quadratic
// monomials; the region of the vinegar rows has 3164, the oil block 406.
TEST(KeyBytes, PackedForms) {
    const Shape d = Shape::uov(56, 28);
    EXPECT_EQ(engine::packed_key_bytes(Form::standard, d), (3570u + 84u) * 28u);
    EXPECT_EQ(engine::packed_key_bytes(Form::alternative, d), 3570u * 28u);
    EXPECT_EQ(engine::packed_key_bytes(Form::cyclic, d), 3164u + 406u * 28u);
    EXPECT_EQ(engine::packed_key_bytes(Form::geometric, d), 28u + 406u * 28u);
    // m = 65 is stored 72 bytes per monomial (chunk patterns that repeat).
    EXPECT_EQ(engine::packed_key_bytes(Form::alternative, Shape::plain(3, 65)), 6u * 72u);

    engine_test::TableKey key;
    engine_test::generate<Gf256>(key, Form::cyclic, d, 1);
    EXPECT_EQ(engine_test::pack(Field::gf256, key).key_bytes(), engine::packed_key_bytes(Form::cyclic, d));
}

// Where a packed key starts decides up to a quarter of gfni512's and
// gfni256's time: always 32 bytes past a cache line, whatever the heap did before.
TEST(KeyBytes, StartThirtyTwoBytesPastALine) {
    engine_test::TableKey key;
    engine_test::generate<Gf256>(key, Form::alternative, Shape::uov(6, 4), 1);
    std::vector<engine::PackedKey> keys;
    for (int i = 0; i < 8; ++i) {
        std::vector<char> shift(static_cast<std::size_t>(16 * i + 1));  // moves the heap's next block
        keys.push_back(engine_test::pack(Field::gf256, key));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(keys.back().layout().bytes.data()) % 64, 32u) << i;
    }
    engine::KeyBytes big(3 << 20);  // beyond the heap, in its own mapping
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.data()) % 64, 32u);
}

TEST(Packing, RefusesWhatAFormCannotHave) {
    engine_test::TableKey key;
    engine_test::generate<Gf31>(key, Form::alternative, Shape::uov(3, 2), 1);
    const mq::KeyArrays& a = key.key.arrays();
    EXPECT_THROW(engine::pack(Field::gf31, Form::cyclic, a, Shape::uov(0, 5)), engine::Error);
    EXPECT_THROW(engine::pack(Field::gf256, Form::alternative, a, Shape::plain(5, 0)), engine::Error);
    EXPECT_THROW(engine::pack(Field::gf31, Form::geometric, a, Shape::uov(3, 2)), engine::Error);
    EXPECT_THROW(engine::pack(Field::gf256, Form::standard, a, Shape::uov(3, 2)), engine::Error);  // no rows
    EXPECT_THROW(engine::packed_key_bytes(Form::cyclic, Shape::rainbow(2, 0, 3)), engine::Error);
    EXPECT_THROW(engine::Evaluator(engine::PackedKey{}, engine::best_backend()), engine::Error);
    engine::Evaluator eval(engine::pack(Field::gf31, Form::alternative, a, Shape::uov(3, 2)), engine::best_backend());
    EXPECT_THROW(eval(std::vector<std::uint8_t>(4)), engine::Error);
}

// A standard key packed from its coefficient vectors is the same packed key,
// byte for byte, as the one packed from the table core's rows (linear terms
// zero), in every field, on seeded random keys of the edge sizes and more.
TEST(Packing, CoefficientVectorsPackAsTheRows) {
    std::vector<Shape> shapes = uov_sizes();
    for (const Shape& p : {Shape::plain(1, 1), Shape::plain(2, 3), Shape::plain(6, 17), Shape::plain(40, 64)})
        shapes.push_back(p);
    for (const Field field : {Field::gf256, Field::gf16, Field::gf31}) {
        const int order = field == Field::gf256 ? 256 : field == Field::gf16 ? 16 : 31;
        for (const Shape& p : shapes)
            for (unsigned seed = 1; seed <= 4; ++seed) {
                std::srand(seed);
                const std::size_t bytes =
                    field == Field::gf16 ? static_cast<std::size_t>(p.m + 1) / 2 : static_cast<std::size_t>(p.m);
                std::vector<std::vector<std::uint8_t>> vectors(static_cast<std::size_t>(p.n * (p.n + 1) / 2),
                                                               std::vector<std::uint8_t>(bytes));
                mq::Key key;
                int* const* rows = key.rows(p);
                for (int i = 0; i < p.n; ++i)
                    for (int j = i; j < p.n; ++j) {
                        const long long at = monomial_index(i, j, p.n);
                        std::vector<std::uint8_t>& vector = vectors[static_cast<std::size_t>(at)];
                        for (int k = 0; k < p.m; ++k) {
                            const int x = std::rand() % order;
                            rows[k][at] = x;
                            if (field == Field::gf16) vector[k / 2] |= static_cast<std::uint8_t>(x << (4 * (k % 2)));
                            else vector[k] = static_cast<std::uint8_t>(x);
                        }
                        // A nibble past m that the packer must not keep.
                        if (field == Field::gf16 && p.m % 2 != 0) vector[bytes - 1] |= 0xA0;
                    }
                const engine::PackedKey from_rows = engine::pack(field, Form::standard, key.arrays(), p);
                // Runs of one vector, and the whole rest of the row gathered.
                const engine::PackedKey from_vectors = engine::pack_vectors(field, p, [&](int i, int j) {
                    return engine::VectorRun{vectors[static_cast<std::size_t>(monomial_index(i, j, p.n))].data(), 1};
                });
                std::vector<std::uint8_t> row;
                const engine::PackedKey from_rows_of_vectors = engine::pack_vectors(field, p, [&](int i, int j) {
                    row.clear();
                    for (int t = j; t < p.n; ++t) {
                        const std::vector<std::uint8_t>& x = vectors[static_cast<std::size_t>(monomial_index(i, t, p.n))];
                        row.insert(row.end(), x.begin(), x.end());
                    }
                    return engine::VectorRun{row.data(), p.n - j};
                });
                EXPECT_EQ(from_vectors.key_bytes(), from_rows.key_bytes());
                EXPECT_TRUE(from_vectors.layout().bytes == from_rows.layout().bytes)
                    << engine::field_name(field) << " n=" << p.n << " m=" << p.m << " seed " << seed;
                EXPECT_TRUE(from_rows_of_vectors.layout().bytes == from_rows.layout().bytes)
                    << engine::field_name(field) << " n=" << p.n << " m=" << p.m << " seed " << seed;
            }
    }
    // A run of none, or past the end of its row, is refused.
    static const std::uint8_t zeros[64] = {};
    for (const int count : {0, 4})
        EXPECT_THROW(engine::pack_vectors(Field::gf256, Shape::plain(3, 2),
                                          [&](int, int) { return engine::VectorRun{zeros, count}; }),
                     engine::Error)
            << count;
}

// Every form of the table has a packed layout; a value that is no form is an
// Error, not the row layout.
TEST(Packing, EveryFormHasALayoutAndNoOtherValueDoes) {
    for (const mq::FormRow& row : mq::forms()) {
        EXPECT_NO_THROW(engine::detail::kind_of(row.form, Shape::uov(4, 3))) << row.word;
        EXPECT_NO_THROW(engine::detail::kind_of(row.form, Shape::rainbow(2, 3, 4))) << row.word;
    }
    for (const int value : {0, 7, 99}) {
        try {
            engine::detail::kind_of(static_cast<Form>(value), Shape::uov(4, 3));
            ADD_FAILURE() << "form " << value << " was given a layout";
        } catch (const engine::Error& e) {
            EXPECT_EQ(std::string(e.what()), "engine: form " + std::to_string(value) + " has no packed layout");
        }
        EXPECT_THROW(engine::packed_key_bytes(static_cast<Form>(value), Shape::uov(4, 3)), engine::Error);
    }
}

// The representation an evaluator reports: a plain key has no other; a
// structured key is expanded while its plain blocks fit its structure's
// automatic limit and kept as stored beyond it.
TEST(Representation, ChosenAsDocumented) {
    using engine::Representation;
    struct Case {
        Form form;
        Shape shape;
        Representation wanted, chosen;
    };
    const Case cases[] = {
        {Form::alternative, Shape::uov(5, 3), Representation::automatic, Representation::plain},
        {Form::alternative, Shape::uov(5, 3), Representation::structured, Representation::plain},
        {Form::alternative, Shape::uov(5, 3), Representation::compact, Representation::plain},
        {Form::cyclic, Shape::uov(5, 3), Representation::compact, Representation::structured},
        {Form::cyclic, Shape::uov(5, 3), Representation::structured, Representation::structured},
        {Form::cyclic, Shape::uov(5, 3), Representation::automatic, Representation::plain},
        {Form::geometric, Shape::rainbow(3, 2, 2), Representation::automatic, Representation::plain},
        // UOV (200, 40): 28,920 monomials by 40 polynomials, above the
        // cyclic limit (1 MiB), below the LRS one (8 MiB).
        {Form::cyclic, Shape::uov(200, 40), Representation::automatic, Representation::structured},
        {Form::geometric, Shape::uov(200, 40), Representation::automatic, Representation::plain},
    };
    for (const Case& c : cases) {
        engine_test::TableKey key;
        engine_test::generate<Gf256>(key, c.form, c.shape, 5);
        const engine::PackedKey packed = engine_test::pack(Field::gf256, key);
        engine::Evaluator eval(packed, engine::best_backend(), c.wanted);
        EXPECT_EQ(eval.representation(), c.chosen)
            << mq::form_word(c.form) << " n=" << c.shape.n << " " << engine::representation_word(c.wanted);
        if (c.chosen == Representation::structured || c.form == Form::alternative)
            EXPECT_EQ(eval.evaluated_bytes(), packed.key_bytes());
        else
            EXPECT_GT(eval.evaluated_bytes(), packed.key_bytes());
    }
}

}  // namespace
