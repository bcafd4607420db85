#pragma once
// The grid of a measuring run: every combination of the options, in a fixed
// order, cut into groups (the forms of one field, scheme, sizes and engine
// stay together so that each shard can compute their speed-ups), and the
// groups dealt round-robin to the shards: shard i of N takes the groups whose
// number is i-1 modulo N. The same options give the same grid on every
// machine, so shards are disjoint and together make the whole grid. A grid
// of more than a million configurations is counted from the lists and
// refused (a UsageError naming the size options) before it is built.

#include <cstdint>
#include <string>
#include <vector>

#include "mq/key_forms.hpp"
#include "mq/shape.hpp"
#include "mqbench/engines.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/values.hpp"
#include "sign/scheme.hpp"

namespace mqkit::mqbench {

struct VerifyOptions {
    std::vector<Field> fields{Field::gf256};
    std::vector<Scheme> schemes{Scheme::uov};
    std::vector<mq::Form> forms = default_verify_forms();
    Sizes sizes;
    std::vector<VerifyEngine> engines{VerifyEngine{}};
    std::vector<mq::Expander> expanders{mq::Expander::aes128ctr};  // of the seeded forms, each its own configuration
    // verify --variant: each variant's set, in its own field, with the forms
    // above and the standard's key beside them, after the grid of the sizes.
    std::vector<const uov::Variant*> variants;
};

struct VerifyConfig {
    Field field = Field::gf256;
    mq::Shape shape;
    mq::Form form{};  // of options.forms
    VerifyEngine engine;
    long long group = 0;  // index of its group in the whole grid
    long long index = 0;  // index of the configuration in the whole grid
    mq::Expander expander = mq::Expander::aes128ctr;  // of a seeded form
    const uov::Variant* variant = nullptr;  // the standard's key of that variant instead of a form
};

struct VerifyGrid {
    std::vector<VerifyConfig> configs;  // this shard's
    long long total = 0;                // configurations of the whole grid
    std::vector<std::string> skipped;   // one line per configuration skipped (this shard's)
};

// Sizes beyond the int range of a shape (n, or the row length) are a
// UsageError naming the options. The variants' sets come last, a group per
// set and engine: the forms, then the standard's keys, which verify on the
// engine's best backend only (skipped with a line for another engine).
VerifyGrid verify_grid(const VerifyOptions& options, const Shard& shard);

struct QuadConfig {
    int n = 0, L = 0;
    QuadEngine engine;
    long long index = 0;
};

struct QuadGrid {
    std::vector<QuadConfig> configs;
    long long total = 0;
};

// Every (engine, n, L); each configuration its own group.
QuadGrid quad_grid(const std::vector<int>& n, const std::vector<int>& L, const std::vector<QuadEngine>& engines,
                   const Shard& shard);

struct SignOptions {
    std::vector<Field> fields{Field::gf256};  // GF(256) and GF(16)
    std::vector<Scheme> schemes{Scheme::uov};
    std::vector<SignStructure> structures = default_sign_structures();
    Sizes sizes;
    std::vector<const uov::Variant*> variants;  // sign --variant: the standard's keys, after the sizes' grid
};

struct SignConfig {
    sign::Parameters params;
    long long group = 0;
    long long index = 0;
    const uov::Variant* variant = nullptr;  // a standard UOV variant instead of params
};

struct SignGrid {
    std::vector<SignConfig> configs;
    long long total = 0;
    std::vector<std::string> skipped;
};

// Every (field, scheme, sizes, structure); the structures of one size form a
// group. A named parameter set is taken in its own field, when that is one of
// the fields; a field the signer does not work in is a UsageError.
// Sizes no key can have (a zero size, more variables than keys may have) are
// a UsageError naming the options; a structure the scheme or the sizes do not
// admit (LRS with v < o, LRS Rainbow) is skipped with one line. The
// variants come last, those of one set a group.
SignGrid sign_grid(const SignOptions& options, const Shard& shard);

inline Scheme scheme_of(const mq::Shape& shape) { return shape.is_rainbow() ? Scheme::rainbow : Scheme::uov; }

// "UOV(56,28)" / "Rainbow(17,13,13)".
std::string shape_label(const mq::Shape& shape);
std::string parameters_label(const sign::Parameters& params);

}  // namespace mqkit::mqbench
