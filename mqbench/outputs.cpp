/*
 * Runs a grid of measurements and turns its rows into a table, a CSV file, a JSON file and a plot.
 * An Outputs object sets up the files first; measure_all then takes over the rows of an earlier
 * run if asked, measures the rest, records CSV lines after each configuration, fills in the
 * speed-ups, prints the table and has Outputs commit the files. The plot is drawn by a Python
 * child process that gets the rows and the image through inherited descriptors. The UsageErrors
 * thrown here come before the first measurement; a failed write ends in status 1 instead.
 */
#include "mqbench/outputs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "common/memory_budget.hpp"
#include "mqbench/machine.hpp"

#ifndef MQBENCH_PLOT_SCRIPT
// The fallback when no script lies beside the executable. This default is relative, so it resolves
// against the directory mqbench is started from; a build can define another path.
#define MQBENCH_PLOT_SCRIPT "mqbench/plot.py"
#endif

extern char** environ;

namespace mqkit::mqbench {

namespace {

// ---------------------------------------------------------------------------
// Progress on a terminal

class Progress {
public:
    // Shows progress only when err is std::cerr itself and standard error is a terminal, so a
    // redirected log or another stream gets no control sequences.
    Progress(std::ostream& err, std::size_t total)
        : on_(&err == &std::cerr && ::isatty(STDERR_FILENO) && total > 0), err_(err), total_(total),
          start_(std::chrono::steady_clock::now()) {}

