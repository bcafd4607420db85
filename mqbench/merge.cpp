// mqbench merge: joins the CSV files of a grid's shards into one, checking
// that every configuration is there once and that every part comes from the
// same grid, seed, build and processor.

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/numbers.hpp"
#include "mqbench/outputs.hpp"
#include "mqbench/results.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit::mqbench {

namespace {

// Columns that must be equal in every row of a merge: rows of different
// grids, seeds (different keys), builds or processors cannot be compared.
const char* const kShared[] = {"grid", "configs", "seed", "version", "compiler", "build_flags", "cpu_model"};

// Thrown for parts that cannot be merged and caught in run_merge, which prints the message and
// returns 1. Wrong command lines use UsageError instead, which run_merge lets pass to its caller.
struct Failure {
    std::string message;
};

// The rows of the parts, keyed by (config, operation): `sign` gives a
// configuration a row per operation.
class Parts {
public:
    explicit Parts(std::vector<std::string> header) : header_(std::move(header)) {}

    // Reads one part; throws Failure.
    void read(const std::string& file) {
        // first stays true until the header has been seen, so a file has to begin with it. A file
        // without any line adds nothing and raises no failure here. Header lines count in number
        // too, so messages give the line's true position in the file.
        std::istringstream input(whole_file(file));
        std::string line;
        bool first = true;
        long long number = 0;
        while (std::getline(input, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::vector<std::string> fields = parse_csv_line(line);
            if (fields == header_) {
                first = false;
                continue;  // concatenated files repeat it
            }
            // A first line that starts with the same column name is taken for a header with
            // different columns, and the message says how they differ. Anything else is reported
            // as no header at all.
            if (first && !fields.empty() && fields.front() == header_.front())
                throw Failure{file + " has other columns than this mqbench writes (" + column_change(fields) +
                              "): another version wrote it; merge it with that version"};
            if (first) throw Failure{file + " does not start with mqbench's CSV header"};
            add(fields, line, file + " line " + std::to_string(number));
        }
    }

    // The merged text; throws Failure when a configuration is missing.
    std::string text(std::size_t& configurations) const {
        // Besides giving a clear message, this guards json(), which reads the first row without
        // checking that there is one. Call text() first.
        if (rows_.empty()) throw Failure{"no rows in the files given"};
        // A configuration lacking one of the operations it gives counts as missing.
        std::map<long long, std::set<std::string>> operations;
        for (const auto& [key, row] : rows_) operations[key.first].insert(key.second);
        long long complete = 0;
        // Comparing sizes is enough, because add() admits only operations the configuration can
        // have and the set holds each once. A configuration that expects 4 operations and has 3 is
        // not complete. Configuration numbers are below configs_, so complete equals configs_ only
        // when none is missing.
        for (const auto& [config, seen] : operations) complete += seen.size() == expected_.at(config);
        if (complete != configs_) {
            std::string message = std::to_string(configs_ - complete) + " of " + std::to_string(configs_) +
                                  " configurations are missing (numbers";
            // The first 20 lie within the rows present plus 20.
            int listed = 0;
            for (long long i = 0; i < configs_; ++i) {
                const auto found = operations.find(i);
                if (found != operations.end() && found->second.size() == expected_.at(i)) continue;
                // The 21st missing number ends the loop, so a huge grid is not walked to its end.
                // With 1000000 configurations of which 3 are complete, it stops at i = 23 at the
                // latest.
                if (++listed > 20) {
                    message += " ...";
                    break;
                }
                message += ' ';
                message += std::to_string(i);
            }
            throw Failure{message + "); " + shards_to_run()};
        }
        // Set only on success, where the number of configurations seen equals configs_.
        configurations = operations.size();
        std::string text = csv_line(header_);
        // The map's order decides the output: by configuration number, then by operation name,
        // whatever the order of the files or of their rows. Each line is written as it was read,
        // without its carriage return.
        for (const auto& [key, row] : rows_) text += row.line + "\n";
        return text;
    }

    // The merged rows as a run's --json writes them: the machine and build
    // as the first row records them (every row has the same processor model,
    // build and version), `arguments` the merge's own command line.
    std::string json(const Arguments& arguments) const {
        const auto field = [&](const char* name) -> const std::string& { return first_[column(name)]; };
        Machine machine;
        machine.cpu_model = field("cpu_model");
        machine.cpu_flags = field("cpu_flags");
        machine.compiler = field("compiler");
        machine.flags = field("build_flags");
        machine.version = field("version");
        const std::string where = first_where_ + ": ";
        // These three columns are not compared between rows and are parsed only here, from the
        // first row. A value that is not a number in range throws Failure, so JSON output can be
        // refused even after text() has accepted the rows.
        machine.tsc_hz = static_cast<double>(number(where, "tsc_hz", field("tsc_hz"), LLONG_MAX));
        machine.cores = static_cast<unsigned>(number(where, "cores", field("cores"), UINT_MAX));
        machine.memory_bytes = static_cast<std::uint64_t>(number(where, "memory_bytes", field("memory_bytes"), LLONG_MAX));
        std::vector<Row> rows;
        for (const auto& [key, row] : rows_) rows.push_back(row.row);
        return json_text(rows, machine, arguments, rows.front().seed);
    }

private:
    // How a header of another version differs from this one's: "without
    // variant", "with extra", or "in another order".
    std::string column_change(const std::vector<std::string>& theirs) const {
        // Names up to five columns found in from but not in in, each cut to 40 characters. With 7
        // such columns it gives five names and ", ...".
        const auto missing = [](const std::vector<std::string>& from, const std::vector<std::string>& in) {
            std::string names;
            int count = 0;
            for (const std::string& name : from)
                if (std::find(in.begin(), in.end(), name) == in.end() && ++count <= 5)
                    names += (names.empty() ? "" : ", ") + name.substr(0, 40);
            return count > 5 ? names + ", ..." : names;
        };
        const std::string lacking = missing(header_, theirs), extra = missing(theirs, header_);
        if (lacking.empty() && extra.empty()) return "in another order";
        return (lacking.empty() ? "" : "without " + lacking) + (lacking.empty() || extra.empty() ? "" : "; ") +
               (extra.empty() ? "" : "with " + extra);
    }

    // A part's bytes; throws Failure with the reason it cannot be read.
    static std::string whole_file(const std::string& file) {
        // Takes the error number as an argument because errno may change before the message is
        // built.
        const auto failure = [&](int error) { return Failure{"cannot read \"" + file + "\": " + std::strerror(error)}; };
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw failure(errno);
        std::string content;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal has lost nothing and is simply repeated.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // Saved before close(), which may overwrite errno. 0 stands for the end of the
                // file, where the content is complete.
                const int error = got < 0 ? errno : 0;
                ::close(fd);
                if (error != 0) throw failure(error);
                return content;
            }
            content.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Which shards to run again: those that gave no row, named as --shard takes them.
    std::string shards_to_run() const {
        // Without one N shared by all rows there is no shard to name, so the advice stays general.
        if (shard_count_ <= 0) return "run the shards that hold them";
        std::vector<std::string> silent;
        // Shards are numbered from 1. If N is 4 and rows came from shards 1 and 3, silent holds
        // "2/4" and "4/4", and the message suggests --shard 2/4 "and so on".
        for (int i = 1; i <= shard_count_; ++i)
            if (!shards_.count(i)) silent.push_back(std::to_string(i) + "/" + std::to_string(shard_count_));
        if (silent.empty())
            return "every shard of " + std::to_string(shard_count_) +
                   " gave rows, so one did not finish: run again the shard whose run stopped (--resume takes the "
                   "rows it kept)";
        std::string names;
        for (std::size_t i = 0; i < silent.size() && i < 20; ++i) names += (i ? ", " : "") + silent[i];
        if (silent.size() > 20) names += ", ...";
        return "no rows came from " + std::string(silent.size() == 1 ? "shard " : "shards ") + names +
               ": run " + (silent.size() == 1 ? "it" : "them") + " again (--shard " + silent.front() +
               (silent.size() == 1 ? ")" : " and so on)");
    }

    // An unknown name would give header_.size(), one past the last field, so callers must pass
    // names that the header holds.
    std::size_t column(const std::string& name) const {
        return static_cast<std::size_t>(std::find(header_.begin(), header_.end(), name) - header_.begin());
    }

    // Accepts 0 to high and throws Failure otherwise. high must not exceed LLONG_MAX, or the cast
    // of the result could overflow.
    static long long number(const std::string& where, const char* name, const std::string& text, long long high) {
        std::string problem;
        const std::optional<std::uint64_t> value = option_number(name, text, 0, static_cast<std::uint64_t>(high), problem);
        if (!value) throw Failure{where + ": " + problem};
        return static_cast<long long>(*value);
    }

    // Checks one row and stores it. The field count comes first, since every later lookup uses the
    // header's position as an index into fields. The order after that matters as well: the command
    // is checked before its operations are looked up, and the row's own numbers before it can
    // become the reference for the others.
    void add(const std::vector<std::string>& fields, const std::string& line, const std::string& where) {
        if (fields.size() != header_.size())
            throw Failure{where + " has " + std::to_string(fields.size()) + " fields, not " +
                          std::to_string(header_.size())};
        const auto field = [&](const char* name) -> const std::string& { return fields[column(name)]; };
        const std::string& command = field("command");
        const std::string& operation = field("operation");
        if (command != "verify" && command != "quad" && command != "sign")
            throw Failure{where + ": command \"" + command.substr(0, 40) + "\" is not verify, quad or sign"};
        const std::vector<std::string> operations = operations_of(command, field("variant"));
        if (operations.empty())
            throw Failure{where + ": variant \"" + field("variant").substr(0, 40) + "\" is not one of " + command + "'s"};
        if (std::find(operations.begin(), operations.end(), operation) == operations.end())
            throw Failure{where + ": operation \"" + operation.substr(0, 40) + "\" does not belong to " + command};
        const long long configs = number(where, "configs", field("configs"), LLONG_MAX);
        number(where, "seed", field("seed"), UINT32_MAX);
        if (configs == 0) throw Failure{where + ": configs is 0, yet the row is one of them"};
        const long long config = number(where, "config", field("config"), LLONG_MAX);
        if (config >= configs)
            throw Failure{where + ": configuration " + std::to_string(config) + " is beyond the grid of " +
                          std::to_string(configs) + " configurations (numbers 0 to " + std::to_string(configs - 1) + ")"};
        // The first row to get this far, of whichever file, becomes the reference. It then passes
        // the comparisons below against itself.
        if (first_.empty()) {
            first_ = fields;
            first_where_ = where;
            configs_ = configs;
        }
        // grid is also among the shared columns. Testing it first gives a message about the grid
        // instead of the general one about seed, build and processor.
        if (field("grid") != first_[column("grid")])
            throw Failure{where + " belongs to another grid (" + field("grid") + ") than the first row (" +
                          first_[column("grid")] + ")"};
        // The columns are compared as text. As configs is one of them, the configs_ taken from the
        // first row holds for every row stored.
        for (const char* name : kShared) {
            const std::string& mine = field(name);
            const std::string& theirs = first_[column(name)];
            if (mine != theirs)
                throw Failure{where + ": its " + name + " \"" + mine.substr(0, 60) + "\" differs from \"" +
                              theirs.substr(0, 60) + "\" of " + first_where_ +
                              "; the parts of a grid must share seed, build and processor"};
        }
        note_shard(field("shard"));
        // Noted before the row is stored, so text() finds an entry for every configuration in
        // rows_.
        expected_[config] = operations.size();
        Row row;
        try {
            row = row_from_csv(fields);
        } catch (const std::invalid_argument& e) {
            // Turned into a Failure, the only type run_merge catches, and given the file and line.
            throw Failure{where + ": " + e.what()};
        }
        // On a duplicate key try_emplace leaves the stored entry as it is, so at still tells where
        // the first copy came from and the message can name both places.
        const auto [at, inserted] = rows_.try_emplace({config, operation}, Line{line, where, std::move(row)});
        if (!inserted)
            throw Failure{"configuration " + std::to_string(config) + (operation.empty() ? "" : " " + operation) +
                          " appears twice: " + at->second.where + " and " + where};
    }

    // "i/N": the shards seen, while every row names the same N.
    void note_shard(const std::string& text) {
        Shard shard;
        try {
            shard = parse_shard("shard", text);
        } catch (const UsageError&) {
            shard_count_ = -1;  // not a shard's row: no shard to name
            return;
        }
        // 0 means that no row has been noted yet. Rows "1/4" and "2/4" keep the count at 4, a
        // following "1/3" makes it -1, and a later "3/4" leaves it there, because 4 differs from
        // -1.
        if (shard_count_ == 0) shard_count_ = shard.count;
        if (shard.count != shard_count_) shard_count_ = -1;
        shards_.insert(shard.index);
    }

    int shard_count_ = 0;  // -1 once the rows disagree
    std::set<int> shards_;
    std::vector<std::string> header_;
    // Fields of the reference row; empty until there is one, which is how add() recognises the
    // first row.
    std::vector<std::string> first_;
    std::string first_where_;
    long long configs_ = 0;
    std::map<long long, std::size_t> expected_;  // config -> its operations
    // Keeps the text for the merged CSV, the file and line for the message about duplicates, and
    // the parsed row for the JSON.
    struct Line {
        std::string line, where;
        Row row;  // what the line holds
    };
    std::map<std::pair<long long, std::string>, Line> rows_;  // by (config, operation)
};

// Joins shard files: same header, same grid, every configuration once.
int run_merge(const std::vector<std::string>& files, const std::string& csv_path, const std::string& json_path,
              const std::string& plot_path, bool force, const Arguments& args, std::ostream& out, std::ostream& err) {
    if (files.empty()) throw UsageError("merge: name the CSV files to join");
    if (csv_path.empty() && json_path.empty() && plot_path.empty())
        throw UsageError("merge: name what to write: --csv FILE, --json FILE or --plot FILE (any of them)");
    Outputs outputs(csv_path, json_path, plot_path, {force, false, ""});

    Parts parts(csv_header());
    std::string text, json;
    std::size_t configurations = 0;
    // Everything is read, checked and built in memory before outputs.write() is called, so a
    // Failure from any part leaves before that call. json stays empty unless a JSON path was
    // given.
    try {
        for (const std::string& file : files) parts.read(file);
        text = parts.text(configurations);
        if (!json_path.empty()) json = parts.json(args);
    } catch (const Failure& failure) {
        err << "mqbench: merge: " << failure.message << "\n";
        return 1;
    }
    if (!outputs.write(text, json, err)) return 1;
    std::string written;
    bool to_standard_output = false;
    // Collects the names for the closing message, as in "all.csv, all.json". One "-" among the
    // three paths is enough to send that message to err.
    for (const std::string* path : {&csv_path, &json_path, &plot_path}) {
        if (!path->empty()) written += (written.empty() ? "" : ", ") + *path;
        to_standard_output = to_standard_output || *path == "-";
    }
    // After a file written to standard output, the line would spoil it.
    (to_standard_output ? err : out) << "mqbench: merged " << configurations << " configurations from "
                                     << files.size() << " files into " << written << "\n";
    return 0;
}

// The options are bound to the members below by reference, so the object must stay in place and
// alive while the command line is parsed. run() may be called only after that, when the members
// hold the values given.
class Merge : public Subcommand {
public:
    explicit Merge(CLI::App& parent)
        : Subcommand(parent.add_subcommand("merge",
                                           "join shard CSV files, checking every configuration is there once")) {
        app_->add_option("files", files_, "CSV files written by mqbench (shards)")->type_name("FILES...");
        app_->add_option("--csv", csv_, "the merged file")->type_name("OUT");
        app_->add_option("--json", json_, "the merged rows as JSON, as a run's --json writes them")->type_name("FILE");
        app_->add_option("--plot", plot_, "draw the merged rows (.svg or .png)")->type_name("FILE");
        app_->add_flag("--force", force_, "replace output files that exist");
    }

    int run(const Arguments& args, std::ostream& out, std::ostream& err) override {
        return run_merge(files_, csv_, json_, plot_, force_, args, out, err);
    }

private:
    std::vector<std::string> files_;
    std::string csv_, json_, plot_;
    bool force_ = false;
};

}  // namespace

// The caller owns the result and has to keep it until parent has parsed the command line and the
// subcommand has run, since parent's options write into it.
std::unique_ptr<Subcommand> add_merge(CLI::App& parent) { return std::make_unique<Merge>(parent); }

}  // namespace mqkit::mqbench
