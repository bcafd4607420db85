// Public keys of the table core's forms made from a seed as mqbench makes
// them (verify, eval), their coefficients as arrays, and their evaluation at
// many points at once by the table core or any vector backend.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/memory_budget.hpp"
#include "engine/pack_seeded.hpp"
#include "field/fields.hpp"
#include "mq/parameter_sets.hpp"
#include "mq/seeded_key_generator.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/measure.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;

namespace mqkit::python {

namespace {

using Points = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>;

// Calls body.template operator()<F>() with the field policy of `field`.
template <class Body>
auto with_field(mqbench::Field field, Body&& body) {
    // The return type is deduced from all three calls, so body must give the same type for each
    // field. Any value other than gf31 and gf16 is taken as gf256.
    if (field == mqbench::Field::gf31) return body.template operator()<Gf31>();
    if (field == mqbench::Field::gf16) return body.template operator()<Gf16>();
    return body.template operator()<Gf256>();
}

// The table core's form that holds a key of `form`: a seeded key's expanded
// matrices are the matrix form's.
mq::Form table_form(mq::Form form) { return mq::is_seeded(form) ? mq::Form::alternative : form; }

// One public key and what is needed to evaluate it. The constructor fills key_, which later calls
// only read; the packed key and the evaluators are built on first use and change under mutex_.
// That is why coefficients, multipliers and the table path take no lock.
class Key {
public:
    // The Python constructor calls this with the GIL released, so nothing in here may touch a
    // Python object.
    Key(const mqbench::VerifyConfig& config, std::uint64_t seed) : config_(config), seed_(seed) {
        const mq::Shape& p = config.shape;
        with_field(config.field, [&]<class F>() {
            const mq::KeyForm& form = mq::key_form<F>(table_form(config.form));
            // Taken before srand and held until the last draw. The generator's state belongs to
            // the whole process, so another thread drawing in between would change the key that a
            // seed gives.
            std::lock_guard<std::mutex> lock(c_generator_mutex());
            std::srand(static_cast<unsigned>(seed));
            // The layout is that of table_form(config.form), so a seeded key gets the matrix
            // form's arrays and the MP that generate_seeded_form fills below.
            key_.allocate(form.layout, p);
            if (mq::is_seeded(config.form)) {
                // Drawn after srand and under the same lock. The seed is kept because
                // evaluator_for hands it to pack_seeded along with the expanded arrays.
                key_seed_ = mq::draw_seed();
                mq::generate_seeded_form<F>(key_.arrays().MP, p, config.form, config.expander, key_seed_);
            } else {
                form.generate(key_.arrays(), p);
            }
            return 0;
        });
    }

    const mq::Shape& shape() const { return config_.shape; }
    int field() const { return mqbench::order(config_.field); }
    std::string form() const { return mqbench::form_label(config_.form, config_.expander); }
    std::uint64_t seed() const { return seed_; }

    // Per polynomial the n(n+1)/2 quadratic coefficients in monomial order,
    // then the n linear ones (the rows of mqbench eval --key-out).
    py::array_t<std::uint8_t> coefficients() const {
        const mq::Shape& p = shape();
        py::array_t<std::uint8_t> rows({p.m, p.D});
        std::uint8_t* out = rows.mutable_data();
        // Cleared first because the matrix branch below writes only the quadratic entries. With n
        // = 3 a row has 6 + 3 = 9 entries, and that branch sets six and leaves the three linear
        // ones at 0.
        std::fill(out, out + static_cast<std::size_t>(p.m) * p.D, 0);
        const mq::KeyArrays& a = key_.arrays();
        for (int k = 0; k < p.m; ++k) {
            std::uint8_t* row = out + static_cast<std::size_t>(k) * p.D;
            // A key with MPK already has its coefficients as flat rows of D entries, so they are
            // only narrowed to bytes; otherwise they are collected from the matrices in MP.
            if (a.MPK) {
                for (int c = 0; c < p.D; ++c) row[c] = static_cast<std::uint8_t>(a.MPK[k][c]);
                continue;
            }
            // Starting j at i reads the upper triangle with its diagonal, so each monomial is
            // written once: for n = 3 that is 3 + 2 + 1 = 6 entries.
            for (int i = 0; i < p.n; ++i)
                for (int j = i; j < p.n; ++j) row[monomial_index(i, j, p.n)] = static_cast<std::uint8_t>(a.MP[k][i][j]);
        }
        return rows;
    }

