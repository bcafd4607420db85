#pragma once
// The subcommands of mqbench. Each declares its options on its own CLI11
// subcommand of `parent` (in the order `--help` lists them); once the command
// line is parsed, run() turns their text into typed options and runs. A
// command line that cannot be used is a UsageError (status 2, nothing
// measured); a run or merge that fails returns 1.

#include <memory>
#include <ostream>

#include "common/program.hpp"

namespace CLI {
class App;
}

namespace mqkit::mqbench {

class Subcommand {
public:
    explicit Subcommand(CLI::App* app) : app_(app) {}
    Subcommand(const Subcommand&) = delete;  // CLI11 holds references to the options' text
    Subcommand& operator=(const Subcommand&) = delete;
    virtual ~Subcommand() = default;

    bool parsed() const;
    virtual int run(const Arguments& args, std::ostream& out, std::ostream& err) = 0;

protected:
    CLI::App* app_;
};

std::unique_ptr<Subcommand> add_verify(CLI::App& parent);
std::unique_ptr<Subcommand> add_quad(CLI::App& parent);
std::unique_ptr<Subcommand> add_sign(CLI::App& parent);
std::unique_ptr<Subcommand> add_eval(CLI::App& parent);
std::unique_ptr<Subcommand> add_merge(CLI::App& parent);

}  // namespace mqkit::mqbench
