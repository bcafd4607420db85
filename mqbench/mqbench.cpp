#include "mqbench/mqbench.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

#include "common/memory_budget.hpp"
#include "mqbench/engines.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/machine.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/results.hpp"
#include "mqbench/values.hpp"

#ifndef MQBENCH_PLOT_SCRIPT
#define MQBENCH_PLOT_SCRIPT "mqbench/plot.py"
#endif

extern char** environ;

namespace mqkit {

namespace {

using namespace mqbench;

// ---------------------------------------------------------------------------
// Option values

std::uint64_t parse_count(const std::string& option, const std::string& text, std::uint64_t low,
                          std::uint64_t high) {
    const std::string shown = text.substr(0, 40) + (text.size() > 40 ? "..." : "");
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(option + ": \"" + shown + "\" is not a whole number");
    std::uint64_t value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > high) throw UsageError(option + ": \"" + shown + "\" is beyond " + std::to_string(high));
    }
    if (value < low) throw UsageError(option + ": \"" + shown + "\" is below " + std::to_string(low));
    return value;
}

std::uint64_t seed_from(const std::string& text) {
    if (!text.empty()) return parse_count("--seed", text, 0, UINT32_MAX);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) % UINT32_MAX;
}

// A size option: required when `needed`, otherwise ignored.
std::vector<int> sizes_from(CLI::App* app, const std::string& option, const std::string& text, bool needed,
                            const std::string& scheme) {
    if (!needed) return {};
    if (app->count(option) == 0) throw UsageError(option + ": required for " + scheme);
    return parse_int_list(option, text);
}

// --v and --o when the schemes include UOV, --v1, --o1 and --o2 when they
// include Rainbow (Text: the verify or sign subcommand's).
template <class Text>
Sizes scheme_sizes(CLI::App* app, const Text& t, const std::vector<Scheme>& schemes) {
    const bool uov = std::count(schemes.begin(), schemes.end(), Scheme::uov) > 0;
    const bool rainbow = std::count(schemes.begin(), schemes.end(), Scheme::rainbow) > 0;
    Sizes sizes;
    sizes.v = sizes_from(app, "--v", t.v, uov, "UOV");
    sizes.o = sizes_from(app, "--o", t.o, uov, "UOV");
    sizes.v1 = sizes_from(app, "--v1", t.v1, rainbow, "Rainbow");
    sizes.o1 = sizes_from(app, "--o1", t.o1, rainbow, "Rainbow");
    sizes.o2 = sizes_from(app, "--o2", t.o2, rainbow, "Rainbow");
    return sizes;
}

// ---------------------------------------------------------------------------
// Progress on a terminal

class Progress {
public:
    Progress(std::ostream& err, std::size_t total)
        : on_(&err == &std::cerr && ::isatty(STDERR_FILENO) && total > 0), err_(err), total_(total),
          start_(std::chrono::steady_clock::now()) {}

    void done(std::size_t count) {
        if (!on_) return;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start_;
        const double left = spent.count() / static_cast<double>(count) * static_cast<double>(total_ - count);
        char text[128];
        std::snprintf(text, sizeof text, "\r\033[Kmqbench: %zu of %zu configurations, about %.0f s left", count,
                      total_, left);
        err_ << text << std::flush;
        if (count == total_) err_ << "\r\033[K" << std::flush;
    }

private:
    bool on_;
    std::ostream& err_;
    std::size_t total_;
    std::chrono::steady_clock::time_point start_;
};

// ---------------------------------------------------------------------------
// Files and the plot

std::string plot_script() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = self.parent_path() / "mqbench_plot.py";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return MQBENCH_PLOT_SCRIPT;
}

std::string python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// Runs the plot script on `csv`, writing `image`; "" or what went wrong.
std::string run_plot(const std::string& csv, const std::string& image) {
    const std::string interpreter = python(), script = plot_script();
    std::vector<std::string> words = {interpreter, script, csv, image};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, interpreter.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return "--plot: cannot start " + interpreter;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "--plot: the plot script " + script + " failed (it needs Debian's python3-matplotlib)";
    return "";
}

