#pragma once
// A temporary MQKIT_ROOT per test below the system's temporary directory,
// the crafted files of data/, and in-process runs of a program's entry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/program.hpp"
#include "tests/support/run_program.hpp"

namespace sigtest {

using mqkit::testing::read_file;

inline void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string data_file(const std::string& name) { return read_file(std::string(SIGTOOLS_TEST_DATA) + "/" + name); }

// Every test gets its own root; all files go there.
class TempRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = mqkit::testing::make_temp_dir();
        setenv("MQKIT_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("MQKIT_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string at(const std::string& below) const { return root_ + below; }
    std::string root_;
};

// What a program's entry did, called in this process.
struct EntryResult {
    int status;
    std::string out;
    std::string err;
};

using Entry = int (*)(const mqkit::Arguments&, std::istream&, std::ostream&, std::ostream&);

inline EntryResult call(Entry entry, const mqkit::Arguments& args = {}, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = entry(args, in, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace sigtest
