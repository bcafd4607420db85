// mqbench sign: key generation, signing and verification with the signing
// library over a grid of schemes, sizes and public-key structures.

#include <CLI/CLI.hpp>

#include "mqbench/cli.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/outputs.hpp"
#include "mqbench/subcommands.hpp"
#include "sign/ct_gf256.hpp"

namespace mqkit::mqbench {

namespace {

// A run may cover two kinds of keys: the toolkit's, spanned by fields, schemes, sizes and
// structures, and those of the standard's variants. run() fills SignOptions for either or both,
// and sign_grid puts them into one numbered list.
class Sign : public Subcommand {
public:
    explicit Sign(CLI::App& parent)
        : Subcommand(parent.add_subcommand("sign",
                                           "key generation, signing and verification with the signing library")) {
        app_->add_option("--field", field_, "fields: 256, 16 (default 256)")->type_name("LIST");
        app_->add_option("--scheme", scheme_, "schemes: uov, rainbow (default uov)")->type_name("LIST");
        app_->add_option("--structure", structure_,
                         "public-key structures: plain, cyclic, lrs-recurrence (for UOV with v >= o only), seeded, "
                         "cyclic-seeded (each with every --expander; seeded-shake256 and the like name one) "
                         "(default " + default_sign_structures_text() +
                             "; lrs is read as lrs-recurrence, standard and alternative as plain)")
            ->type_name("LIST");
        app_->add_option("--expander", expander_,
                         "expanders of the seeded structures named alone: aes128ctr, shake256 (default aes128ctr)")
            ->type_name("LIST");
        sizes_.declare(app_, SizeText::Count::lists);
        app_->add_option("--variant", variant_,
                         "standard UOV variants, beside or instead of the sizes: " + uov::variant_list() +
                             " (round 2's sets, round 3's with -r3; any case; each in its own field; rows keygen, sign, verify with the hash of a "
                             "32-byte message, and verify-expanding for pkc and pkc-skc keys)")
            ->type_name("LIST");
        // The help names every kernel set, whether this processor runs it or not; the refusal in
        // run() lists only those that run here.
        std::string sets;
        for (const sign::ct::Backend& backend : sign::ct::backends()) sets += (sets.empty() ? "" : ", ") + std::string(backend.name);
        app_->add_option("--kernels", kernels_,
                         "the constant-time kernel set for secrets: " + sets +
                             " (default: the fastest this processor runs; it verifies on the engine's backend of that name; the rows name what ran)")
            ->type_name("NAME");
        app_->add_option("--keygen-reps", keygen_reps_, "measured key generations per configuration (default 3)")
            ->type_name("N");
        measure_.declare(app_, "measured signatures and verifications per configuration (default 1000)",
                         "seed of keys, hashes and vinegar values");
    }