// The output files of a measuring run, made before it starts.
struct Outputs {
    std::unique_ptr<OutputFile> csv, json, plot;
    std::unique_ptr<OutputFile> plot_data;  // the CSV the plot reads when --csv is not given

    Outputs(const std::string& csv_path, const std::string& json_path, const std::string& plot_path) {
        if (!csv_path.empty()) csv = std::make_unique<OutputFile>("--csv", csv_path);
        if (!json_path.empty()) json = std::make_unique<OutputFile>("--json", json_path);
        if (!plot_path.empty()) {
            const std::string extension = std::filesystem::path(plot_path).extension().string();
            if (extension != ".svg" && extension != ".png")
                throw UsageError("--plot: \"" + plot_path + "\" must end in .svg or .png");
            plot = std::make_unique<OutputFile>("--plot", plot_path);
        }
    }

    // Writes every file; false after a message on `err`.
    bool write(const std::string& csv_content, const std::string& json_content, std::ostream& err) {
        std::string error;
        if (csv && !csv->commit(csv_content, error)) return fail(err, error);
        if (json && !json->commit(json_content, error)) return fail(err, error);
        if (plot) {
            std::string data = csv ? csv->path() : "";
            if (!csv) {
                plot_data = std::make_unique<OutputFile>("--plot", plot->path() + ".csv");
                std::ofstream(plot_data->temporary(), std::ios::binary) << csv_content;
                data = plot_data->temporary();
            }
            error = run_plot(data, plot->temporary());
            if (!error.empty()) return fail(err, error);
            if (!plot->commit_written(error)) return fail(err, error);
        }
        return true;
    }

    static bool fail(std::ostream& err, const std::string& error) {
        err << "mqbench: " << error << "\n";
        return false;
    }
};

struct Common {
    std::string reps, warmup, seed, shard = "1/1", csv, json, plot;
};

void add_common(CLI::App* app, Common& c, const std::string& reps_help) {
    app->add_option("--reps", c.reps, reps_help)->type_name("N");
    app->add_option("--warmup", c.warmup, "unmeasured runs before the measured ones (default: reps/10, at most 1000)")
        ->type_name("N");
    app->add_option("--seed", c.seed, "seed of keys and signatures (default: from the clock; always recorded)")
        ->type_name("S");
    app->add_option("--shard", c.shard, "run the i-th of N disjoint, deterministic parts of the grid")
        ->type_name("i/N");
    app->add_option("--csv", c.csv, "write the rows as CSV")->type_name("FILE");
    app->add_option("--json", c.json, "write the rows, options and machine as JSON")->type_name("FILE");
    app->add_option("--plot", c.plot, "draw the rows (FILE.svg or FILE.png; python3-matplotlib)")->type_name("FILE");
}

// What every row of a run records of its grid.
struct GridStamp {
    long long total;   // configurations of the whole grid
    std::string grid;  // the options that define it
};

// Measures `count` configurations with `measure(i)` (a row or rows), stamps
// each row with the grid and the shard, then prints and writes.
template <class Measure>
int measure_all(std::size_t count, Measure measure, const GridStamp& stamp, const Shard& shard, Outputs& outputs,
                const Arguments& args, std::uint64_t seed, std::ostream& out, std::ostream& err) {
    const Machine machine = describe_machine();
    const std::string shard_text = std::to_string(shard.index) + "/" + std::to_string(shard.count);
    std::vector<Row> rows;
    Progress progress(err, count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t first = rows.size();
        if constexpr (std::is_same_v<decltype(measure(i)), Row>) {
            rows.push_back(measure(i));
        } else {
            for (Row& row : measure(i)) rows.push_back(std::move(row));
        }
        for (std::size_t r = first; r < rows.size(); ++r) {
            rows[r].configs = stamp.total;
            rows[r].shard = shard_text;
            rows[r].grid = stamp.grid;
        }
        progress.done(i + 1);
    }
    fill_speedups(rows);
    print_table(out, rows);
    out << "seed " << seed << "\n";
    out.flush();
    return outputs.write(csv_text(rows, machine), json_text(rows, machine, args, seed), err) ? 0 : 1;
}

