/*
 * Runs a program through the shell and hands back its exit status and both output streams. The
 * input goes to a file in a fresh temporary directory, the shell command redirects the three
 * standard streams to files there, and the captured files are read back before the directory is
 * removed. Program, arguments, assignments and paths are quoted first, so spaces and shell
 * characters reach the child unchanged.
 */
#include "tests/support/run_program.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace mqkit::testing {

namespace {

// Single-quoted for the shell.
std::string quoted(const std::string& text) {
    std::string q(1, '\'');
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
        // added and a new string opened: it's becomes 'it'\''s'.
        if (c == '\'') q.append("'\\''");
        else q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

}  // namespace

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mqkit-test-XXXXXX").string();
    // mkdtemp overwrites the six X in place, hence the writable buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

ProgramResult run_program(const std::string& program, const std::string& input,
                          const std::vector<std::string>& environment, const std::vector<std::string>& arguments,
                          int seconds) {
    const std::string dir = make_temp_dir();
    const std::string in_path = dir + "/stdin", out_path = dir + "/stdout", err_path = dir + "/stderr";
    // The unnamed stream closes at the end of this statement, so the input is complete on disk
    // before the child opens it.
    std::ofstream(in_path, std::ios::binary) << input;

    std::string command = "env";
    auto word = [&command](std::string_view prefix, const std::string& w) {
        command.push_back(' ');
        command.append(prefix);
        command.append(w);
    };
    for (const auto& assignment : environment) word("", quoted(assignment));
    // env applies the assignments and then starts timeout, which starts the program.
    word("timeout ", std::to_string(seconds));
    word("", quoted(program));
    for (const auto& argument : arguments) word("", quoted(argument));
    word("<", quoted(in_path));
    word(">", quoted(out_path));
    word("2>", quoted(err_path));

    const int raw = std::system(command.c_str());
    ProgramResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::filesystem::remove_all(dir);
    return result;
}

}  // namespace mqkit::testing
