// One key file, one signature, one verdict: a structured public key of
// mqkeygen whose stored entries leave its structure, or whose header does not
// add up, is refused by mqverify and mqsign, while the signature tools'
// drivers, which rebuild the structured parts from the rule, keep their own
// verdicts on it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace {

using mqkit::testing::ProgramResult;

void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

ProgramResult run(const std::string& program, const std::vector<std::string>& args, const std::string& root) {
    return mqkit::testing::run_program(program, "", {"MQKIT_ROOT=" + root}, args, 120);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Value `index` of a list line with its lowest bit flipped.
std::string flipped(const std::string& line, int index) {
    std::vector<std::string> values;
    std::istringstream in(line);
    for (std::string v; in >> v;) values.push_back(v);
    values.at(index) = std::to_string(std::stoi(values.at(index)) ^ 1);
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? " " : "") + values[i];
    return out;
}

// A change of one line of a public key file (0-based): one value flipped,
// or (value -1) the line replaced by `with`.
struct Edit {
    int line;
    int value;
    const char* with = nullptr;
};

struct Spoiled {
    const char* what;
    std::vector<Edit> edits;
    const char* driver_out;  // the driver's standard output, first line ("": it refused on standard error)
    const char* problem;     // what mqverify and mqsign say after "PATH: "
};

struct Structure {
    const char* label;
    std::vector<std::string> keygen;
    const char* driver;
    std::vector<Spoiled> spoiled;
};

TEST(OneVerdict, StructuredKeysLeavingTheirStructureAreRefusedByTheSigner) {
    // Rainbow (5, 3, 4): n = 12, m = 7; "pk" is line 12, polynomial k's row r
    // line 13 + 13k + r. LRS (8, 5): n = 13; "pk" is line 4, polynomial k's
    // row r line 5 + 14k + r; the generated columns are 11 and 12 of rows 0 to 6.
    const Structure structures[] = {
        {"rainbow cyclic",
         {"--scheme", "rainbow", "--structure", "cyclic", "--v1", "5", "--o1", "3", "--o2", "4"},
         VERIFY_RBCYCLIC,
         {{"a rotated entry of polynomial 1", {{13 + 13 + 0, 1}}, "Signature Authenticated",
           "polynomial 1, entry (0, 1) is not the entry of polynomial 0's region rotated by one, as in a cyclic key"},
          {"v1 = 2 and o1 = 9 in the header", {{5, -1, "2"}, {1, -1, "9"}}, "",
           "o1 = 9, o2 = 4, v1 = 2, v2 = 8, m = 7, n = 12: they must satisfy v2 = v1 + o1, m = o1 + o2 and n = v2 + o2"}}},
        {"uov lrs",
         {"--scheme", "uov", "--structure", "lrs", "--v", "8", "--o", "5"},
         VERIFY_LRS,
         {{"a generated entry", {{5, 11}}, "Signature Authenticated",
           "polynomial 0, entry (0, 11) does not continue the recurrence of the connection polynomial"},
          {"the connection polynomial", {{5 + 14 * 5 + 1, 0}}, "Signature Authentication Failed",
           "polynomial 0, entry (0, 11) does not continue the recurrence of the connection polynomial"}}},
    };
    for (const Structure& s : structures) {
        const std::string base = mqkit::testing::make_temp_dir();
        std::vector<std::string> args = {"--out", base + "/keys", "--seed", "11"};
        args.insert(args.end(), s.keygen.begin(), s.keygen.end());
        ASSERT_EQ(run(MQKEYGEN, args, base).status, 0) << s.label;
        spit(base + "/a.msg", "a message\n");
        const std::string key = base + "/keys/public_key.txt", private_key = base + "/keys/private_key.txt";
        const std::string signature = base + "/a/signature_and_hash.txt";
        ASSERT_EQ(run(MQSIGN, {"--key", private_key, "--message", base + "/a.msg", "--out", base + "/a"}, base).status, 0);
        const ProgramResult authentic = run(s.driver, {key, signature}, base);
        EXPECT_EQ(authentic.out, "Signature Authenticated\n") << s.label;
        const ProgramResult valid = run(MQVERIFY, {"--key", key, "--message", base + "/a.msg", "--signature", signature}, base);
        EXPECT_EQ(valid.status, 0) << s.label << valid.err;

        const std::vector<std::string> good = lines_of(mqkit::testing::read_file(key));
        for (const Spoiled& c : s.spoiled) {
            const std::string label = std::string(s.label) + ": " + c.what;
            std::vector<std::string> lines = good;
            for (const Edit& e : c.edits)
                lines.at(e.line) = e.value < 0 ? std::string(e.with) : flipped(lines.at(e.line), e.value);
            const std::string spoiled = base + "/spoiled.txt";
            spit(spoiled, joined(lines));
            // The driver's verdict stays its own.
            const ProgramResult driver = run(s.driver, {spoiled, signature}, base);
            EXPECT_EQ(driver.out.substr(0, driver.out.find('\n')), c.driver_out) << label << driver.err;
            const ProgramResult verify =
                run(MQVERIFY, {"--key", spoiled, "--message", base + "/a.msg", "--signature", signature}, base);
            EXPECT_EQ(verify.status, 2) << label << verify.out;
            EXPECT_EQ(verify.out, "") << label;
            EXPECT_EQ(verify.err, "mqverify: " + spoiled + ": " + c.problem + "\n") << label;
            const ProgramResult sign = run(MQSIGN, {"--key", private_key, "--message", base + "/a.msg", "--out",
                                                    base + "/b", "--public-key", spoiled}, base);
            EXPECT_EQ(sign.status, 2) << label;  // as mqverify's: a file it cannot use
            EXPECT_EQ(sign.err, "mqsign: " + spoiled + ": " + c.problem +
                                    " (each signature is checked with the public key; --public-key names it)\n")
                << label;
        }
    }
}

}  // namespace
