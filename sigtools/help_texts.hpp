#pragma once
// The parts that the signature tools' --help texts share. sigtools/README.md
// quotes every program's whole text; a test holds the two to each other.

#include <string_view>

namespace mqkit::sigtools::help {

inline constexpr std::string_view kRoot = "Files (below the root: /home/velmora, or $MQKIT_ROOT when it is set):\n";

inline constexpr std::string_view kMessages =
    "Messages about the files go to standard output, as the loaders have always\n"
    "written them; what exactly is wrong (file, line, value) goes to standard error.\n";

inline constexpr std::string_view kReportOptions =
    "Report options:\n"
    "  --report PATH  write the report to PATH instead (its folder is created);\n"
    "                 PATH must not be one of the files read\n"
    "  --no-report    write no report; the status tells the verdict alone\n";

inline constexpr std::string_view kOptions = "Options: -h, --help  this text;  --version  the version\n";

}  // namespace mqkit::sigtools::help