    int run(const Arguments& args, std::ostream& out, std::ostream& err) override {
        SignOptions options;
        if (app_->count("--variant") > 0) options.variants = parse_variants("--variant", variant_);
        // The toolkit's keys where sizes are given (or no variant is).
        const bool toolkit = options.variants.empty() || sizes_.given();
        // False only when --variant comes without sizes. With neither given the branch is taken,
        // and lists() then refuses the missing sizes.
        if (toolkit) {
            options.fields = sizes_.fields(field_);
            options.schemes = sizes_.schemes(scheme_);
            std::vector<std::string> notes;
            // The expanders are parsed first because a seeded structure named alone is paired with
            // each of them. The notes are collected in a vector and then written to standard error
            // with the program's name.
            options.structures = read_sign_structures("--structure", structure_,
                                                      parse_names<mq::Expander>("--expander", expander_), notes);
            for (const std::string& note : notes) err << "mqbench: " << note << "\n";
            options.sizes = sizes_.lists(options.schemes);
        } else {
            // These four shape only the toolkit's keys, so "--variant" with "--field 16" and no
            // sizes is refused, not silently ignored.
            sizes_.refuse_without_sizes({"--field", "--scheme", "--structure", "--expander"});
            // Emptied so that sign_grid's loops over fields and schemes run zero times and only
            // the variants are numbered.
            options.fields.clear();
            options.schemes.clear();
        }
        const long long reps = measure_.measured_runs(1000);
        // With the default 1000 runs this gives 100 warmup runs.
        const long long warmup = measure_.warmup_runs(reps);
        // At least one key generation is measured. The upper bound of 100 million fits a long
        // long, so the cast keeps the value.
        const long long keygen_reps =
            keygen_reps_.empty() ? 3 : static_cast<long long>(parse_count("--keygen-reps", keygen_reps_, 1, kMaxReps));
        // Comes before seed_from: a part of several shards without --seed must be refused, and
        // seed_from would draw a seed from the clock instead.
        const Shard shard = measure_.shard_of();
        const std::uint64_t seed = seed_from(measure_.seed);

        // use() both tests and selects the set, so it has to run before anything is signed.
        // Without --kernels it is not called and the default choice stands.
        if (!kernels_.empty() && !sign::ct::use(kernels_)) {
            std::string sets;
            for (const sign::ct::Backend& backend : sign::ct::backends())
                if (backend.runs_here()) sets += std::string(sets.empty() ? "" : ", ") + backend.name;
            throw UsageError("--kernels " + kernels_ + ": not a kernel set this processor runs (" + sets + ")");
        }
        // Has to follow a successful use(), since it asks which set is now selected. The stamp
        // below then reads the same for a former name and for today's.
        if (!kernels_.empty()) kernels_ = sign::ct::kernels_name();  // a former name ("gfni") as today's
        const SignGrid grid = sign_grid(options, shard);
        // Opened once the options and the grid have been accepted, so a UsageError from sign_grid
        // leaves the output files untouched.
        Outputs outputs(measure_.csv, measure_.json, measure_.plot, {measure_.force, measure_.append, measure_.resume});
        for (const std::string& line : grid.skipped) err << "mqbench: " << line << "\n";

        // The field only when it is not GF(256) alone: the stamps of earlier runs stay valid.
        const bool gf256 = options.fields == std::vector<Field>{Field::gf256};
        // With GF(256) alone the text begins " scheme="; with GF(16) alone, or with both fields, "
        // field=" comes first. For a run of variants only it is empty, whatever gf256 says.
        const std::string keys =
            toolkit ? " " + (gf256 ? "" : "field=" + join_names(options.fields) + " ") + "scheme=" +
                          join_names(options.schemes) + " structure=" + join_names(options.structures) +
                          sizes_text(options.sizes)
                    : "";
        // The variants and the kernel set are written only when given, so a grid without them has
        // a stamp without these words. The total counts the configurations of all shards, and the
        // callback gives a configuration's number among them.
        const GridStamp stamp{grid.total, "sign" + keys +
                                              (options.variants.empty() ? "" : " variant=" + variant_names(options.variants)) +
                                              " reps=" + std::to_string(reps) +
                                              " warmup=" + std::to_string(warmup) +
                                              " keygen_reps=" + std::to_string(keygen_reps) +
                                              (kernels_.empty() ? "" : " kernels=" + kernels_),
                              [&](std::size_t i) { return grid.configs[i].index; }};
        // One configuration yields several rows, such as key generation, signing and verification,
        // so measure_sign's list is passed on as it is.
        return measure_all(
            grid.configs.size(),
            [&](std::size_t i) { return measure_sign(grid.configs[i], reps, warmup, keygen_reps, seed); },
            stamp, shard, outputs, args, seed, out, err);
    }

private:
    // The defaults are kept as texts and parsed like given ones. The three without a default are
    // empty when not given, and run() takes an empty keygen_reps_ as 3 and an empty kernels_ as no
    // choice made.
    std::string field_ = "256", scheme_ = "uov", structure_ = default_sign_structures_text(), expander_ = "aes128ctr", keygen_reps_,
                kernels_, variant_;
    SizeText sizes_;
    MeasureText measure_;
};

}  // namespace

std::unique_ptr<Subcommand> add_sign(CLI::App& parent) { return std::make_unique<Sign>(parent); }

}  // namespace mqkit::mqbench