    // The LRS form's g per polynomial; None for the other forms.
    std::optional<py::array_t<std::uint8_t>> multipliers() const {
        // A null Gamma is how a form without multipliers is told apart, so this tests the array
        // and not the form.
        const int* gamma = key_.arrays().Gamma;
        if (!gamma) return std::nullopt;
        py::array_t<std::uint8_t> out(shape().m);
        for (int k = 0; k < shape().m; ++k) out.mutable_data()[k] = static_cast<std::uint8_t>(gamma[k]);
        return out;
    }

    // P(x) for every row x of `points` (count x n, or one point of n values):
    // count x m values (or m). "table" is the table core.
    py::array_t<std::uint8_t> evaluate(const Points& points, const std::string& backend) {
        const mq::Shape& p = shape();
        const bool one = points.ndim() == 1;
        // The number of dimensions is tested first, so shape() is asked for the last axis only
        // when there are one or two. A scalar array would otherwise ask for axis -1.
        if ((points.ndim() != 1 && points.ndim() != 2) || points.shape(points.ndim() - 1) != p.n)
            throw py::value_error("points must be an array of shape (count, " + std::to_string(p.n) + ") or (" +
                                  std::to_string(p.n) + ",)");
        const py::ssize_t count = one ? 1 : points.shape(0);
        const std::uint8_t* x = points.data();
        // Each value is checked before any evaluation starts, so a refused point leaves no partly
        // filled result. The product count * p.n is computed in ssize_t because count has that
        // type.
        for (py::ssize_t i = 0; i < count * p.n; ++i)
            if (x[i] >= field())
                throw py::value_error("point value " + std::to_string(x[i]) + " is not an element of GF(" +
                                      std::to_string(field()) + ")");
        // The array is created while the GIL is still held; the block below works only on the raw
        // pointers x and y.
        py::array_t<std::uint8_t> values = one ? py::array_t<std::uint8_t>(p.m) : py::array_t<std::uint8_t>({count, py::ssize_t{p.m}});
        std::uint8_t* y = values.mutable_data();
        {
            // The GIL goes before the lock is taken and comes back after it is given up.
            py::gil_scoped_release release;
            // The table path needs no lock: it reads key_ and keeps its scratch in locals, so
            // several threads can run it on one key. The vector path shares evaluators and must
            // hold mutex_ for lookup and evaluation alike.
            if (backend == "table") {
                evaluate_table(x, count, y);
            } else {
                std::lock_guard<std::mutex> lock(mutex_);
                engine::Evaluator& evaluator = evaluator_for(backend);
                // Rows lie end to end: with n = 5 and m = 2, point 3 is read from x + 15 and its
                // values go to y + 6.
                for (py::ssize_t i = 0; i < count; ++i) evaluator(x + i * p.n, y + i * p.m);
            }
        }
        return values;
    }

    // The name of the backend "auto" and the other names stand for.
    std::string backend_name(const std::string& backend) const {
        // "table" is answered here because evaluate also handles it apart, before it looks up an
        // engine backend.
        if (backend == "table") return backend;
        return std::string(engine::backend_named(backend).name());
    }

private:
    // Evaluates through the form's verify function, one point at a time. The workspace and both
    // vectors are made once per call and reused for each point.
    void evaluate_table(const std::uint8_t* x, py::ssize_t count, std::uint8_t* y) const {
        const mq::Shape& p = shape();
        with_field(config_.field, [&]<class F>() {
            const mq::KeyForm& form = mq::key_form<F>(table_form(config_.form));
            mq::Workspace work(form, p);
            std::vector<int> s(static_cast<std::size_t>(p.n)), hash(static_cast<std::size_t>(p.m) + 1);
            for (py::ssize_t i = 0; i < count; ++i) {
                // verify takes ints, so the bytes are widened into s here and the results are
                // narrowed back to bytes below.
                std::copy(x + i * p.n, x + (i + 1) * p.n, s.begin());
                form.verify(key_.arrays(), p, s.data(), hash.data(), work.data());
                // Only the first p.m entries of hash are results to copy; the vector itself is one
                // longer.
                for (int k = 0; k < p.m; ++k) y[i * p.m + k] = static_cast<std::uint8_t>(hash[static_cast<std::size_t>(k)]);
            }
            return 0;
        });
    }

