#pragma once
// The outputs of a run: progress on a terminal while it measures, then the
// table on standard output and the files (CSV, JSON, the plot drawn by
// plot.py). The files are opened before anything is measured, so a path that
// cannot be written is refused first.

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/program.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/results.hpp"

namespace mqkit::mqbench {

// What the options say of files that exist: --force replaces them, --append
// adds a CSV's rows to those of an existing one with the same columns.
// --resume names the rows of an earlier run to keep instead of measuring them.
struct Replacing {
    bool force = false, append = false;
    std::string resume;
};

// The output files of a run: "" for a file not wanted.
class Outputs {
public:
    // Throws UsageError naming the option of a file that cannot be made (see
    // OutputFile), or of a plot that is neither .svg nor .png.
    Outputs(const std::string& csv_path, const std::string& json_path, const std::string& plot_path,
            Replacing replacing = {});

    // The CSV file's rows as they are measured, so that a run ended by a
    // signal keeps them (see OutputFile); false with `error` when writing fails.
    bool record(const std::string& csv_lines, std::string& error);
    // Keeps the rows recorded under interrupted_path(); the path, or "".
    std::string keep_rows();
    // What a signal's message says besides where the rows are: how to go on.
    void say_how_to_resume(std::uint64_t seed);
    // The --resume file ("" for none).
    const std::string& resume() const { return resume_; }

    // Writes every file and draws the plot; false after a message on `err`
    // for each file that failed.
    bool write(const std::string& csv_content, const std::string& json_content, std::ostream& err);

private:
    std::unique_ptr<OutputFile> csv_, json_, plot_;
    std::string resume_;
};

// What every row of a run records of its grid.
struct GridStamp {
    long long total;   // configurations of the whole grid
    std::string grid;  // the options that define it
    // The index in the whole grid of the i-th configuration measured.
    std::function<long long(std::size_t)> index_of;
};

// The rows of a --resume file (`path` for messages) by configuration, those
// of a configuration with only some of its rows left out. Every row must be
// of this run's grid, seed, shard, build and processor; anything else is a
// UsageError naming the line.
std::map<long long, std::vector<Row>> read_resumed(std::istream& input, const std::string& path,
                                                   const GridStamp& stamp, const std::string& shard,
                                                   std::uint64_t seed, const Machine& machine);

// Measures `count` configurations with `measure(i)` (the rows of
// configuration i), stamps each row with the grid and the shard, then prints
// the table and the seed and writes the files: exit status 0, or 1 when a file
// fails. With --resume, the configurations whose rows that file holds (of
// the same grid, seed, shard, build and processor: else a UsageError) are
// taken from it instead of measured.
int measure_all(std::size_t count, const std::function<std::vector<Row>(std::size_t)>& measure,
                const GridStamp& stamp, const Shard& shard, Outputs& outputs, const Arguments& args,
                std::uint64_t seed, std::ostream& out, std::ostream& err);

}  // namespace mqkit::mqbench
