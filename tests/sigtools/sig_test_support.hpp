#pragma once
// A temporary MQKIT_ROOT per test, and small file helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace sigtest {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string data_file(const std::string& name) { return read_file(std::string(SIGTOOLS_TEST_DATA) + "/" + name); }

// Every test gets its own root below /tmp; all files go there.
class TempRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mqkit-sigtools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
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

}  // namespace sigtest
