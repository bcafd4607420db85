// mqbench eval: one key, random signatures and their hash values in hex, and
// the key as full coefficient rows.

#include <CLI/CLI.hpp>

#include "common/memory_budget.hpp"
#include "mqbench/cli.hpp"
#include "mqbench/engines.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit::mqbench {

namespace {

// run() narrows the shared verify choices to exactly one configuration, evaluates it and prints
// the result. The option texts are members because CLI11 keeps references to them and writes them
// while parsing, so the object must stay alive and in place from construction until run().
class Eval : public Subcommand {
public:
    explicit Eval(CLI::App& parent)
        : Subcommand(parent.add_subcommand("eval", "one key, random signatures and their hash values in hex")) {
        app_->add_option("--field", field_, "256, 31 or 16 (default 256)")->type_name("F");
        app_->add_option("--scheme", scheme_, "uov or rainbow (default uov)")->type_name("S");
        app_->add_option("--form", form_,
                         form_words_text(true) + " (default alternative; lrs is read as lrs-geometric)")
            ->type_name("FORM");
        app_->add_option("--expander", expander_, "the expander of a seeded form: aes128ctr or shake256 (default aes128ctr)")
            ->type_name("E");
        sizes_.declare(app_, SizeText::Count::one);
        app_->add_option("--engine", engine_, "engine: " + join(verify_engines()) + " or auto (default table)")
            ->type_name("E");
        app_->add_option("--seed", seed_, "seed of the key and the points (default: from the clock)")->type_name("S");
        app_->add_option("--points", points_, "random signatures (default 4)")->type_name("K");
        app_->add_option("--key-out", key_out_, "write the key as full coefficient rows")->type_name("FILE");
        app_->add_flag("--force", force_, "replace the --key-out file if it exists");
    }

    int run(const Arguments&, std::ostream& out, std::ostream& err) override {
        VerifyOptions options = read_verify_choices(sizes_, field_, scheme_, form_, expander_, err);
        // read_verify_choices reads lists, as verify needs them, so eval checks that each list
        // came out with one entry. A single word can still yield two: without --field, two sets of
        // --param in different fields give two fields.
        if (options.expanders.size() != 1) throw UsageError("--expander: eval takes one expander");
        if (options.fields.size() != 1) throw UsageError("--field: eval takes one field");
        if (options.schemes.size() != 1) throw UsageError("--scheme: eval takes one scheme");
        if (options.forms.size() != 1) throw UsageError("--form: eval takes one form");
        options.engines = parse_verify_engines("--engine", engine_);
        if (options.engines.size() != 1) throw UsageError("--engine: eval takes one engine");
        const Scheme scheme = options.schemes.front();
        // Read only now because the sizes needed depend on the scheme, which is known to be single
        // from here on.
        options.sizes = sizes_.one(scheme);
        // 0 is allowed and asks for no signatures; the upper bound of a million fits an int, so
        // the cast loses nothing.
        const int points = static_cast<int>(parse_count("--points", points_, 0, 1'000'000));
        const std::uint64_t seed = seed_from(seed_);
        const VerifyGrid grid = verify_grid(options, Shard{});
        // With one entry in each list the grid holds either one configuration or one skipped line,
        // so front() has something to return. substr(8) cuts the 8 characters of "skipped " that
        // verify_grid puts in front.
        if (grid.configs.empty()) throw UsageError("--form: " + grid.skipped.front().substr(8));
        const VerifyConfig& config = grid.configs.front();
        const std::string problem =
            MemoryBudget::of_this_machine().problem("a key with its working memory", verify_bytes(config));
        if (!problem.empty()) throw UsageError(size_option_names(scheme) + ": " + problem);
        // Opened before the evaluation, so that an existing file without --force is refused before
        // a key is generated.
        std::unique_ptr<OutputFile> key_file;
        if (!key_out_.empty()) 
            key_file = std::make_unique<OutputFile>("mqbench", "--key-out", key_out_, force_ ? Existing::replace : Existing::refuse);

        // The coefficient rows are asked for only when a key file will receive them.
        const Evaluation evaluation = evaluate_points(config, seed, points, key_file != nullptr);
        for (const std::string& line : evaluation.lines) out << line << "\n";
        // The hash lines go out before the key file is committed, so a failing commit costs only
        // the file and the exit status.
        out.flush();
        if (key_file) {
            std::string text;  // a line of coefficients per polynomial
            for (const std::vector<int>& row : evaluation.rows) text += join(row, " ") + "\n";
            std::string error;
            if (!key_file->commit(text, error)) {
                err << "mqbench: " << error << "\n";
                return 1;
            }
        }
        // A seed drawn from the clock is reported, so that the same key and points can be had
        // again with --seed.
        if (seed_.empty()) err << "mqbench: seed " << seed << "\n";
        return 0;
    }

private:
    // The defaults are texts too, so they pass through the same parsers as given values; an empty
    // seed_ or key_out_ means the option was not given.
    std::string field_ = "256", scheme_ = "uov", form_ = "alternative", expander_ = "aes128ctr", engine_ = "table",
                seed_, points_ = "4", key_out_;
    bool force_ = false;
    SizeText sizes_;
};

}  // namespace

std::unique_ptr<Subcommand> add_eval(CLI::App& parent) { return std::make_unique<Eval>(parent); }

}  // namespace mqkit::mqbench