// The ticks of every measured run are kept for the quartiles: 800 MB at most.
constexpr std::uint64_t kMaxReps = 100'000'000;

// --reps, or `fallback` when it is not given.
long long reps_from(const Common& c, long long fallback) {
    return c.reps.empty() ? fallback : static_cast<long long>(parse_count("--reps", c.reps, 1, kMaxReps));
}

long long warmup_from(const Common& c, long long reps) {
    if (!c.warmup.empty()) return static_cast<long long>(parse_count("--warmup", c.warmup, 0, kMaxReps));
    return std::min(1000LL, reps / 10);
}

// ---------------------------------------------------------------------------
// Subcommands

struct VerifyText {
    std::string field = "256", scheme = "uov", form = "standard,alternative,cyclic,lrs", v, o, v1, o1, o2,
                engine = "table";
};

int run_verify(CLI::App* app, const VerifyText& t, const Common& c, const Arguments& args, std::ostream& out,
               std::ostream& err) {
    VerifyOptions options;
    options.fields = parse_names<Field>("--field", t.field);
    options.schemes = parse_names<Scheme>("--scheme", t.scheme);
    options.forms = parse_names<mq::Form>("--form", t.form);
    options.sizes = scheme_sizes(app, t, options.schemes);
    options.engines = parse_verify_engines("--engine", t.engine);
    const long long reps = reps_from(c, 10000);
    const long long warmup = warmup_from(c, reps);
    const Shard shard = parse_shard("--shard", c.shard);
    const std::uint64_t seed = seed_from(c.seed);

    const VerifyGrid grid = verify_grid(options, shard);
    const MemoryBudget budget = MemoryBudget::of_this_machine();
    for (const VerifyConfig& config : grid.configs) {
        const std::string problem = budget.problem("a key with its working memory", verify_bytes(config));
        if (!problem.empty())
            throw UsageError(size_option_names(scheme_of(config.shape)) + ": " + shape_label(config.shape) + ": " +
                             problem);
    }
    Outputs outputs(c.csv, c.json, c.plot);
    for (const std::string& line : grid.skipped) err << "mqbench: " << line << "\n";

    const GridStamp stamp{grid.total, "verify field=" + join_names(options.fields) +
                                          " scheme=" + join_names(options.schemes) +
                                          " form=" + join_names(options.forms) + sizes_text(options.sizes) +
                                          " engine=" + join_engines(options.engines) + " reps=" + std::to_string(reps) +
                                          " warmup=" + std::to_string(warmup)};
    return measure_all(
        grid.configs.size(), [&](std::size_t i) { return measure_verify(grid.configs[i], reps, warmup, seed); },
        stamp, shard, outputs, args, seed, out, err);
}

struct QuadText {
    std::string n, L, engine = "m4ri";
};

int run_quad(CLI::App* app, const QuadText& t, const Common& c, const Arguments& args, std::ostream& out,
             std::ostream& err) {
    if (app->count("--n") == 0) throw UsageError("--n: required");
    if (app->count("--L") == 0) throw UsageError("--L: required");
    const std::vector<int> n = parse_int_list("--n", t.n), L = parse_int_list("--L", t.L);
    for (const int x : n)
        if (x < 1 || x > 65535) throw UsageError("--n: " + std::to_string(x) + " is outside 1..65535");
    for (const int x : L)
        if (x < 1) throw UsageError("--L: 0 blocks give no keystream");
    const std::vector<QuadEngine> engines = parse_quad_engines("--engine", t.engine);
    const long long reps = reps_from(c, 20);
    const long long warmup = c.warmup.empty() ? 1 : warmup_from(c, reps);
    const Shard shard = parse_shard("--shard", c.shard);
    const std::uint64_t seed = seed_from(c.seed);

    const QuadGrid grid = quad_grid(n, L, engines, shard);
    const MemoryBudget budget = MemoryBudget::of_this_machine();
    for (const QuadConfig& config : grid.configs) {
        const std::string problem = budget.problem("the cipher's systems and keystream", quad_bytes(config.n, config.L, config.engine));
        if (!problem.empty())
            throw UsageError("--n/--L: n=" + std::to_string(config.n) + " L=" + std::to_string(config.L) + ": " +
                             problem);
    }
    Outputs outputs(c.csv, c.json, c.plot);
    const GridStamp stamp{grid.total, "quad n=" + join(n) + " L=" + join(L) + " engine=" + join_engines(engines) +
                                          " reps=" + std::to_string(reps) + " warmup=" + std::to_string(warmup)};
    return measure_all(
        grid.configs.size(), [&](std::size_t i) { return measure_quad(grid.configs[i], reps, warmup, seed); }, stamp,
        shard, outputs, args, seed, out, err);
}

