/*
 * Gives the programs their shared start: collecting arguments, answering help and version
 * requests, and refusing a wrong call. The helpers that return an optional status share one
 * convention: a value is the exit status to end with, nullopt means that the program goes on.
 */
#include "common/program.hpp"

#ifdef _WIN32
#include <io.h>
#define MQKIT_ISATTY _isatty
#else
#include <unistd.h>
#define MQKIT_ISATTY isatty
#endif

#include <iostream>

#ifndef MQKIT_VERSION
#define MQKIT_VERSION "unknown"
#endif

namespace mqkit {

Arguments arguments_of(int argc, char** argv) {
    Arguments args;
    // Starts at 1 to leave out the program's own name, so args[0] is the first real argument.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

const char* toolkit_version() { return "mqkit " MQKIT_VERSION; }

// Looks at the first argument only; "--help" further back is left to the program.
std::optional<int> answer_help_or_version(const Arguments& args, std::string_view program, std::string_view help,
                                          std::ostream& out) {
    if (args.empty()) return std::nullopt;
    if (args[0] == "--help" || args[0] == "-h") {
        out << help;
        out.flush();
        return 0;
    }
    if (args[0] == "--version") {
        out << program << ", " << toolkit_version() << "\n";
        out.flush();
        return 0;
    }
    return std::nullopt;
}

bool is_terminal(const std::ios& stream) {
    // Streams are recognised by address, so a string stream or a file counts as no terminal.
    if (&stream == &std::cin) return MQKIT_ISATTY(0) == 1;
    if (&stream == &std::cout) return MQKIT_ISATTY(1) == 1;
    if (&stream == &std::cerr || &stream == &std::clog) return MQKIT_ISATTY(2) == 1;
    return false;
}

std::optional<int> take_no_arguments(const Arguments& args, std::string_view program, std::string_view help,
                                     std::ostream& out, std::ostream& err) {
    if (args.empty()) return std::nullopt;
    if (const auto status = answer_help_or_version(args, program, help, out)) return status;
    err << program << ": unknown argument \"" << args[0] << "\"; " << program
        << " takes no arguments (see " << program << " --help)\n";
    return kUsageError;
}

std::optional<int> require_arguments(const Arguments& args, std::string_view program, std::string_view help,
                                     std::ostream& out, std::ostream& err) {
    // Help is answered first; an empty list passes through it and is refused below.
    if (const auto status = answer_help_or_version(args, program, help, out)) return status;
    if (!args.empty()) return std::nullopt;
    err << program << ": no arguments (see " << program << " --help)\n";
    return kUsageError;
}

}  // namespace mqkit
