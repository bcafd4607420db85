/*
 * Turns the option text of a command line into checked values for the benchmark's subcommands. The
 * declare methods bind strings and flags to CLI11 options, and CLI11 fills them when it parses.
 * The query methods read that text only when called, so range and consistency errors come out
 * then, as a UsageError. Hence the order: declare, let CLI11 parse, then query. The size queries
 * also ask the app whether an option was given, which tells a typed value from a default, and
 * named parameter sets can supply the sizes, schemes and fields that the options leave out.
 */
#include "mqbench/cli.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <ostream>

#include "common/numbers.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit::mqbench {

// The message in problem is used only when option_number returns no value. Callers cast the result
// to a signed type, so high must fit that type.
std::uint64_t parse_count(const std::string& option, const std::string& text, std::uint64_t low,
                          std::uint64_t high) {
    std::string problem;
    const std::optional<std::uint64_t> value = option_number(option, text, low, high, problem);
    if (!value) throw UsageError(problem);
    return *value;
}

std::uint64_t seed_from(const std::string& text) {
    if (!text.empty()) return parse_count("--seed", text, 0, UINT32_MAX);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The remainder lies in 0 .. UINT32_MAX - 1, so a seed taken from the clock is in the range
    // --seed accepts and can be typed back to repeat a run. For example, 4294967300 microseconds
    // give seed 5. Two calls can give different seeds, so one run has to call this once and keep
    // the result.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) % UINT32_MAX;
}

// CLI11 keeps references to these members and writes to them while parsing, so the object must
// stay alive and in place until then.
void MeasureText::declare(CLI::App* app, const std::string& reps_help, const std::string& seed_help) {
    app->add_option("--reps", reps, reps_help)->type_name("N");
    app->add_option("--warmup", warmup, "unmeasured runs before the measured ones (default: reps/10, at most 1000)")
        ->type_name("N");
    app->add_option("--seed", seed, seed_help + " (default: from the clock; always recorded; needed with --shard)")
        ->type_name("S");
    app->add_option("--shard", shard, "run the i-th of N disjoint, deterministic parts of the grid")
        ->type_name("i/N");
    app->add_option("--csv", csv, "write the rows as CSV")->type_name("FILE");
    app->add_option("--json", json, "write the rows, options and machine as JSON")->type_name("FILE");
    app->add_option("--plot", plot, "draw the rows (FILE.svg or FILE.png; python3-matplotlib)")->type_name("FILE");
    app->add_flag("--force", force, "replace output files that exist (an existing file is refused otherwise)");
    app->add_flag("--append", append, "add the rows to an existing --csv file of the same columns");
    app->add_option("--resume", resume,
                    "take the configurations whose rows FILE holds (an interrupted run of the same command, seed "
                    "and build) from it and measure only the others")
        ->type_name("FILE");
}

// The fallback is returned as it is; only typed text is checked against 1 .. kMaxReps.
long long MeasureText::measured_runs(long long fallback) const {
    return reps.empty() ? fallback : static_cast<long long>(parse_count("--reps", reps, 1, kMaxReps));
}

long long MeasureText::warmup_runs(long long runs) const {
    if (!warmup.empty()) return static_cast<long long>(parse_count("--warmup", warmup, 0, kMaxReps));
    // Integer division: 5 runs get no warmup, 200 get 20, and from 10000 on it stays at 1000. The
    // cap applies to this default only; a typed --warmup may go up to kMaxReps.
    return std::min(1000LL, runs / 10);
}

Shard MeasureText::shard_of() const {
    const Shard part = parse_shard("--shard", shard);
    // Without a seed each part would take its own from the clock. A single part, 1/1, has nothing
    // to be merged with and needs none.
    if (part.count > 1 && seed.empty())
        throw UsageError("--shard: " + shard + " needs --seed: the parts of a grid must draw the same keys to be merged");
    return part;
}

void SizeText::declare(CLI::App* app, Count count) {
    app_ = app;
    // Sized before the loop because the options hold references to the elements; growing the
    // vector later would leave them dangling. Entry i belongs to size_options()[i], the pairing
    // that list(i) relies on.
    text_.resize(size_options().size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const SizeOption& option = size_options()[i];
        const std::string_view help = count == Count::lists ? option.help : option.help_one;
        app->add_option(std::string(option.name), text_[i], std::string(help))
            ->type_name(count == Count::lists ? "LIST" : "N");
    }
    app->add_option("--param", param_,
                    std::string(count == Count::lists ? "named parameter sets, beside or instead of the sizes: "
                                                      : "a named parameter set instead of the sizes: ") +
                        mq::parameter_set_names() + " (their scheme and field unless --scheme and --field are given)")
        ->type_name(count == Count::lists ? "LIST" : "NAME");
}

std::vector<const mq::ParameterSet*> SizeText::sets() const {
    std::vector<const mq::ParameterSet*> sets;
    // An empty result tells the callers that no named set was asked for.
    if (app_->count("--param") == 0) return sets;
    std::vector<std::string> names;
    for (const mq::ParameterSet& set : mq::parameter_sets()) names.emplace_back(set.name);
    for (const std::string& name : parse_name_list("--param", param_, names))
        sets.push_back(mq::parameter_set_named(name));
    return sets;
}

bool SizeText::has_set_of(Scheme scheme) const {
    for (const mq::ParameterSet* set : sets())
        if (scheme_of(set->shape) == scheme) return true;
    return false;
}

