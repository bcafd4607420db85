#pragma once
// Command lines parsed by CLI11 the one way every program does: the refusal
// message, its exit status, and help and version when the parser declares
// them. Part of mqkit_common where the build has CLI11 (not the cross builds).

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "common/program.hpp"

namespace mqkit {

// Parses `args` with `app`, then runs `checks` (rules of the program's own,
// which throw CLI::ValidationError or another CLI::ParseError to refuse). A
// refusal is "PROGRAM: WHAT (see PROGRAM --help)" on `err` and kUsageError;
// help and version flags that `app` declares are answered on `out`, status 0.
// nullopt: the program goes on.
std::optional<int> parse_command_line(CLI::App& app, const Arguments& args, std::string_view program,
                                      std::ostream& out, std::ostream& err,
                                      const std::function<void()>& checks = nullptr);

}  // namespace mqkit
