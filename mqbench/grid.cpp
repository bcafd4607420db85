/*
 * Expands lists of options into the flat list of configurations a run measures, for verification,
 * signing and the cipher. Each builder first bounds the number of configurations from the list
 * lengths, then walks the lists in a fixed order and keeps those that belong to the given shard.
 * Numbers advance for the configurations of other shards too, so every part run with the same
 * options agrees on them. In the verify and sign grids, shards are dealt whole groups, and
 * combinations that cannot be measured become "skipped" lines without a number. Sizes that cannot
 * be used at all end in a UsageError.
 */
#include "mqbench/grid.hpp"

#include <algorithm>
#include <climits>

#include "engine/engine.hpp"

namespace mqkit::mqbench {

namespace {

// "GF(256)", "GF(256) and GF(31)": the fields that offer a form.
std::string fields_text(const mq::FormRow& row) {
    std::string text;
    for (const int f : row.fields) {
        // A 0 marks an unused place in the row's fields, so 256, 31, 0 reads "GF(256) and GF(31)".
        if (f == 0) continue;
        if (!text.empty()) text += " and ";
        text += "GF(" + std::to_string(f) + ")";
    }
    return text;
}

// The shape of (v, o) or (v1, o1, o2) once n and the row length are known to
// fit an int.
mq::Shape checked_shape(bool rainbow, int v, int o1, int o2, const std::string& options) {
    // Added as long long, since the sum of three ints may not fit an int.
    const long long n = static_cast<long long>(v) + o1 + o2;
    // The order of the two tests matters: n can reach about 6.4e9, whose square no longer fits 64
    // bits, so row_length is asked only once n fits an int. The largest n accepted is 65534, with
    // a row of 2147450879 coefficients; 65535 would need 2147516415.
    if (n > INT_MAX || mq::Shape::row_length(n) > INT_MAX)
        throw UsageError(options + ": " + (rainbow ? "Rainbow(" : "UOV(") + std::to_string(v) + "," +
                         std::to_string(o1) + (rainbow ? "," + std::to_string(o2) : "") +
                         ") has a key row of more than 2^31-1 coefficients (n(n+1)/2 + n must fit an int)");
    return rainbow ? mq::Shape::rainbow(v, o1, o2) : mq::Shape::uov(v, o1);
}

// Configurations one grid may have: a larger one is refused before it is
// built (its list alone would take gigabytes, its run years).
constexpr std::uint64_t kMaxConfigurations = 1'000'000;

// A product that sticks at UINT64_MAX instead of wrapping round to a small number that would pass
// the limit. For 2^40 times 2^30, UINT64_MAX / 2^30 is 2^34-1, less than 2^40, so the result is
// UINT64_MAX. A zero b is tested first to avoid the division, and gives 0.
std::uint64_t times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// Configurations of every size the lists of `scheme` give.
std::uint64_t size_count(const Sizes& sizes, Scheme scheme) {
    if (scheme == Scheme::uov) return times(sizes.v.size(), sizes.o.size());
    return times(times(sizes.v1.size(), sizes.o1.size()), sizes.o2.size());
}

// `total` counted from the lists (skipped configurations included).
void check_count(std::uint64_t total, const std::string& options) {
    // Exactly a million still passes. UINT64_MAX is the mark times() leaves on overflow, so it is
    // reported as "more than 2^64" and not as a count.
    if (total <= kMaxConfigurations) return;
    throw UsageError(options + ": the grid has " +
                     (total == UINT64_MAX ? "more than 2^64" : std::to_string(total)) +
                     " configurations, more than the " + std::to_string(kMaxConfigurations) +
                     " one run may measure; give shorter lists");
}

std::string size_options_of(const std::vector<Scheme>& schemes) {
    std::string names;
    for (const Scheme scheme : schemes) {
        if (!names.empty()) names += '/';
        names += size_option_names(scheme);
    }
    return names;
}

// The sets of `variants` in the order first named, each once.
std::vector<const mq::ParameterSet*> sets_of(const std::vector<const uov::Variant*>& variants) {
    std::vector<const mq::ParameterSet*> sets;
    // Sets are compared by address: variants that point to the same set share one entry, so its
    // forms are measured once however many of its variants are named.
    for (const uov::Variant* v : variants)
        if (std::find(sets.begin(), sets.end(), v->set) == sets.end()) sets.push_back(v->set);
    return sets;
}

}  // namespace

std::string shape_label(const mq::Shape& p) {
    if (!p.is_rainbow()) return "UOV(" + std::to_string(p.v) + "," + std::to_string(p.m) + ")";
    return "Rainbow(" + std::to_string(p.v) + "," + std::to_string(p.o1) + "," + std::to_string(p.o2) + ")";
}

VerifyGrid verify_grid(const VerifyOptions& options, const Shard& shard) {
    std::uint64_t forms = 0;  // with their expanders
    // A seeded form counts once per expander, any other once: standard and seeded with two
    // expanders make 3.
    for (const mq::Form form : options.forms) forms += mq::is_seeded(form) ? options.expanders.size() : 1;
    std::uint64_t shapes = 0;
    for (const Scheme scheme : options.schemes) shapes += size_count(options.sizes, scheme);
    // For each engine, every distinct set is measured in all forms, and every variant adds its own
    // key. Two variants of one set with 3 forms and 2 engines give (1*3 + 2) * 2 = 10.
    const std::uint64_t standard =
        times(times(sets_of(options.variants).size(), forms) + options.variants.size(), options.engines.size());
    // Done before any shape is built, as the lists themselves could be too large. Combinations
    // skipped later are still counted, so this may exceed grid.total.
    check_count(times(times(times(shapes, options.fields.size()), options.engines.size()), forms) + standard,
                size_options_of(options.schemes));
    VerifyGrid grid;
    long long group = 0;
    // The forms of one group: each configuration, or a line saying why it is skipped.
    const auto add_forms = [&](Field field, const mq::Shape& shape, const VerifyEngine& engine, bool mine) {
        for (const mq::Form form : options.forms) {
            const mq::FormRow& row = *mq::form_row(form);
            // A form without a seed is measured once, with aes128ctr merely filling the field;
            // looping over the expanders would measure the same thing twice.
            const std::vector<mq::Expander> expanders =
                mq::is_seeded(form) ? options.expanders : std::vector<mq::Expander>{mq::Expander::aes128ctr};
            for (const mq::Expander expander : expanders) {
                const std::string where = "GF(" + std::to_string(order(field)) + ") " + shape_label(shape) + " " +
                                          form_label(form, expander) + " " + std::string(name(engine));
                // Matters to the structured forms only; other forms may still be measured with an
                // empty layer.
                const bool empty_layer =
                    shape.v == 0 || shape.m == 0 || (shape.is_rainbow() && (shape.o1 == 0 || shape.o2 == 0));
                std::string why;
                // The first reason that applies is the one reported: the field, then the engine,
                // then the layers. A null backend is the table core, which the test on the vector
                // engine leaves alone.
                if (!row.offered_in(order(field)))
                    why = std::string("the ") + row.title + " form exists only in " + fields_text(row);
                else if (engine.backend && (shape.m == 0 || shape.n == 0))
                    why = "the vector engine needs at least 1 polynomial";
                else if (row.structured && empty_layer)
                    why = std::string("the ") + row.title +
                          " form needs at least 1 vinegar variable and 1 polynomial per layer";
                if (!why.empty()) {
                    // Only the shard that takes the group reports the skip, so the parts of a run
                    // do not all repeat it.
                    if (mine) grid.skipped.push_back("skipped " + where + ": " + why);
                    continue;
                }
                // The configuration gets the current total as its number, before the increment
                // below. That increment happens whether or not the group is this shard's, which
                // keeps the numbers the same in every part.
                if (mine) grid.configs.push_back({field, shape, form, engine, group, grid.total, expander});
                ++grid.total;
            }
        }
    };
    const Sizes& sizes = options.sizes;
    for (const Field field : options.fields) {
        for (const Scheme scheme : options.schemes) {
            const std::string names = size_option_names(scheme);
            std::vector<mq::Shape> shapes;
            if (scheme == Scheme::uov) {
                for (const int v : sizes.v)
                    for (const int o : sizes.o) shapes.push_back(checked_shape(false, v, o, 0, names));
            } else {
                // The last list varies fastest. This order fixes the numbers, so changing it would
                // give existing configurations other numbers.
                for (const int v1 : sizes.v1)
                    for (const int o1 : sizes.o1)
                        for (const int o2 : sizes.o2) shapes.push_back(checked_shape(true, v1, o1, o2, names));
            }
            // Sets of --param follow the listed sizes and are measured in every field of
            // options.fields; sign_grid, by contrast, keeps a set to its own field.
            for (const mq::ParameterSet* set : sizes.sets)
                if (scheme_of(set->shape) == scheme) shapes.push_back(set->shape);
            for (const mq::Shape& shape : shapes) {
                for (const VerifyEngine& engine : options.engines) {
                    add_forms(field, shape, engine, shard.takes(group));
                    // A group is one field, shape and engine with all its forms, so these are
                    // measured in the same shard. The number advances even when every form was
                    // skipped, which leaves the dealing of groups independent of skips.
                    ++group;
                }
            }
        }
    }
    // The variants' sets continue the group and configuration numbers of the sizes, one group per
    // set and engine. A group holds the toolkit's forms of the set first, then the standard's
    // keys, so the two can be compared from one shard.
    for (const mq::ParameterSet* set : sets_of(options.variants)) {
        const Field field = *field_of_order(set->field);
        for (const VerifyEngine& engine : options.engines) {
            const bool mine = shard.takes(group);
            add_forms(field, set->shape, engine, mine);
            for (const uov::Variant* variant : options.variants) {
                if (variant->set != set) continue;
                // Compared by address with the one best backend. The table core has a null backend
                // and so never matches: with --engine table each variant ends up as a skipped
                // line.
                if (engine.backend != &engine::best_backend()) {
                    if (mine)
                        grid.skipped.push_back("skipped GF(" + std::to_string(set->field) + ") " +
                                               shape_label(set->shape) + " " + variant->name + " " +
                                               std::string(name(engine)) +
                                               ": the standard's keys verify on the engine's best backend, " +
                                               std::string(engine::best_backend().name()));
                    continue;
                }
                // The form is standard and the expander keeps its default; the variant pointer is
                // what tells this configuration from the toolkit's standard form of the same set.
                VerifyConfig config{field, set->shape, mq::Form::standard, engine, group, grid.total};
                config.variant = variant;
                if (mine) grid.configs.push_back(config);
                ++grid.total;
            }
            ++group;
        }
    }
    return grid;
}

std::string parameters_label(const sign::Parameters& p) {
    if (p.scheme() == sign::Scheme::uov) return "UOV(" + std::to_string(p.v1()) + "," + std::to_string(p.o1()) + ")";
    return "Rainbow(" + std::to_string(p.v1()) + "," + std::to_string(p.o1()) + "," + std::to_string(p.o2()) + ")";
}

SignGrid sign_grid(const SignOptions& options, const Shard& shard) {
    std::uint64_t shapes = 0;
    for (const Scheme scheme : options.schemes) shapes += size_count(options.sizes, scheme);
    check_count(times(times(shapes, options.structures.size()), options.fields.size()), size_options_of(options.schemes));
    // Another field is refused for the whole run, not skipped, since no structure could be signed
    // in it.
    for (const Field field : options.fields)
        if (field != Field::gf256 && field != Field::gf16)
            throw UsageError("--field " + std::string(name(field)) + ": the signer works in GF(256) and GF(16)");
    SignGrid grid;
    long long group = 0;
    const Sizes& given = options.sizes;
    for (const Field field : options.fields)
    for (const Scheme scheme : options.schemes) {
        std::vector<sign::Parameters> sizes;  // as plain keys
        if (scheme == Scheme::uov) {
            for (const int v : given.v)
                for (const int o : given.o) sizes.push_back(sign::Parameters::uov(v, o).over(order(field)));
        } else {
            for (const int v1 : given.v1)
                for (const int o1 : given.o1)
                    for (const int o2 : given.o2)
                        sizes.push_back(sign::Parameters::rainbow(v1, o1, o2).over(order(field)));
        }
        for (const mq::ParameterSet* set : given.sets) {
            // A set is taken only in its own field, so with --field 256,16 a GF(16) set appears
            // once.
            if (scheme_of(set->shape) != scheme || set->field != order(field)) continue;
            sign::Parameters p;
            p.shape = set->shape;
            p.field = set->field;
            sizes.push_back(p);
        }
        const std::string names = size_option_names(scheme);
        // A copy, because the structure and expander are overwritten for each configuration below.
        for (sign::Parameters p : sizes) {
            if (static_cast<long long>(p.v1()) + p.o1() + p.o2() > sign::kMaxVariables)  // before n() can overflow
                throw UsageError(names + ": " + parameters_label(p) + ": keys have at most " +
                                 std::to_string(sign::kMaxVariables) + " variables");
            // Here p is still a plain key, so a problem lies in the size itself and ends the run.
            // The same check further down, with the structure filled in, only skips:
            // lrs-recurrence for UOV with v < o leaves the plain key of that size in the grid.
            if (const std::string problem = sign::parameters_problem(p); !problem.empty())
                throw UsageError(names + ": " + parameters_label(p) + ": " + problem);
            const bool mine = shard.takes(group);
            for (const SignStructure structure : options.structures) {
                p.structure = structure.structure;
                p.expander = structure.expander;
                if (const std::string why = sign::parameters_problem(p); !why.empty()) {
                    if (mine)
                        grid.skipped.push_back("skipped " + parameters_label(p) + " " + std::string(name(structure)) +
                                               ": " + why);
                    continue;
                }
                if (mine) grid.configs.push_back({p, group, grid.total});
                ++grid.total;
            }
            // A group is one field and size with all its structures, which therefore stay in one
            // shard.
            ++group;
        }
    }
    for (const mq::ParameterSet* set : sets_of(options.variants)) {
        const bool mine = shard.takes(group);
        for (const uov::Variant* variant : options.variants) {
            if (variant->set != set) continue;
            // The parameters stay empty, as the variant pointer brings its own set. Variants of
            // one set share a group and get consecutive numbers.
            if (mine) grid.configs.push_back({{}, group, grid.total, variant});
            ++grid.total;
        }
        ++group;
    }
    return grid;
}

QuadGrid quad_grid(const std::vector<int>& n, const std::vector<int>& L, const std::vector<QuadEngine>& engines,
                   const Shard& shard) {
    check_count(times(times(n.size(), L.size()), engines.size()), "--n/--L");
    QuadGrid grid;
    for (const QuadEngine& engine : engines)
        for (const int size : n)
            for (const int blocks : L) {
                // The cipher's grid has no groups: shards are dealt single configurations by their
                // number. With 2 engines, 3 sizes and 2 block counts, the second engine's first
                // size with the second block count is number 1*6 + 0*2 + 1 = 7.
                if (shard.takes(grid.total)) grid.configs.push_back({size, blocks, engine, grid.total});
                ++grid.total;
            }
    return grid;
}

}  // namespace mqkit::mqbench