    // count is the number of configurations finished and starts at 1, since it divides. The
    // estimate assumes the rest take the average time so far: 30 s for 3 of 12 gives 30 / 3 * 9 =
    // 90 s left.
    void done(std::size_t count) {
        if (!on_) return;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start_;
        const double left = spent.count() / static_cast<double>(count) * static_cast<double>(total_ - count);
        char text[128];
        // The carriage return and the erase sequence clear the previous text first, so a shorter
        // line leaves no remains of a longer one.
        std::snprintf(text, sizeof text, "\r\033[Kmqbench: %zu of %zu configurations, about %.0f s left", count,
                      total_, left);
        err_ << text << std::flush;
        // The last call wipes the line, so that the table starts on a clean one.
        if (count == total_) err_ << "\r\033[K" << std::flush;
    }

private:
    bool on_;
    std::ostream& err_;
    std::size_t total_;
    std::chrono::steady_clock::time_point start_;
};

// ---------------------------------------------------------------------------
// The plot

std::string plot_script() {
    std::error_code ec;
    // The link gives the real location of the running program, whatever the working directory or
    // the name it was started by. If it cannot be read, or no mqbench_plot.py lies beside the
    // program, the compiled-in path is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = self.parent_path() / "mqbench_plot.py";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return MQBENCH_PLOT_SCRIPT;
}

// Prefers the system's interpreter, the one that sees Debian's matplotlib package; the bare name
// is left for posix_spawnp to look up in PATH.
std::string python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// A descriptor >= 10 (never one the child's dup2 targets) on the same file.
int high_copy(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 10); }

// Runs the plot script with `arguments`, descriptors 3 and 4 of the child
// being `image` and `data` (-1: none); whether it ran and exited 0.
bool run_plot_script(std::vector<std::string> arguments, std::string& problem, int image = -1, int data = -1) {
    const std::string interpreter = python(), script = plot_script();
    std::vector<std::string> words = {interpreter, script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, so words must not change or go away until the
    // child has started. The null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Copying to 10 and above first keeps the two dup2 steps from colliding. If data were
    // descriptor 3, putting image on 3 would overwrite it before it was moved to 4. The copies
    // close on exec, while the dup2 targets 3 and 4 stay open in the script.
    const int copies[2] = {image >= 0 ? high_copy(image) : -1, data >= 0 ? high_copy(data) : -1};
    for (int i = 0; i < 2; ++i)
        if (copies[i] >= 0) posix_spawn_file_actions_adddup2(&actions, copies[i], 3 + i);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, interpreter.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closed before either return below, so that a failed start leaks no descriptor.
    for (const int copy : copies)
        if (copy >= 0) ::close(copy);
    // posix_spawnp returns the error number itself, with 0 for success.
    if (started != 0) {
        problem = "--plot: cannot start " + interpreter;
        return false;
    }
    int status = 0;
    // Only a normal exit with status 0 counts; a script ended by a signal is a failure too.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem = "--plot: the plot script " + script + " failed (it needs Debian's python3-matplotlib)";
        return false;
    }
    return true;
}

// Draws `csv_content` into `image` (through its descriptor, so nothing is
// opened by name); "" or what went wrong.
std::string run_plot(const std::string& csv_content, const OutputFile& image) {
    // Holds the rows in an anonymous memory file, so the script can read them like a file although
    // none is created on disk.
    const int data = ::memfd_create("mqbench-plot-data", MFD_CLOEXEC);
    if (data < 0) return std::string("--plot: cannot hold the plot's rows: ") + std::strerror(errno);
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from where it stopped; an error
    // leaves done short, which is tested below.
    while (done < csv_content.size()) {
        const ssize_t wrote = ::write(data, csv_content.data() + done, csv_content.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    std::string problem;
    if (done == csv_content.size()) {
        // ".svg" becomes "svg". The constructor of Outputs admits only .svg and .png, so there is
        // a dot to cut off.
        const std::string format = std::filesystem::path(image.path()).extension().string().substr(1);
        // The script gets the rows as its first argument and the image as its second. The writes
        // above left the offset of data at its end, but on Linux opening /dev/fd/4 starts again at
        // offset 0, so no rewind is needed. The result can be dropped because problem stays empty
        // on success.
        run_plot_script({"/dev/fd/4", "/dev/fd/3", format}, problem, image.descriptor(), data);
    } else {
        problem = std::string("--plot: cannot hold the plot's rows: ") + std::strerror(errno);
    }
    ::close(data);
    return problem;
}

// Whether two paths name one file (which need not exist yet).
bool same_file(const std::string& a, const std::string& b) {
    // Two unnamed files are not the same file; without this, leaving out two options would be
    // refused.
    if (a.empty() || b.empty()) return false;
    std::error_code ec_a, ec_b;
    // Makes both paths absolute and resolves links in the part that exists, so "rows.csv" and
    // "./rows.csv" compare equal. If either cannot be resolved, the texts are compared as given.
    const std::filesystem::path x = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ec_a),
                                y = std::filesystem::weakly_canonical(std::filesystem::absolute(b), ec_b);
    return ec_a || ec_b ? a == b : x == y;
}

// Returns false so that a caller can report an error and clear its success flag in one statement.
bool fail(std::ostream& err, const std::string& error) {
    err << "mqbench: " << error << "\n";
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Files

Outputs::Outputs(const std::string& csv_path, const std::string& json_path, const std::string& plot_path,
                 Replacing replacing) {
    // One file named twice would keep only the last written.
    const std::pair<const char*, const std::string*> named[] = {
        {"--csv", &csv_path}, {"--json", &json_path}, {"--plot", &plot_path}};
    // Compares each name with those before it, so every pair is checked once and the message names
    // the later option first, as in --json being also the --csv file.
    for (std::size_t i = 0; i < std::size(named); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (!named[i].second->empty() && same_file(*named[i].second, *named[j].second))
                throw UsageError(std::string(named[i].first) + ": \"" + *named[i].second + "\" is also the " +
                                 named[j].first + " file");
    if (replacing.append && !replacing.force && csv_path.empty())
        throw UsageError("--append: adds rows to a --csv file; name one");
    // Applies to the JSON file and the plot as it stands. For the CSV file --append takes
    // precedence, even together with --force.
    const Existing existing = replacing.force ? Existing::replace : Existing::refuse;
    if (!csv_path.empty())
        csv_ = std::make_unique<OutputFile>("mqbench", "--csv", csv_path, replacing.append ? Existing::append : existing,
                                            csv_line(csv_header()));
    if (!json_path.empty()) json_ = std::make_unique<OutputFile>("mqbench", "--json", json_path, existing);
    resume_ = replacing.resume;
    if (!plot_path.empty()) {
        const std::string extension = std::filesystem::path(plot_path).extension().string();
        if (extension != ".svg" && extension != ".png")
            throw UsageError("--plot: \"" + plot_path + "\" must end in .svg or .png");
        plot_ = std::make_unique<OutputFile>("mqbench", "--plot", plot_path, existing);
        // Before anything is measured: a plot that cannot be drawn would
        // be known only at the end of the grid.
        std::string problem;
        if (!run_plot_script({"--check"}, problem)) throw UsageError(problem + "; nothing was measured");
    }
}

bool Outputs::record(const std::string& csv_lines, std::string& error) {
    // No CSV file counts as success, because measure_all stops measuring as soon as this returns
    // false.
    if (!csv_) return true;
    csv_->keep_when_interrupted();
    return csv_->append(csv_lines, error);
}

// The text is handed over in full before measuring starts, so nothing has to be put together when
// the signal comes. It names the seed because read_resumed accepts only rows of the same seed.
void Outputs::say_how_to_resume(std::uint64_t seed) {
    if (!csv_) return;
    const std::string& kept = csv_->interrupted_path();
    csv_->set_interrupted_message("\nmqbench: interrupted; the rows measured so far are in " + kept +
                                  "; to measure only the rest, run the same command with --seed " +
                                  std::to_string(seed) + " --resume " + kept + "\n");
}

std::string Outputs::keep_rows() { return csv_ && csv_->keep_rows() ? csv_->interrupted_path() : ""; }

bool Outputs::write(const std::string& csv_content, const std::string& json_content, std::ostream& err) {
    // Each file on its own: one that fails leaves the others written.
    bool written = true;
    std::string error;
    if (csv_ && !csv_->commit(csv_content, error)) {
        // The path is mentioned only if a file is there, so the message does not send the user to
        // rows that were not kept.
        const std::string kept = csv_->interrupted_path();
        written = fail(err, error + (std::filesystem::exists(kept) ? "; the rows measured are in " + kept : ""));
    }
    if (json_ && !json_->commit(json_content, error)) written = fail(err, error);
    if (plot_) {
        // Assigning here also clears an error left by the CSV or JSON file, which would otherwise
        // be reported again as the plot's. The image is committed only if the script succeeded.
        error = run_plot(csv_content, *plot_);
        if (error.empty() && !plot_->commit_written(error)) error = error.empty() ? "--plot: failed" : error;
        if (!error.empty()) written = fail(err, error);
    }
    return written;
}

// ---------------------------------------------------------------------------
// A measuring run

std::map<long long, std::vector<Row>> read_resumed(std::istream& input, const std::string& path,
                                                   const GridStamp& stamp, const std::string& shard,
                                                   std::uint64_t seed, const Machine& machine) {
    const std::vector<std::string> header = csv_header();
    // Finds a column by its name, so the checks do not depend on the order of csv_header. The name
    // must be one of the header's.
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    // The columns that must equal this run's values; a difference in any of them would mix
    // measurements that cannot be compared in one table.
    const std::pair<const char*, std::string> same[] = {
        {"grid", stamp.grid},         {"configs", std::to_string(stamp.total)}, {"seed", std::to_string(seed)},
        {"shard", shard},             {"version", machine.version},             {"compiler", machine.compiler},
        {"build_flags", machine.flags}, {"cpu_model", machine.cpu_model}};
    std::map<long long, std::vector<Row>> rows;
    std::set<std::pair<long long, std::string>> seen;
    std::string line;
    long long number = 0;
    while (std::getline(input, line)) {
        ++number;
        const std::string where = "--resume: " + path + " line " + std::to_string(number);
        const std::vector<std::string> fields = parse_csv_line(line);
        if (fields == header) continue;  // concatenated files repeat it
        if (number == 1) throw UsageError(where + ": not mqbench's CSV header");
        if (fields.size() != header.size())
            throw UsageError(where + " has " + std::to_string(fields.size()) + " fields, not " +
                             std::to_string(header.size()));
        for (const auto& [name, mine] : same) {
            const std::string& theirs = fields[column(name)];
            if (theirs != mine)
                throw UsageError(where + ": its " + name + " \"" + theirs.substr(0, 60) + "\" is not this run's \"" +
                                 mine.substr(0, 60) +
                                 "\"; only rows of the same command (grid, seed, shard) on the same build and "
                                 "processor can be resumed");
        }
        Row row;
        try {
            // Text that is not a number is reported with the line it stands on, as a UsageError
            // like the other refusals.
            row = row_from_csv(fields);
        } catch (const std::invalid_argument& e) {
            throw UsageError(where + ": " + e.what());
        }
        if (row.config < 0 || row.config >= stamp.total)
            throw UsageError(where + ": configuration " + std::to_string(row.config) + " is beyond the grid");
        // The operation is part of the key because one sign configuration gives several rows, such
        // as keygen, sign and verify. Only the same pair twice is a duplicate.
        if (!seen.insert({row.config, row.operation}).second)
            throw UsageError(where + ": configuration " + std::to_string(row.config) + " appears twice");
        rows[row.config].push_back(std::move(row));
    }
    if (input.bad()) throw UsageError("--resume: reading \"" + path + "\" failed");
    // A configuration counts as done with every row it gives (sign: three, or four).
    for (auto it = rows.begin(); it != rows.end();) {
        const Row& first = it->second.front();
        // An interrupted run can leave a configuration with part of its rows. If a key needing
        // four sign rows has three, all three are dropped and the configuration is measured again.
        // An unknown command or variant has no operations, so its rows are dropped as well.
        it = it->second.size() == operations_of(first.command, first.variant).size() ? std::next(it) : rows.erase(it);
    }
    return rows;
}


int measure_all(std::size_t count, const std::function<std::vector<Row>(std::size_t)>& measure,
                const GridStamp& stamp, const Shard& shard, Outputs& outputs, const Arguments& args,
                std::uint64_t seed, std::ostream& out, std::ostream& err) {
    if (stamp.total == 0)
        throw UsageError("every configuration of the grid is skipped (see the lines above): nothing to measure");
    // Every row holds the grid's text, and so do its CSV line and JSON object.
    const std::uint64_t row_bytes = sizeof(Row) + 3 * stamp.grid.size() + 4096;
    // Asks before measuring, so that a grid too large for memory is refused at once and not after
    // hours. With a grid text of 100 characters, each configuration is reckoned at 300 + 4096
    // bytes plus the Row itself.
    const std::string problem = MemoryBudget::of_this_machine().problem(
        "the rows of " + std::to_string(count) + " configurations", count * row_bytes);
    if (!problem.empty()) throw UsageError(problem + "; give shorter lists");
    const Machine machine = describe_machine();
    const std::string shard_text = std::to_string(shard.index) + "/" + std::to_string(shard.count);
    std::map<long long, std::vector<Row>> resumed;
    if (!outputs.resume().empty()) {
        std::ifstream input(outputs.resume(), std::ios::binary);
        if (!input)
            throw UsageError("--resume: cannot read \"" + outputs.resume() + "\": " + std::strerror(errno));
        resumed = read_resumed(input, outputs.resume(), stamp, shard_text, seed, machine);
        std::size_t taken = 0;
        // Counts the configurations of this run found in the file. If the file holds 0, 4 and 9
        // and this run measures 0, 4 and 8, taken is 2 but the file has 3, and the run is refused.
        for (std::size_t i = 0; i < count; ++i) taken += resumed.count(stamp.index_of(i));
        if (taken != resumed.size())
            throw UsageError("--resume: " + outputs.resume() + " holds configurations this run does not measure");
        err << "mqbench: --resume: " << taken << " of " << count << " configurations from " << outputs.resume()
            << "; measuring the other " << count - taken << "\n";
    }
    outputs.say_how_to_resume(seed);
    std::vector<Row> rows;
    Progress progress(err, count);
    std::string error;
    // The header goes first, so that the recorded rows are a complete CSV file that --resume can
    // read.
    bool recorded = outputs.record(csv_line(csv_header()), error);
    for (std::size_t i = 0; recorded && i < count; ++i) {
        std::string lines;  // without speed-ups, which need the whole group
        // Without index_of the key is -1, which is never found, since read_resumed refuses
        // negative configurations.
        const auto done = resumed.find(stamp.index_of ? stamp.index_of(i) : -1);
        // Resumed rows are moved out of the map, as each configuration is visited once. They pass
        // through the same stamping and recording as measured ones, so the new CSV file holds both
        // and can itself be resumed.
        for (Row& row : done != resumed.end() ? std::move(done->second) : measure(i)) {
            row.configs = stamp.total;
            row.shard = shard_text;
            row.grid = stamp.grid;
            lines += csv_line(csv_fields(row, machine));
            rows.push_back(std::move(row));
        }
        // Recorded once per configuration, so an interruption costs at most the one being
        // measured. A failure ends the loop.
        recorded = outputs.record(lines, error);
        progress.done(i + 1);
    }
    // Must wait until all rows are there, since a row's baseline can come from a later
    // configuration.
    fill_speedups(rows);
    // What was measured is shown also when a file failed.
    print_table(out, rows, stamp.grid.substr(0, stamp.grid.find(' ')));
    out << "seed " << seed << "\n";
    out.flush();
    if (!recorded) {
        const std::string kept = outputs.keep_rows();
        fail(err, error + "; the run stopped after " + std::to_string(rows.size()) + " rows" +
                      (kept.empty() ? "" : "; the rows written before are in " + kept));
        return 1;
    }
    // Both texts are built again from the rows, so the final CSV file carries the speed-ups just
    // filled in.
    return outputs.write(csv_text(rows, machine), json_text(rows, machine, args, seed), err) ? 0 : 1;
}

}  // namespace mqkit::mqbench
