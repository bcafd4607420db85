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
    engine::Form form = engine::Form::row;
    mq::Shape shape;
    mq::MatrixArrays mp_storage;
    mq::RowArrays mpk_storage;
    int*** MP = nullptr;
    int** MPK = nullptr;
    std::vector<int> gamma;
};

inline mq::Shape shape_of(const engine::Dims& d) {
    if (d.rainbow_layers()) return mq::Shape::rainbow(d.v, d.o1, d.o2);
    return mq::Shape::uov(d.n - d.m, d.m);
}

// A random key of `form` drawn with std::rand seeded by `seed`.
template <class F>
void generate(TableKey& key, engine::Form form, const engine::Dims& d, unsigned seed) {
    using engine::Form;
    std::srand(seed);
    key.form = form;
    key.shape = shape_of(d);
    const mq::Shape& p = key.shape;
    key.gamma.assign(static_cast<std::size_t>(p.m), 0);
    if (form == Form::row) {
        key.MPK = key.mpk_storage.allocate(p.m, p.D);
        mq::generate_mpk<F>(key.MPK, p);
        return;
    }
    key.MP = key.mp_storage.allocate(p.m, p.n);
    switch (form) {
        case Form::row: break;
        case Form::matrix: mq::generate_mp<F>(key.MP, p); break;
        case Form::cyclic: mq::generate_mpcyclic<F>(key.MP, p); break;
        case Form::rainbow_cyclic: mq::generate_mprbcyclic<F>(key.MP, p); break;
        case Form::lrs:
            mq::generate_gamma<F>(key.gamma.data(), p);
            mq::generate_mplrs<F>(key.MP, p, key.gamma.data());
            break;
        case Form::rainbow_lrs:
            mq::generate_gamma<F>(key.gamma.data(), p);
            mq::generate_mprblrs<F>(key.MP, p, key.gamma.data());
            break;
    }
}

// The key's values at s by the table core: the row form's verifier, or the
// plain column-sum verifier over the full matrices of any matrix form.
template <class F>
std::vector<int> table_values(const TableKey& key, const std::vector<int>& s) {
    const mq::Shape& p = key.shape;
    std::vector<int> hash(static_cast<std::size_t>(p.m), -1);
    if (key.form == engine::Form::row) {
        std::vector<int> work(static_cast<std::size_t>(p.D) + 1);
        mq::verify_mpk<F>(key.MPK, p, s.data(), hash.data(), work.data());
    } else {
        std::vector<int> work(static_cast<std::size_t>(p.n) + 1);
        mq::verify_mp<F>(key.MP, p, s.data(), hash.data(), work.data());
    }
    return hash;
}

// The same key packed for the engine.
inline engine::PackedKey pack(engine::Field field, const TableKey& key, const engine::Dims& d) {
    using engine::Form;
    switch (key.form) {
        case Form::row: return engine::pack_row(field, key.MPK, d.n, d.m);
        case Form::matrix: return engine::pack_matrix(field, key.MP, d.n, d.m);
        case Form::cyclic:
        case Form::rainbow_cyclic: return engine::pack_cyclic(field, key.MP, d);
        case Form::lrs:
        case Form::rainbow_lrs: return engine::pack_lrs(key.MP, key.gamma.data(), d);
    }
    return {};
}

}  // namespace mqkit::engine_test
