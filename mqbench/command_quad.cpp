// mqbench quad: the cipher's keystream over a grid of state sizes, block
// counts and engines.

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

// run() checks the lists, builds this shard's part of the grid, and hands measure_all a callback
// that measures one configuration at a time.
class Quad : public Subcommand {
public:
    explicit Quad(CLI::App& parent)
        : Subcommand(parent.add_subcommand("quad", "the QUAD cipher's keystream: ticks per keystream bit")) {
        app_->add_option("--n", n_, "state bits")->type_name("LIST");
        app_->add_option("--L", L_, "keystream blocks of n bits")->type_name("LIST");
        app_->add_option("--engine", engine_,
                         "engines: " + join(quad_engines()) +
                             ", auto or fast (the best this processor runs; default m4ri)")
            ->type_name("LIST");
        measure_.declare(app_, "measured keystream runs per configuration (default 20)",
                         "seed of the cipher's systems, keys and IVs");
    }

    int run(const Arguments& args, std::ostream& out, std::ostream& err) override {
        // The two lists have no default. They are checked here, not by CLI11, so that a missing
        // one is a UsageError like the other refusals.
        if (app_->count("--n") == 0) throw UsageError("--n: required");
        if (app_->count("--L") == 0) throw UsageError("--L: required");
        const std::vector<int> n = parse_int_list("--n", n_), L = parse_int_list("--L", L_);
        for (const int x : n)
            if (x < 1 || x > 65535) throw UsageError("--n: " + std::to_string(x) + " is outside 1..65535");
        for (const int x : L)
            if (x < 1) throw UsageError("--L: 0 blocks give no keystream");
        const std::vector<QuadEngine> engines = parse_quad_engines("--engine", engine_);
        const long long reps = measure_.measured_runs(20);
        // One warmup run is the default here, where warmup_runs would give reps/10, that is 2 for
        // the default 20 runs. A given --warmup is still read by warmup_runs.
        const long long warmup = measure_.warmup.empty() ? 1 : measure_.warmup_runs(reps);
        const Shard shard = measure_.shard_of();
        const std::uint64_t seed = seed_from(measure_.seed);

        const QuadGrid grid = quad_grid(n, L, engines, shard);
        const MemoryBudget budget = MemoryBudget::of_this_machine();
        // grid.configs holds this shard's configurations only, so a part is not refused for a size
        // that another part measures.
        for (const QuadConfig& config : grid.configs) {
            const std::string problem =
                budget.problem("the cipher's systems and keystream", quad_bytes(config.n, config.L, config.engine));
            if (!problem.empty())
                throw UsageError("--n/--L: n=" + std::to_string(config.n) + " L=" + std::to_string(config.L) + ": " +
                                 problem);
        }
        // Constructed after the last check on the options, so a refused grid never reaches the
        // output files.
        Outputs outputs(measure_.csv, measure_.json, measure_.plot, {measure_.force, measure_.append, measure_.resume});
        // The stamp describes the whole grid: its total and options are the same in every shard,
        // for example "quad n=128 L=4 engine=m4ri reps=20 warmup=1". The callback turns a position
        // in this shard's list into the configuration's number in the whole grid. It refers to the
        // local grid, which lives until measure_all returns.
        const GridStamp stamp{grid.total, "quad n=" + join(n) + " L=" + join(L) + " engine=" + join_names(engines) +
                                              " reps=" + std::to_string(reps) + " warmup=" + std::to_string(warmup),
                              [&](std::size_t i) { return grid.configs[i].index; }};
        // measure_all expects a list of rows per configuration; the cipher gives one, hence the
        // vector around it.
        return measure_all(
            grid.configs.size(),
            [&](std::size_t i) { return std::vector<Row>{measure_quad(grid.configs[i], reps, warmup, seed)}; }, stamp,
            shard, outputs, args, seed, out, err);
    }

private:
    std::string n_, L_, engine_ = "m4ri";
    MeasureText measure_;
};

}  // namespace

std::unique_ptr<Subcommand> add_quad(CLI::App& parent) { return std::make_unique<Quad>(parent); }

}  // namespace mqkit::mqbench
