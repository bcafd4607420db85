// mqbench sign --field: GF(16) rows beside GF(256) ones (column field), a
// GF(16) parameter set in its field, a field the signer does not work in
// refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace mqkit::testing {
namespace {

// Column `column` of every data row of a CSV file (no quoted commas before it).
std::vector<std::string> column_of(const std::string& csv, int column) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // the header
    std::vector<std::string> values;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string cell;
        for (int i = 0; i <= column; ++i) std::getline(cells, cell, ',');
        values.push_back(cell);
    }
    return values;
}

TEST(Gf16Mqbench, SignRowsOfBothFields) {
    const std::string dir = make_temp_dir();
    const ProgramResult both = run_program(MQBENCH, "", {}, {"sign", "--field", "256,16", "--v", "6", "--o", "4",
                                                             "--structure", "plain,lrs", "--reps", "5",
                                                             "--keygen-reps", "1", "--csv", dir + "/both.csv"});
    ASSERT_EQ(both.status, 0) << both.err;
    const std::string csv = read_file(dir + "/both.csv");
    ASSERT_EQ(csv.substr(0, 32), "command,operation,field,scheme,f");
    const std::vector<std::string> fields = column_of(csv, 2), operations = column_of(csv, 1);
    const std::vector<std::string> want = {"256", "256", "256", "256", "256", "256", "16", "16", "16", "16", "16", "16"};
    EXPECT_EQ(fields, want);
    EXPECT_EQ(operations[6], "keygen");

    const ProgramResult set = run_program(MQBENCH, "", {}, {"sign", "--param", "OV-Is", "--structure", "cyclic",
                                                            "--reps", "3", "--keygen-reps", "1", "--csv",
                                                            dir + "/set.csv"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(column_of(read_file(dir + "/set.csv"), 2), (std::vector<std::string>{"16", "16", "16"}));

    const ProgramResult refused = run_program(MQBENCH, "", {}, {"sign", "--field", "31", "--v", "6", "--o", "4"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("mqbench: --field 31: the signer works in GF(256) and GF(16)"), std::string::npos)
        << refused.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mqkit::testing
