#pragma once
// Runs a built program as a user would: standard input from a given text,
// standard output and error captured, under a time bound.

#include <string>
#include <vector>

namespace mqkit::testing {

struct ProgramResult {
    int status = -1;  // exit status; 124 when the time bound ended it
    std::string out;
    std::string err;
};

// `environment` entries are NAME=VALUE pairs added for the child only;
// `arguments` are passed after the program's path.
ProgramResult run_program(const std::string& program, const std::string& input,
                          const std::vector<std::string>& environment = {},
                          const std::vector<std::string>& arguments = {}, int seconds = 120);

std::string read_file(const std::string& path);

// A fresh empty directory below the system's temporary directory.
std::string make_temp_dir();

}  // namespace mqkit::testing
