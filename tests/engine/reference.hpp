#pragma once
// The table core as the engine's tests see it: keys from mq's generators and
// their values from mq's verifiers. Every call into mq/ is in this file.

#include <cstdlib>
#include <vector>

#include "engine/engine.hpp"
#include "field/fields.hpp"
#include "mq/key_forms.hpp"

namespace mqkit::engine_test {

// A key of one form in the table core's arrays.
struct TableKey {
    mq::Form form = mq::Form::standard;
    mq::Shape shape;
    mq::Key key;
};

// A random key of `form` drawn with std::rand seeded by `seed`, by the key-form
// table's generator.
template <class F>
void generate(TableKey& key, mq::Form form, const mq::Shape& p, unsigned seed) {
    std::srand(seed);
    key.form = form;
    key.shape = p;
    const mq::KeyForm& table = mq::key_form<F>(form);
    table.generate(key.key.allocate(table.layout, p), p);
}

// The key's values at s by the table core: the row form's verifier, or the
// plain column-sum verifier over the full matrices of any matrix form.
template <class F>
std::vector<int> table_values(const TableKey& key, const std::vector<int>& s) {
    const mq::Shape& p = key.shape;
    std::vector<int> hash(static_cast<std::size_t>(p.m), -1);
    if (key.form == mq::Form::standard) {
        std::vector<int> work(static_cast<std::size_t>(p.D) + 1);
        mq::verify_mpk<F>(key.key.arrays().MPK, p, s.data(), hash.data(), work.data());
    } else {
        std::vector<int> work(static_cast<std::size_t>(p.n) + 1);
        mq::verify_mp<F>(key.key.arrays().MP, p, s.data(), hash.data(), work.data());
    }
    return hash;
}

// The same key packed for the engine.
inline engine::PackedKey pack(engine::Field field, const TableKey& key) {
    return engine::pack(field, key.form, key.key.arrays(), key.shape);
}

}  // namespace mqkit::engine_test