// A typed --scheme wins; without one the named sets decide, and without sets the default in
// scheme_text does. The sets' schemes keep the order of first appearance, once each: UOV, Rainbow,
// UOV gives UOV, Rainbow. The caller must have declared --scheme on the same app, since CLI11's
// count throws for an unknown option.
std::vector<Scheme> SizeText::schemes(const std::string& scheme_text) const {
    const std::vector<const mq::ParameterSet*> named = sets();
    if (app_->count("--scheme") > 0 || named.empty()) return parse_names<Scheme>("--scheme", scheme_text);
    std::vector<Scheme> schemes;
    for (const mq::ParameterSet* set : named)
        if (std::count(schemes.begin(), schemes.end(), scheme_of(set->shape)) == 0)
            schemes.push_back(scheme_of(set->shape));
    return schemes;
}

// Same precedence as schemes(). A set over a field without a Field value is refused only here, so
// typing --field avoids that error.
std::vector<Field> SizeText::fields(const std::string& field_text) const {
    const std::vector<const mq::ParameterSet*> named = sets();
    if (app_->count("--field") > 0 || named.empty()) return parse_names<Field>("--field", field_text);
    std::vector<Field> fields;
    for (const mq::ParameterSet* set : named) {
        const std::optional<Field> field = field_of_order(set->field);
        if (!field)
            throw UsageError("--param: " + std::string(set->name) + " is a set over GF(" + std::to_string(set->field) +
                             "), which mqbench does not measure (give --field)");
        if (std::count(fields.begin(), fields.end(), *field) == 0) fields.push_back(*field);
    }
    return fields;
}

std::vector<int> SizeText::list(std::size_t i) const {
    const SizeOption& option = size_options()[i];
    const std::string name(option.name);
    if (app_->count(name) == 0) throw UsageError(name + ": required for " + std::string(label(option.scheme)));
    return parse_int_list(name, text_[i]);
}

Sizes SizeText::lists(const std::vector<Scheme>& schemes) const {
    Sizes sizes;
    for (const mq::ParameterSet* set : sets()) {
        const Scheme scheme = scheme_of(set->shape);
        if (std::count(schemes.begin(), schemes.end(), scheme) == 0)
            throw UsageError("--param: " + std::string(set->name) + " is a " + std::string(label(scheme)) +
                             " set, and --scheme does not take " + std::string(name(scheme)));
        sizes.sets.push_back(set);
    }
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const SizeOption& option = size_options()[i];
        // Size options of a scheme that was not chosen are ignored, even when typed.
        if (std::count(schemes.begin(), schemes.end(), option.scheme) == 0) continue;
        // A named set of this scheme makes its size options optional: the list stays empty.
        // Without such a set, list(i) reports the missing option.
        if (app_->count(std::string(option.name)) == 0 && has_set_of(option.scheme)) continue;
        sizes.*option.values = list(i);
    }
    return sizes;
}

// The result holds either one named set and no lists, or no set and exactly one value for each
// size option of the scheme.
Sizes SizeText::one(Scheme scheme) const {
    Sizes sizes;
    if (const std::vector<const mq::ParameterSet*> named = sets(); !named.empty()) {
        if (named.size() != 1) throw UsageError("--param: eval takes one set");
        // Checks the options of both schemes, so a Rainbow size beside a UOV set is refused too.
        for (const SizeOption& option : size_options())
            if (app_->count(std::string(option.name)) > 0)
                throw UsageError(std::string(option.name) + ": eval takes the sizes of --param or of the options, not both");
        if (scheme_of(named.front()->shape) != scheme)
            throw UsageError("--param: " + std::string(named.front()->name) + " is a " +
                             std::string(label(scheme_of(named.front()->shape))) + " set, and --scheme is " +
                             std::string(name(scheme)));
        sizes.sets = named;
        return sizes;
    }
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const SizeOption& option = size_options()[i];
        if (option.scheme != scheme) continue;
        sizes.*option.values = list(i);
        if ((sizes.*option.values).size() != 1) throw UsageError(std::string(option.name) + ": eval takes one value");
    }
    return sizes;
}

bool SizeText::given() const {
    if (app_->count("--param") > 0) return true;
    for (const SizeOption& option : size_options())
        if (app_->count(std::string(option.name)) > 0) return true;
    return false;
}

// Does not look at the sizes itself: it is for a caller that already knows given() is false. The
// first listed option found on the command line is the one reported.
void SizeText::refuse_without_sizes(const std::vector<std::string>& options) const {
    for (const std::string& option : options)
        if (app_->count(option) > 0)
            throw UsageError(option + ": acts on the sizes of --v/--o, --v1/--o1/--o2 and --param, and none is "
                                      "given (each --variant is measured at its own set's sizes and field)");
}

bool Subcommand::parsed() const { return app_->parsed(); }

VerifyOptions read_verify_choices(const SizeText& sizes, const std::string& field, const std::string& scheme,
                                  const std::string& form, const std::string& expander, std::ostream& err) {
    VerifyOptions options;
    options.fields = sizes.fields(field);
    options.schemes = sizes.schemes(scheme);
    std::vector<std::string> notes;
    options.forms = read_forms("--form", form, true, notes);
    // Notes do not stop the run, and they are printed before --expander is checked, so they can
    // appear ahead of its error.
    for (const std::string& note : notes) err << "mqbench: " << note << "\n";
    options.expanders = parse_names<mq::Expander>("--expander", expander);
    return options;
}

}  // namespace mqkit::mqbench