struct SignText {
    std::string scheme = "uov", structure = "plain,cyclic,lrs", v, o, v1, o1, o2, keygen_reps;
};

int run_sign(CLI::App* app, const SignText& t, const Common& c, const Arguments& args, std::ostream& out,
             std::ostream& err) {
    SignOptions options;
    options.schemes = parse_names<Scheme>("--scheme", t.scheme);
    options.structures = parse_names<sign::Structure>("--structure", t.structure);
    options.sizes = scheme_sizes(app, t, options.schemes);
    const long long reps = reps_from(c, 1000);
    const long long warmup = warmup_from(c, reps);
    const long long keygen_reps = t.keygen_reps.empty()
                                      ? 3
                                      : static_cast<long long>(parse_count("--keygen-reps", t.keygen_reps, 1, kMaxReps));
    const Shard shard = parse_shard("--shard", c.shard);
    const std::uint64_t seed = seed_from(c.seed);

    const SignGrid grid = sign_grid(options, shard);
    Outputs outputs(c.csv, c.json, c.plot);
    for (const std::string& line : grid.skipped) err << "mqbench: " << line << "\n";

    const GridStamp stamp{grid.total, "sign scheme=" + join_names(options.schemes) +
                                          " structure=" + join_names(options.structures) + sizes_text(options.sizes) +
                                          " reps=" + std::to_string(reps) + " warmup=" + std::to_string(warmup) +
                                          " keygen_reps=" + std::to_string(keygen_reps)};
    return measure_all(
        grid.configs.size(),
        [&](std::size_t i) { return measure_sign(grid.configs[i], reps, warmup, keygen_reps, seed); }, stamp, shard,
        outputs, args, seed, out, err);
}

struct EvalText {
    std::string field = "256", scheme = "uov", form = "alternative", v, o, v1, o1, o2, engine = "table", seed,
                points = "4", key_out;
};

int single_size(CLI::App* app, const std::string& option, const std::string& text, const std::string& scheme) {
    const std::vector<int> values = sizes_from(app, option, text, true, scheme);
    if (values.size() != 1) throw UsageError(option + ": eval takes one value");
    return values.front();
}

