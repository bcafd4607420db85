// A form added as a new form is added: built with MQKIT_TEST_FORMS, the
// cyclic form's copy "cyclic-copy" is a row of mq::kForms, a row of
// key_forms<F>() and a row of the engine's packers, and nothing else; it must
// then be a form like the others: by its word, in the table core and on the
// engine, with the cyclic form's values and sizes. The form "unpacked" has a
// row of mq::kForms alone: asking for its verifier or its packed layout is an
// error, not a read past a table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/registry.hpp"
#include "field/fields.hpp"
#include "mq/key_forms.hpp"

namespace {

using namespace mqkit;
using mq::Form;
using mq::Shape;

// The values of a key of `form` drawn from `seed` at random points, by the
// table core's verifier and by the portable backend.
template <class F>
void values(Form form, const Shape& p, unsigned seed, std::vector<int>& table, std::vector<int>& engine_values) {
    const mq::KeyForm& row = mq::key_form<F>(form);
    std::srand(seed);
    mq::Key key;
    row.generate(key.allocate(row.layout, p), p);
    const engine::Field field = F::order == 256 ? engine::Field::gf256 : engine::Field::gf31;
    const engine::PackedKey packed = engine::pack(field, form, key.arrays(), p);
    engine::Evaluator evaluate(packed, engine::backend_named("portable"));
    mq::Workspace work(row, p);
    std::vector<int> hash(static_cast<std::size_t>(p.m));
    std::vector<std::uint8_t> y(static_cast<std::size_t>(p.m));
    table.clear();
    engine_values.clear();
    for (int t = 0; t < 4; ++t) {
        std::vector<int> s(static_cast<std::size_t>(p.n));
        for (int& x : s) x = F::random();
        row.verify(key.arrays(), p, s.data(), hash.data(), work.data());
        table.insert(table.end(), hash.begin(), hash.end());
        const std::vector<std::uint8_t> point(s.begin(), s.end());
        evaluate(point.data(), y.data());
        engine_values.insert(engine_values.end(), y.begin(), y.end());
    }
}

template <class F>
void check_copy_is_cyclic() {
    for (const Shape& p : {Shape::uov(1, 1), Shape::uov(5, 13), Shape::uov(9, 28), Shape::rainbow(1, 1, 1),
                           Shape::rainbow(4, 7, 6)}) {
        std::vector<int> copy_table, copy_engine, cyclic_table, cyclic_engine;
        values<F>(Form::cyclic_copy, p, 17, copy_table, copy_engine);
        values<F>(Form::cyclic, p, 17, cyclic_table, cyclic_engine);
        EXPECT_EQ(copy_table, cyclic_table) << F::order << " n=" << p.n << " m=" << p.m;
        EXPECT_EQ(copy_engine, cyclic_table) << F::order << " n=" << p.n << " m=" << p.m;
        EXPECT_EQ(engine::packed_key_bytes(Form::cyclic_copy, p), engine::packed_key_bytes(Form::cyclic, p));
        EXPECT_EQ(mq::form_row(Form::cyclic_copy)->stored_bytes_of(p), mq::form_row(Form::cyclic)->stored_bytes_of(p));
    }
}

TEST(AddedForm, IsACopyOfTheCyclicFormEverywhere) {
    EXPECT_EQ(mq::form_named("cyclic-copy"), Form::cyclic_copy);
    EXPECT_STREQ(mq::form_word(Form::cyclic_copy), "cyclic-copy");
    EXPECT_EQ(mq::key_form<Gf256>(Form::cyclic_copy).form, Form::cyclic_copy);
    EXPECT_STREQ(mq::key_form<Gf256>(Form::cyclic_copy).name, "cyclic copy");
    check_copy_is_cyclic<Gf256>();
    check_copy_is_cyclic<Gf31>();
}

// The dialogue's menu is a column: a new row with menu 0 leaves it 1 to 4.
TEST(AddedForm, LeavesTheDialogueMenuAsItIs) {
    std::vector<int> menu;
    for (const mq::KeyForm& form : mq::key_forms<Gf256>())
        if (form.menu != 0) menu.push_back(form.menu);
    EXPECT_EQ(menu, (std::vector<int>{1, 2, 3, 4}));
}

TEST(AddedForm, AFormWithoutVerifierOrPackerIsAnError) {
    const Shape p = Shape::uov(4, 3);
    EXPECT_NE(mq::form_row(Form::unpacked), nullptr);
    EXPECT_THROW(mq::key_form<Gf256>(Form::unpacked), std::invalid_argument);
    try {
        engine::detail::kind_of(Form::unpacked, p);
        ADD_FAILURE() << "a form without a packer was given a layout";
    } catch (const engine::Error& e) {
        EXPECT_EQ(std::string(e.what()), "engine: the unpacked form has no packed layout");
    }
    EXPECT_THROW(engine::packed_key_bytes(Form::unpacked, p), engine::Error);
}

}  // namespace
