// mqbench merge: joins the CSV files of a grid's shards into one, checking
// that every configuration is there once.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "mqbench/outputs.hpp"
#include "mqbench/results.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit::mqbench {

namespace {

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

class Merge : public Subcommand {
public:
    explicit Merge(CLI::App& parent)
        : Subcommand(parent.add_subcommand("merge",
                                           "join shard CSV files, checking every configuration is there once")) {
        app_->add_option("files", files_, "CSV files written by mqbench (shards)")->type_name("FILES...");
        app_->add_option("--csv", csv_, "the merged file")->type_name("OUT");
        app_->add_option("--plot", plot_, "draw the merged rows (.svg or .png)")->type_name("FILE");
    }

    int run(const Arguments&, std::ostream& out, std::ostream& err) override {
        return run_merge(files_, csv_, plot_, out, err);
    }

private:
    std::vector<std::string> files_;
    std::string csv_, plot_;
};

}  // namespace

std::unique_ptr<Subcommand> add_merge(CLI::App& parent) { return std::make_unique<Merge>(parent); }

}  // namespace mqkit::mqbench