int run_eval(CLI::App* app, const EvalText& t, std::ostream& out, std::ostream& err) {
    const std::vector<Field> fields = parse_names<Field>("--field", t.field);
    const std::vector<Scheme> schemes = parse_names<Scheme>("--scheme", t.scheme);
    const std::vector<mq::Form> forms = parse_names<mq::Form>("--form", t.form);
    if (fields.size() != 1) throw UsageError("--field: eval takes one field");
    if (schemes.size() != 1) throw UsageError("--scheme: eval takes one scheme");
    if (forms.size() != 1) throw UsageError("--form: eval takes one form");
    const std::vector<VerifyEngine> engines = parse_verify_engines("--engine", t.engine);
    if (engines.size() != 1) throw UsageError("--engine: eval takes one engine");
    VerifyOptions options;
    options.fields = fields;
    options.schemes = schemes;
    options.forms = forms;
    options.engines = engines;
    if (schemes.front() == Scheme::uov) {
        options.sizes.v = {single_size(app, "--v", t.v, "UOV")};
        options.sizes.o = {single_size(app, "--o", t.o, "UOV")};
    } else {
        options.sizes.v1 = {single_size(app, "--v1", t.v1, "Rainbow")};
        options.sizes.o1 = {single_size(app, "--o1", t.o1, "Rainbow")};
        options.sizes.o2 = {single_size(app, "--o2", t.o2, "Rainbow")};
    }
    const int points = static_cast<int>(parse_count("--points", t.points, 0, 1'000'000));
    const std::uint64_t seed = seed_from(t.seed);
    const VerifyGrid grid = verify_grid(options, Shard{});
    if (grid.configs.empty()) throw UsageError("--form: " + grid.skipped.front().substr(8));
    const VerifyConfig& config = grid.configs.front();
    const std::string problem =
        MemoryBudget::of_this_machine().problem("a key with its working memory", verify_bytes(config));
    if (!problem.empty()) throw UsageError(size_option_names(schemes.front()) + ": " + problem);
    std::unique_ptr<OutputFile> key_file;
    if (!t.key_out.empty()) key_file = std::make_unique<OutputFile>("--key-out", t.key_out);

    const Evaluation evaluation = evaluate_points(config, seed, points, key_file != nullptr);
    for (const std::string& line : evaluation.lines) out << line << "\n";
    out.flush();
    if (key_file) {
        std::string text;
        for (const std::vector<int>& row : evaluation.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) text += ' ';
                text += std::to_string(row[i]);
            }
            text += '\n';
        }
        std::string error;
        if (!key_file->commit(text, error)) {
            err << "mqbench: " << error << "\n";
            return 1;
        }
    }
    if (t.seed.empty()) err << "mqbench: seed " << seed << "\n";
    return 0;
}

// Joins shard files: same header, same grid, every configuration once.
int run_merge(const std::vector<std::string>& files, const std::string& csv_path, const std::string& plot_path,
              std::ostream& out, std::ostream& err) {
    if (files.empty()) throw UsageError("merge: name the CSV files to join");
    if (csv_path.empty()) throw UsageError("--csv: required (the merged file)");
    Outputs outputs(csv_path, "", plot_path);

    const std::vector<std::string> header = csv_header();
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::size_t config_column = column("config"), configs_column = column("configs"),
                      grid_column = column("grid"), operation_column = column("operation");
    // (config, operation) -> (line, file): `sign` gives a configuration a row per operation.
    std::map<std::pair<long long, std::string>, std::pair<std::string, std::string>> rows;
    std::string grid;
    long long configs = -1;
    for (const std::string& file : files) {
        std::ifstream input(file, std::ios::binary);
        if (!input) {
            err << "mqbench: merge: cannot read \"" << file << "\"\n";
            return 1;
        }
        std::string line;
        bool first = true;
        long long number = 0;
        while (std::getline(input, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::vector<std::string> fields = parse_csv_line(line);
            if (fields == header) {
                first = false;
                continue;  // concatenated files repeat it
            }
            const std::string where = file + " line " + std::to_string(number);
            if (first) {
                err << "mqbench: merge: " << file << " does not start with mqbench's CSV header\n";
                return 1;
            }
            if (fields.size() != header.size()) {
                err << "mqbench: merge: " << where << " has " << fields.size() << " fields, not " << header.size()
                    << "\n";
                return 1;
            }
            long long config = -1, total = -1;
            try {
                config = std::stoll(fields[config_column]);
                total = std::stoll(fields[configs_column]);
            } catch (const std::exception&) {
                err << "mqbench: merge: " << where << " has no configuration number\n";
                return 1;
            }
            if (grid.empty()) {
                grid = fields[grid_column];
                configs = total;
            } else if (fields[grid_column] != grid || total != configs) {
                err << "mqbench: merge: " << where << " belongs to another grid (" << fields[grid_column]
                    << ") than the first row (" << grid << ")\n";
                return 1;
            }
            const std::string& operation = fields[operation_column];
            const auto [at, inserted] = rows.try_emplace({config, operation}, line, where);
            if (!inserted) {
                err << "mqbench: merge: configuration " << config << (operation.empty() ? "" : " " + operation)
                    << " appears twice: " << at->second.second << " and " << where << "\n";
                return 1;
            }
        }
    }
    if (rows.empty()) {
        err << "mqbench: merge: no rows in the files given\n";
        return 1;
    }
    // A configuration lacking one of the operations seen counts as missing.
    std::map<long long, std::set<std::string>> operations;
    std::set<std::string> every_operation;
    for (const auto& [key, line] : rows) {
        operations[key.first].insert(key.second);
        every_operation.insert(key.second);
    }
    std::vector<long long> missing;
    for (long long i = 0; i < configs; ++i)
        if (!operations.count(i) || operations[i] != every_operation) missing.push_back(i);
    if (!missing.empty() || static_cast<long long>(operations.size()) != configs) {
        err << "mqbench: merge: " << missing.size() << " of " << configs << " configurations are missing (numbers";
        for (std::size_t i = 0; i < missing.size() && i < 20; ++i) err << " " << missing[i];
        err << (missing.size() > 20 ? " ...)" : ")") << "; run the shards that hold them\n";
        return 1;
    }
    std::string text = csv_line(header);
    for (const auto& [config, line] : rows) text += line.first + "\n";
    if (!outputs.write(text, "", err)) return 1;
    out << "mqbench: merged " << operations.size() << " configurations from " << files.size() << " files into "
        << csv_path << "\n";
    return 0;
}

const char* const kDescription =
    "mqbench: measures the toolkit's verifiers, the QUAD cipher and key generation, signing and\n"
    "verification with the signing library over grids of configurations,\n"
    "prints a table of medians and writes CSV, JSON and plots.\n"
    "LIST is a,b,c or a range from:to:step (both ends included). Exit status: 0; 2 for a\n"
    "command line that cannot be used (nothing measured); 1 when a run or merge fails.";

}  // namespace

