#include "mqbench/cli.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>

#include "common/numbers.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit::mqbench {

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
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) % UINT32_MAX;
}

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
}

long long MeasureText::measured_runs(long long fallback) const {
    return reps.empty() ? fallback : static_cast<long long>(parse_count("--reps", reps, 1, kMaxReps));
}

long long MeasureText::warmup_runs(long long runs) const {
    if (!warmup.empty()) return static_cast<long long>(parse_count("--warmup", warmup, 0, kMaxReps));
    return std::min(1000LL, runs / 10);
}

Shard MeasureText::shard_of() const {
    const Shard part = parse_shard("--shard", shard);
    if (part.count > 1 && seed.empty())
        throw UsageError("--shard: " + shard + " needs --seed: the parts of a grid must draw the same keys to be merged");
    return part;
}

void SizeText::declare(CLI::App* app, Count count) {
    app_ = app;
    text_.resize(size_options().size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const SizeOption& option = size_options()[i];
        const std::string_view help = count == Count::lists ? option.help : option.help_one;
        app->add_option(std::string(option.name), text_[i], std::string(help))
            ->type_name(count == Count::lists ? "LIST" : "N");
    }
}

std::vector<int> SizeText::list(std::size_t i) const {
    const SizeOption& option = size_options()[i];
    const std::string name(option.name);
    if (app_->count(name) == 0) throw UsageError(name + ": required for " + std::string(label(option.scheme)));
    return parse_int_list(name, text_[i]);
}

Sizes SizeText::lists(const std::vector<Scheme>& schemes) const {
    Sizes sizes;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const SizeOption& option = size_options()[i];
        if (std::count(schemes.begin(), schemes.end(), option.scheme) > 0) sizes.*option.values = list(i);
    }
    return sizes;
}

Sizes SizeText::one(Scheme scheme) const {
    Sizes sizes;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const SizeOption& option = size_options()[i];
        if (option.scheme != scheme) continue;
        sizes.*option.values = list(i);
        if ((sizes.*option.values).size() != 1) throw UsageError(std::string(option.name) + ": eval takes one value");
    }
    return sizes;
}

bool Subcommand::parsed() const { return app_->parsed(); }

}  // namespace mqkit::mqbench
