#pragma once
// What the subcommands share on the command line: the options several of them
// declare, and the checks that turn their text into the typed values of a
// grid. Every refusal is a UsageError naming the option.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "mqbench/lists.hpp"
#include "mqbench/values.hpp"

namespace CLI {
class App;
}

namespace mqkit::mqbench {

// The ticks of every measured run are kept for the quartiles: 800 MB at most.
inline constexpr std::uint64_t kMaxReps = 100'000'000;

// A whole number in low..high.
std::uint64_t parse_count(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high);

// --seed's value, or one from the clock when it is not given.
std::uint64_t seed_from(const std::string& text);

// The options of a measuring subcommand (verify, quad, sign): runs, seed,
// shard and output files.
struct MeasureText {
    std::string reps, warmup, seed, shard = "1/1", csv, json, plot;
    bool force = false, append = false;
    std::string resume;

    // `seed_help` says what the seed draws.
    void declare(CLI::App* app, const std::string& reps_help, const std::string& seed_help);
    // --reps, or `fallback` when it is not given.
    long long measured_runs(long long fallback) const;
    // --warmup, or reps/10 (at most 1000) when it is not given.
    long long warmup_runs(long long reps) const;
    // --shard; a part of several needs --seed, or each part would draw its
    // own keys from the clock.
    Shard shard_of() const;
};

// The size options of values.hpp on one subcommand, declared in the order of
// size_options(). Bound by reference: declare() once, then never copied.
class SizeText {
public:
    enum class Count { lists, one };

    SizeText() = default;
    SizeText(const SizeText&) = delete;
    SizeText& operator=(const SizeText&) = delete;

    // The size options and --param.
    void declare(CLI::App* app, Count count);
    // The schemes of --scheme (its text, or its default), or without
    // --scheme and with --param the sets' schemes; the fields of --field
    // likewise.
    std::vector<Scheme> schemes(const std::string& scheme_text) const;
    std::vector<Field> fields(const std::string& field_text) const;
    // The lists of the sizes the schemes need, each then required unless a
    // set of --param is of that scheme; the others are ignored. The sets
    // come along, each of one of the schemes.
    Sizes lists(const std::vector<Scheme>& schemes) const;
    // One value of each size `scheme` needs, or one set of that scheme (eval).
    Sizes one(Scheme scheme) const;
    // Whether a size option or --param is given.
    bool given() const;
    // With --variant and no sizes: `options` (those that shape the sizes'
    // grid alone) refused when given, as having nothing to act on.
    void refuse_without_sizes(const std::vector<std::string>& options) const;

private:
    std::vector<int> list(std::size_t option) const;
    // --param's sets in the order given; none without it.
    std::vector<const mq::ParameterSet*> sets() const;
    bool has_set_of(Scheme scheme) const;

    CLI::App* app_ = nullptr;
    std::vector<std::string> text_;
    std::string param_;
};

struct VerifyOptions;

// The fields, schemes, forms and expanders of verify and eval from their
// options' texts; the forms' notes go to `err`.
VerifyOptions read_verify_choices(const SizeText& sizes, const std::string& field, const std::string& scheme,
                                  const std::string& form, const std::string& expander, std::ostream& err);

}  // namespace mqkit::mqbench
