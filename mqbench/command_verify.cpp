// mqbench verify: every verifier over a grid of fields, schemes, sizes, forms
// and engines.

#include <CLI/CLI.hpp>

#include "common/memory_budget.hpp"
#include "mqbench/cli.hpp"
#include "mqbench/engines.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/outputs.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit::mqbench {

namespace {

// A run may hold two grids: the sizes in the given fields, and the sets of the standard's variants
// in their own fields. run() fills VerifyOptions for either or both, verify_grid numbers them in
// one sequence, and measure_all measures this shard's part.
class Verify : public Subcommand {
public:
    explicit Verify(CLI::App& parent)
        : Subcommand(parent.add_subcommand("verify", "every verifier of the benchmarks over a grid")) {
        app_->add_option("--field", field_, "fields: 256, 31, 16 (default 256)")->type_name("LIST");
        app_->add_option("--scheme", scheme_, "schemes: uov, rainbow (default uov)")->type_name("LIST");
        app_->add_option("--form", form_,
                         "forms: " + form_words_text(false) + " (default these four; lrs-geometric not in GF(31)), " +
                             "seeded, cyclic-seeded (regions from a seed; results name them with the expander, "
                             "seeded-aes128ctr); lrs is read as lrs-geometric, plain as standard,alternative")
            ->type_name("LIST");
        app_->add_option("--expander", expander_,
                         "expanders of the seeded forms: aes128ctr, shake256 (default aes128ctr)")
            ->type_name("LIST");
        sizes_.declare(app_, SizeText::Count::lists);
        app_->add_option("--variant", variant_,
                         "standard UOV variants, beside or instead of the sizes: " + uov::variant_list() +
                             " (round 2's sets, round 3's with -r3; any case): each variant's set in its own field with the forms of --form, and the "
                             "standard's public key beside them (pkc: also expanded at every verification)")
            ->type_name("LIST");
        app_->add_option("--engine", engine_,
                         "engines: " + join(verify_engines()) +
                             ", auto (the best this processor runs; default table, auto with --variant, whose keys "
                             "verify on the best backend only)")
            ->type_name("LIST");
        measure_.declare(app_, "measured verifications per configuration (default 10000)",
                         "seed of keys and signatures");
    }

    int run(const Arguments& args, std::ostream& out, std::ostream& err) override {
        // This also reads the defaults of fields and schemes; they are dropped again below when
        // only variants are measured.
        VerifyOptions options = read_verify_choices(sizes_, field_, scheme_, form_, expander_, err);
        if (app_->count("--variant") > 0) options.variants = parse_variants("--variant", variant_);
        // The grid of the sizes where they are given (or no variant is).
        const bool sized = options.variants.empty() || sizes_.given();
        // False only when --variant comes without sizes. With neither given, lists() refuses the
        // missing sizes.
        if (sized) {
            options.sizes = sizes_.lists(options.schemes);
        } else {
            // --form and --expander are not in this list, unlike in sign: a variant's set is
            // measured in those forms too, so they still have something to act on.
            sizes_.refuse_without_sizes({"--field", "--scheme"});
            // With no fields and no schemes, verify_grid's loop over sizes adds nothing, and the
            // sizes count as 0 in its check of the total.
            options.fields.clear();
            options.schemes.clear();
        }
        // verify_grid skips the standard's keys on every engine but the best backend, so the usual
        // default "table" would leave out all of them. An --engine the user gives is kept, even if
        // those keys are then skipped.
        const bool best = !options.variants.empty() && app_->count("--engine") == 0;
        options.engines = parse_verify_engines("--engine", best ? "auto" : engine_);
        const long long reps = measure_.measured_runs(10000);
        // The default 10000 runs give 1000 warmup runs, which is also the cap: 50000 runs warm up
        // 1000 times as well.
        const long long warmup = measure_.warmup_runs(reps);
        // Read before the seed, so that a part of several shards without --seed is refused before
        // a seed is drawn from the clock.
        const Shard shard = measure_.shard_of();
        const std::uint64_t seed = seed_from(measure_.seed);

        const VerifyGrid grid = verify_grid(options, shard);
        const MemoryBudget budget = MemoryBudget::of_this_machine();
        // Every configuration of this shard is checked before the first is measured, so a long run
        // cannot stop halfway at a key that exceeds the budget. The message names --variant and
        // the variant for a standard key, otherwise the size options and the shape.
        for (const VerifyConfig& config : grid.configs) {
            const std::string problem = budget.problem("a key with its working memory", verify_bytes(config));
            if (!problem.empty())
                throw UsageError((config.variant ? std::string("--variant: ") + config.variant->name
                                                 : size_option_names(scheme_of(config.shape)) + ": " +
                                                       shape_label(config.shape)) +
                                 ": " + problem);
        }
        // Comes after the memory check, so a refused grid does not reach the output files.
        Outputs outputs(measure_.csv, measure_.json, measure_.plot, {measure_.force, measure_.append, measure_.resume});
        for (const std::string& line : grid.skipped) err << "mqbench: " << line << "\n";

        // The stamp holds the options as parsed, not as typed: auto is stamped under the name of
        // the engine it stood for, so the same command may give another stamp on another
        // processor. Fields, schemes and sizes are left out when only variants are measured, which
        // makes the text go from "verify" straight to " form=". The callback gives a
        // configuration's number in the whole grid, not in this shard.
        const GridStamp stamp{grid.total, "verify" +
                                              (sized ? " field=" + join_names(options.fields) +
                                                           " scheme=" + join_names(options.schemes)
                                                     : "") +
                                              " form=" + join_names(options.forms) + expanders_text(options) +
                                              (sized ? sizes_text(options.sizes) : "") +
                                              (options.variants.empty() ? "" : " variant=" + variant_names(options.variants)) +
                                              " engine=" + join_names(options.engines) +
                                              " reps=" + std::to_string(reps) + " warmup=" + std::to_string(warmup),
                              [&](std::size_t i) { return grid.configs[i].index; }};
        // Each configuration gives one row, put in a vector because measure_all takes a list of
        // rows.
        return measure_all(
            grid.configs.size(),
            [&](std::size_t i) { return std::vector<Row>{measure_verify(grid.configs[i], reps, warmup, seed)}; },
            stamp, shard, outputs, args, seed, out, err);
    }

private:
    // " expander=..." when a seeded form is measured (grids without one keep their text).
    static std::string expanders_text(const VerifyOptions& options) {
        // One seeded form is enough to name the whole list of expanders. With none, a given
        // --expander changes nothing that is measured and stays out of the stamp.
        for (const mq::Form form : options.forms)
            if (mq::is_seeded(form)) return " expander=" + join_names(options.expanders);
        return "";
    }

    // "table" here is the default for a run without --variant; run() replaces it by "auto" when
    // variants are given and --engine is not.
    std::string field_ = "256", scheme_ = "uov", form_ = default_forms_text(), engine_ = "table";
    std::string expander_ = "aes128ctr", variant_;
    SizeText sizes_;
    MeasureText measure_;
};

}  // namespace

std::unique_ptr<Subcommand> add_verify(CLI::App& parent) { return std::make_unique<Verify>(parent); }

}  // namespace mqkit::mqbench