    // The caller must hold mutex_, since this can fill both packed_ and evaluators_, and must keep
    // it while using the returned evaluator.
    engine::Evaluator& evaluator_for(const std::string& name) {
        const engine::Backend& backend = engine::backend_named(name);
        // Keyed by the resolved backend's name, so "auto" and the name it stands for share one
        // evaluator. The lookup inserts a null pointer for a new name; if packing then throws, the
        // null stays and the next call tries again.
        auto& evaluator = evaluators_[std::string(backend.name())];
        if (evaluator) return *evaluator;
        // The key is packed once, at the first vector evaluation, and the same packed form serves
        // each backend asked for later.
        if (packed_.empty()) {
            const engine::Field field = config_.field == mqbench::Field::gf31   ? engine::Field::gf31
                                        : config_.field == mqbench::Field::gf16 ? engine::Field::gf16
                                                                                : engine::Field::gf256;
            // The seeded forms also pass the expander and the key seed, which the expanded arrays
            // alone do not hold.
            packed_ = mq::is_seeded(config_.form)
                          ? engine::pack_seeded(field, config_.form, config_.expander, key_seed_, key_.arrays(), shape())
                          : engine::pack(field, config_.form, key_.arrays(), shape());
        }
        evaluator = std::make_unique<engine::Evaluator>(packed_, backend);
        return *evaluator;
    }

