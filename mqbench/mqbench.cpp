/*
 * Turns an argument list into one run of a subcommand and an exit status. The first word is
 * checked by hand, then CLI11 parses the whole list against the options that the add_ functions
 * attached to the app, and the subcommand that was parsed runs. Exceptions from that run become a
 * message on err and status 2 or 1.
 */
#include "mqbench/mqbench.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "common/command_line.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/subcommands.hpp"

namespace mqkit {

namespace {

using namespace mqbench;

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
    // The first word names the subcommand; CLI11 would only say that one is required.
    if (!args.empty() && !subcommands.count(args[0]) && args[0] != "--help" && args[0] != "-h") {
        // Shows the option without its value and at most 40 characters of it: "--seed=5" is
        // reported as "--seed". Without an "=", find gives npos and the limit of 40 applies.
        if (args[0].rfind("-", 0) == 0)
            err << "mqbench: unknown option " << args[0].substr(0, std::min<std::size_t>(args[0].find('='), 40))
                << "; a subcommand (verify, quad, sign, eval or merge) comes first, its options after it (see "
                   "mqbench --help)\n";
        else
            err << "mqbench: unknown subcommand \"" << args[0].substr(0, 40)
                << "\"; the subcommands are verify, quad, sign, eval and merge (see mqbench --help)\n";
        return kUsageError;
    }
    CLI::App app{kDescription, "mqbench"};
    app.require_subcommand(1);
    // These objects must stay alive until the loop below, which asks each whether it was parsed
    // and then runs it.
    std::unique_ptr<Subcommand> added[] = {add_verify(app), add_quad(app), add_sign(app), add_eval(app),
                                           add_merge(app)};
    const std::string version = std::string("mqbench, ") + toolkit_version();
    app.set_version_flag("--version", version, "print the version and exit");
    // The app's flag covers only the top level; this lets "mqbench verify --version" answer too.
    for (CLI::App* subcommand : app.get_subcommands({}))
        subcommand->set_version_flag("--version", version, "print the version and exit");

    // A status here means parsing already settled the outcome, so no subcommand runs.
    if (const auto status = parse_command_line(app, args, "mqbench", out, err)) return *status;
    try {
        for (const std::unique_ptr<Subcommand>& subcommand : added)
            if (subcommand->parsed()) return subcommand->run(args, out, err);
        return 0;  // not reached: CLI11 requires one subcommand
    } catch (const UsageError& e) {
        err << "mqbench: " << e.what() << "\n";
        return kUsageError;
    } catch (const std::exception& e) {  // a failure after the run started (allocation, engine)
        err << "mqbench: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace mqkit
