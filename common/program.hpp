#pragma once
// What every program's entry shares. Each program is
//   int run_<program>(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
// returning its exit status, with a one-line main; tests and fuzz targets call
// the same entry.

#include <ios>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mqkit {

// The command-line arguments after the program's name.
using Arguments = std::vector<std::string>;
Arguments arguments_of(int argc, char** argv);

// Exit status of a command line that cannot be used.
inline constexpr int kUsageError = 2;

// A command line or an output path that cannot be used: the message names
// the option; the program ends with kUsageError before doing its work.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "mqkit 0.2.0 (commit abc1234)", or without the commit where the build did
// not know it.
const char* toolkit_version();

// `--help` / `-h` write `help` and `--version` the version line on `out`; the
// status (0) comes back. Anything else: nullopt, the program goes on.
std::optional<int> answer_help_or_version(const Arguments& args, std::string_view program, std::string_view help,
                                          std::ostream& out);

// Whether `stream` is a terminal: std::cin, std::cout or std::cerr
// (std::clog) on a descriptor that is one. Any other stream (a test's string
// stream) is not.
bool is_terminal(const std::ios& stream);

// For programs that take no arguments: help and version as above; any other
// argument is refused with a message on `err` and kUsageError. nullopt: no
// arguments, run the program.
std::optional<int> take_no_arguments(const Arguments& args, std::string_view program, std::string_view help,
                                     std::ostream& out, std::ostream& err);

// For programs that need arguments: help and version as above; an empty
// command line is refused with a message on `err` and kUsageError. nullopt:
// parse the arguments.
std::optional<int> require_arguments(const Arguments& args, std::string_view program, std::string_view help,
                                     std::ostream& out, std::ostream& err);

}  // namespace mqkit