    mqbench::VerifyConfig config_;
    std::uint64_t seed_;
    mq::Key key_;
    // Set only for seeded forms; for the others it keeps its zero-initialized value and is not
    // read.
    mq::Seed key_seed_{};
    std::mutex mutex_;  // the evaluators' scratch: one evaluation at a time
    // Declared before evaluators_, so it is destroyed after the evaluators that were built from
    // it.
    engine::PackedKey packed_;
    std::map<std::string, std::unique_ptr<engine::Evaluator>> evaluators_;
};

// The configuration of one key, checked by mqbench's rules (the same words,
// sizes and refusals as mqbench eval).
// The one configuration of `options` (one of each), refused as mqbench eval
// refuses it. Throws UsageError for sizes beyond an int.
mqbench::VerifyConfig checked(const mqbench::VerifyOptions& options) {
    const mqbench::VerifyGrid grid = mqbench::verify_grid(options, mqbench::Shard{});
    // With one value of each option, an empty grid means the single configuration was skipped, and
    // the reason is in skipped. The first eight characters of that line are cut off so that the
    // exception carries only what follows them.
    if (grid.configs.empty()) throw py::value_error(grid.skipped.front().substr(8));
    const mqbench::VerifyConfig config = grid.configs.front();
    // The memory demand is checked here because the Key constructor, which runs next, allocates
    // the arrays at once.
    const std::string problem =
        MemoryBudget::of_this_machine().problem("a key with its working memory", mqbench::verify_bytes(config));
    if (!problem.empty()) throw py::value_error(problem);
    return config;
}

// Sizes: v and o, or v1, o1 and o2, or a named parameter set (whose field
// is the default).
struct Sizes {
    // The member order matters: the Key constructor's binding fills this by position, and
    // key_config unpacks it by position.
    std::optional<int> v, o, v1, o1, o2;
    std::optional<std::string> param;
};

// Turns the Python arguments into mqbench options with a single entry in each list, then lets
// checked() pick out the resulting configuration. Errors in the arguments leave as ValueError.
mqbench::VerifyConfig key_config(std::optional<int> field, const std::string& form, const std::string& expander,
                                 const Sizes& sizes) {
    const auto [v, o, v1, o1, o2, param] = sizes;
    mqbench::VerifyOptions options;
    const mq::ParameterSet* set = nullptr;
    if (param) {
        set = mq::parameter_set_named(*param);
        if (!set) throw py::value_error("no parameter set " + *param + "; the sets are " + mq::parameter_set_names());
        if (v || o || v1 || o1 || o2) throw py::value_error("param names the sizes: no v, o, v1, o1 or o2 beside it");
        // An explicit field wins over the one of the parameter set; the set's field is used only
        // when none was given.
        if (!field) field = set->field;
    }
    // With neither field nor param the order is 256. As that is an accepted order, a failure means
    // field holds a value, which the message below can print.
    const std::optional<mqbench::Field> f = mqbench::field_of_order(field.value_or(256));
    if (!f) throw py::value_error("field must be 256, 31 or 16, not " + std::to_string(*field));
    options.fields = {*f};
    // A UsageError from mqbench's own checks becomes a ValueError; the value_errors thrown inside
    // the block pass through unchanged.
    try {
        options.forms = mqbench::parse_verify_forms("form", form);
        // The parser returns a list because mqbench accepts several forms, but a key has exactly
        // one.
        if (options.forms.size() != 1) throw py::value_error("form: one form, not " + form);
        const auto e = mq::expander_named(expander);
        if (!e) throw py::value_error("expander must be aes128ctr or shake256, not " + expander);
        options.expanders = {*e};
        // Without a set, any one Rainbow size selects Rainbow. So v = 5, o = 2, v1 = 3 counts as
        // Rainbow and is refused below, instead of v1 being ignored.
        const bool rainbow = set ? set->shape.is_rainbow() : v1 || o1 || o2;
        options.schemes = {rainbow ? mq::Scheme::rainbow : mq::Scheme::uov};
        if (set) {
            options.sizes.sets = {set};
            return checked(options);
        }
        if (rainbow ? (!v1 || !o1 || !o2 || v || o) : (!v || !o))
            throw py::value_error("sizes: v and o for UOV, or v1, o1 and o2 for Rainbow");
        // Bounds each size before mqbench adds them up: three sizes at the limit come to
        // 3,000,000, which an int holds easily. Sizes that were not given are skipped.
        for (const std::optional<int>& size : {v, o, v1, o1, o2})
            if (size && (*size < 0 || *size > 1'000'000))
                throw py::value_error("sizes must be 0 ... 1000000, not " + std::to_string(*size));
        if (rainbow) {
            options.sizes.v1 = {*v1};
            options.sizes.o1 = {*o1};
            options.sizes.o2 = {*o2};
        } else {
            options.sizes.v = {*v};
            options.sizes.o = {*o};
        }
        return checked(options);
    } catch (const UsageError& e) {
        throw py::value_error(e.what());
    }
}

}  // namespace

void add_keys(py::module_& m) {
    m.def("backends", [] {
        std::vector<std::string> names;
        // Filtering keeps the order of backend_names(), which is what makes the result best first.
        for (const std::string_view name : engine::backend_names())
            if (engine::backend_present(name)) names.emplace_back(name);
        return names;
    }, "The vector backends this build and processor run, best first");
    m.def("all_backends", [] {
        std::vector<std::string> names;
        for (const std::string_view name : engine::backend_names()) names.emplace_back(name);
        return names;
    }, "Every vector backend name, best first");

    py::class_<Key>(m, "Key", "A public key of the table core's forms")
        .def(py::init([](const std::string& form, std::optional<int> field, std::uint64_t seed, std::optional<int> v,
                         std::optional<int> o, std::optional<int> v1, std::optional<int> o1, std::optional<int> o2,
                         std::optional<std::string> param, const std::string& expander) {
                 // The arguments are checked with the GIL held. It is released only for the
                 // construction, which may wait for the generator's lock and can take long for
                 // large sizes.
                 const mqbench::VerifyConfig config = key_config(field, form, expander, {v, o, v1, o1, o2, param});
                 py::gil_scoped_release release;
                 return std::make_unique<Key>(config, seed);
             }),
             py::arg("form"), py::kw_only(), py::arg("field") = py::none(), py::arg("seed"), py::arg("v") = py::none(),
             py::arg("o") = py::none(), py::arg("v1") = py::none(), py::arg("o1") = py::none(),
             py::arg("o2") = py::none(), py::arg("param") = py::none(), py::arg("expander") = "aes128ctr",
             "The key mqbench eval --form FORM --field FIELD --seed SEED draws (field 256 by default, or the field of param)")
        .def("__repr__",
             [](const Key& k) {
                 return "<mqkit.Key " + k.form() + " GF(" + std::to_string(k.field()) + ") " +
                        mqbench::shape_label(k.shape()) + " seed " + std::to_string(k.seed()) + ">";
             })
        .def_property_readonly("n", [](const Key& k) { return k.shape().n; })
        .def_property_readonly("m", [](const Key& k) { return k.shape().m; })
        .def_property_readonly("v", [](const Key& k) { return k.shape().v; })
        .def_property_readonly("scheme", [](const Key& k) { return k.shape().is_rainbow() ? "rainbow" : "uov"; })
        .def_property_readonly("field", &Key::field)
        .def_property_readonly("form", &Key::form)
        .def_property_readonly("seed", &Key::seed)
        .def("coefficients", &Key::coefficients,
             "m x D array: per polynomial the quadratic coefficients (x_i*x_j, i <= j, by i then j), then the linear ones")
        .def("multipliers", &Key::multipliers, "The LRS form's g per polynomial (None for the other forms)")
        .def("evaluate", &Key::evaluate, py::arg("points"), py::arg("backend") = "auto",
             "Values at each row of points (count x n): count x m; backend 'table', 'auto' or a name of backends()")
        .def("backend_name", &Key::backend_name, py::arg("backend") = "auto");
}

}  // namespace mqkit::python