int run_mqbench(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
    (void)in;
    if (!args.empty() && args[0] == "--version") {
        out << "mqbench, " << toolkit_version() << "\n";
        return 0;
    }
    static const std::set<std::string> subcommands = {"verify", "quad", "sign", "eval", "merge"};
    if (!args.empty() && args[0].rfind("-", 0) != 0 && !subcommands.count(args[0])) {
        err << "mqbench: unknown subcommand \"" << args[0].substr(0, 40)
            << "\"; the subcommands are verify, quad, sign, eval and merge (see mqbench --help)\n";
        return kUsageError;
    }
    CLI::App app{kDescription, "mqbench"};
    app.require_subcommand(1);

    VerifyText vt;
    Common vc;
    CLI::App* verify = app.add_subcommand("verify", "every verifier of the benchmarks over a grid");
    verify->add_option("--field", vt.field, "fields: 256, 31 (default 256)")->type_name("LIST");
    verify->add_option("--scheme", vt.scheme, "schemes: uov, rainbow (default uov)")->type_name("LIST");
    verify->add_option("--form", vt.form, "forms: standard, alternative, cyclic, lrs (default all; lrs in GF(256) only)")
        ->type_name("LIST");
    verify->add_option("--v", vt.v, "UOV vinegar variables")->type_name("LIST");
    verify->add_option("--o", vt.o, "UOV oil variables (polynomials)")->type_name("LIST");
    verify->add_option("--v1", vt.v1, "Rainbow first-layer vinegar variables")->type_name("LIST");
    verify->add_option("--o1", vt.o1, "Rainbow first-layer polynomials")->type_name("LIST");
    verify->add_option("--o2", vt.o2, "Rainbow second-layer polynomials")->type_name("LIST");
    verify->add_option("--engine", vt.engine, "engines: " + join(verify_engines()) + ", auto (the best this processor runs; default table)")
        ->type_name("LIST");
    add_common(verify, vc, "measured verifications per configuration (default 10000)");

    QuadText qt;
    Common qc;
    CLI::App* quad = app.add_subcommand("quad", "the QUAD cipher's keystream: ticks per keystream bit");
    quad->add_option("--n", qt.n, "state bits")->type_name("LIST");
    quad->add_option("--L", qt.L, "keystream blocks of n bits")->type_name("LIST");
    quad->add_option("--engine", qt.engine,
                     "engines: " + join(quad_engines()) + ", auto or fast (the best this processor runs; default m4ri)")
        ->type_name("LIST");
    add_common(quad, qc, "measured keystream runs per configuration (default 20)");

    SignText st;
    Common sc;
    CLI::App* sign = app.add_subcommand("sign", "key generation, signing and verification with the signing library");
    sign->add_option("--scheme", st.scheme, "schemes: uov, rainbow (default uov)")->type_name("LIST");
    sign->add_option("--structure", st.structure,
                     "public-key structures: plain, cyclic, lrs (default all; lrs for UOV with v >= o only)")
        ->type_name("LIST");
    sign->add_option("--v", st.v, "UOV vinegar variables")->type_name("LIST");
    sign->add_option("--o", st.o, "UOV oil variables (polynomials)")->type_name("LIST");
    sign->add_option("--v1", st.v1, "Rainbow first-layer vinegar variables")->type_name("LIST");
    sign->add_option("--o1", st.o1, "Rainbow first-layer polynomials")->type_name("LIST");
    sign->add_option("--o2", st.o2, "Rainbow second-layer polynomials")->type_name("LIST");
    sign->add_option("--keygen-reps", st.keygen_reps, "measured key generations per configuration (default 3)")
        ->type_name("N");
    add_common(sign, sc, "measured signatures and verifications per configuration (default 1000)");

    EvalText et;
    CLI::App* eval = app.add_subcommand("eval", "one key, random signatures and their hash values in hex");
    eval->add_option("--field", et.field, "256 or 31 (default 256)")->type_name("F");
    eval->add_option("--scheme", et.scheme, "uov or rainbow (default uov)")->type_name("S");
    eval->add_option("--form", et.form, "standard, alternative, cyclic or lrs (default alternative)")
        ->type_name("FORM");
    eval->add_option("--v", et.v, "UOV vinegar variables")->type_name("N");
    eval->add_option("--o", et.o, "UOV oil variables")->type_name("N");
    eval->add_option("--v1", et.v1, "Rainbow first-layer vinegar variables")->type_name("N");
    eval->add_option("--o1", et.o1, "Rainbow first-layer polynomials")->type_name("N");
    eval->add_option("--o2", et.o2, "Rainbow second-layer polynomials")->type_name("N");
    eval->add_option("--engine", et.engine, "engine: " + join(verify_engines()) + " or auto (default table)")->type_name("E");
    eval->add_option("--seed", et.seed, "seed of the key and the points (default: from the clock)")->type_name("S");
    eval->add_option("--points", et.points, "random signatures (default 4)")->type_name("K");
    eval->add_option("--key-out", et.key_out, "write the key as full coefficient rows")->type_name("FILE");

    std::vector<std::string> merge_files;
    std::string merge_csv, merge_plot;
    CLI::App* merge = app.add_subcommand("merge", "join shard CSV files, checking every configuration is there once");
    merge->add_option("files", merge_files, "CSV files written by mqbench (shards)")->type_name("FILES...");
    merge->add_option("--csv", merge_csv, "the merged file")->type_name("OUT");
    merge->add_option("--plot", merge_plot, "draw the merged rows (.svg or .png)")->type_name("FILE");

    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "mqbench: " << e.what() << " (see mqbench --help)\n";
        return kUsageError;
    }
    try {
        if (verify->parsed()) return run_verify(verify, vt, vc, args, out, err);
        if (quad->parsed()) return run_quad(quad, qt, qc, args, out, err);
        if (sign->parsed()) return run_sign(sign, st, sc, args, out, err);
        if (eval->parsed()) return run_eval(eval, et, out, err);
        return run_merge(merge_files, merge_csv, merge_plot, out, err);
    } catch (const UsageError& e) {
        err << "mqbench: " << e.what() << "\n";
        return kUsageError;
    } catch (const std::exception& e) {  // a failure after the run started (allocation, engine)
        err << "mqbench: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace mqkit
