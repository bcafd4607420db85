// mqkeygen, mqsign and the signature tools' verifiers as a user runs them:
// every structure end to end, a changed value or another message's hash
// values refused, the UOV private key loaded by load_private_key without a
// notice, and bad input told with a non-zero status and nothing written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using mqkit::testing::ProgramResult;
using mqkit::testing::run_program;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

ProgramResult run(const std::string& program, const std::vector<std::string>& args, const std::string& root = "/nonexistent",
                  const std::string& input = "") {
    return run_program(program, input, {"MQKIT_ROOT=" + root}, args, 120);
}

// The list line after `key` in a signature and hash file.
std::string list_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key + "\n") + key.size() + 1;
    return text.substr(at, text.find('\n', at) - at);
}

struct Case {
    std::vector<std::string> keygen;  // after --out DIR
    const char* verifier;
    const char* label;
};

const Case kCases[] = {
    {{"--scheme", "uov", "--structure", "plain", "--v", "10", "--o", "6"}, VERIFY_UOV, "uov plain"},
    {{"--scheme", "uov", "--structure", "plain", "--v", "1", "--o", "1"}, VERIFY_UOV, "uov plain 1,1"},
    {{"--scheme", "uov", "--structure", "cyclic", "--v", "9", "--o", "5"}, VERIFY_UOV, "uov cyclic"},
    {{"--scheme", "uov", "--structure", "cyclic", "--v", "1", "--o", "3"}, VERIFY_UOV, "uov cyclic 1,3"},
    {{"--scheme", "uov", "--structure", "lrs", "--v", "8", "--o", "5"}, VERIFY_LRS, "uov lrs"},
    {{"--scheme", "uov", "--structure", "lrs", "--v", "2", "--o", "2"}, VERIFY_LRS, "uov lrs 2,2"},
    {{"--scheme", "rainbow", "--structure", "plain", "--v1", "5", "--o1", "3", "--o2", "4"}, VERIFY_UOV, "rainbow plain"},
    {{"--scheme", "rainbow", "--structure", "cyclic", "--v1", "5", "--o1", "3", "--o2", "4"}, VERIFY_RBCYCLIC, "rainbow cyclic"},
    {{"--scheme", "rainbow", "--structure", "cyclic", "--v1", "1", "--o1", "1", "--o2", "1"}, VERIFY_RBCYCLIC, "rainbow cyclic 1,1,1"},
};

TEST(SignPrograms, EveryStructureEndToEnd) {
    int seed = 1;
    for (const Case& c : kCases) {
        const std::string base = mqkit::testing::make_temp_dir();
        const std::string label = std::string(c.label) + " seed " + std::to_string(seed);
        std::vector<std::string> args = {"--out", base + "/keys", "--seed", std::to_string(seed++)};
        args.insert(args.end(), c.keygen.begin(), c.keygen.end());
        const ProgramResult keygen = run(MQKEYGEN, args);
        ASSERT_EQ(keygen.status, 0) << label << keygen.err;
        EXPECT_NE(keygen.err.find("deterministic"), std::string::npos) << label;
        struct stat st {};
        ASSERT_EQ(::stat((base + "/keys/private_key.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << label;

        spit(base + "/a.msg", "first message\n");
        spit(base + "/b.msg", std::string("second\0message", 14));
        for (const char* m : {"a", "b"}) {
            const ProgramResult sign = run(MQSIGN, {"--key", base + "/keys/private_key.txt", "--message",
                                                    base + "/" + m + ".msg", "--out", base + "/" + m});
            ASSERT_EQ(sign.status, 0) << label << sign.err;
        }
        const std::string key = base + "/keys/public_key.txt";
        const std::string sig_a = base + "/a/signature_and_hash.txt";
        const ProgramResult ok = run(c.verifier, {key, sig_a}, base);
        EXPECT_EQ(ok.status, 0) << label << ok.out << ok.err;
        EXPECT_EQ(ok.out, "Signature Authenticated\n") << label;

        const std::string a = slurp(sig_a), b = slurp(base + "/b/signature_and_hash.txt");
        // Another message's hash values with this signature.
        spit(base + "/mixed.txt", "Hashvalue\n" + list_after(b, "Hashvalue") + "\nSignature\n" + list_after(a, "Signature") + "\n");
        const ProgramResult other = run(c.verifier, {key, base + "/mixed.txt"}, base);
        EXPECT_EQ(other.status, 1) << label << other.out;
        // One signature value changed.
        std::string signature = list_after(a, "Signature");
        const std::size_t end = signature.find(' ');
        const int first = std::atoi(signature.c_str());
        signature.replace(0, end, std::to_string(first ^ 1));
        spit(base + "/changed.txt", "Hashvalue\n" + list_after(a, "Hashvalue") + "\nSignature\n" + signature + "\n");
        const ProgramResult changed = run(c.verifier, {key, base + "/changed.txt"}, base);
        EXPECT_EQ(changed.status, 1) << label << changed.out;

        if (std::string(c.keygen[1]) == "uov") {  // load_private_key reads it without a notice
            fs::create_directories(base + "/data");
            fs::copy_file(base + "/keys/private_key.txt", base + "/data/Private Key UOV.txt");
            const ProgramResult load = run(LOAD_PRIVATE_KEY, {}, base, "3\n");
            EXPECT_EQ(load.status, 0) << label << load.out << load.err;
            EXPECT_EQ(load.err, "") << label;
            EXPECT_NE(load.out.find("Private key 3 loaded"), std::string::npos) << label << load.out;
        }
    }
}

TEST(SignPrograms, BadInputIsToldAndNothingIsWritten) {
    const std::string base = mqkit::testing::make_temp_dir();
    struct Bad {
        std::vector<std::string> args;
        int status;
    };
    const Bad keygen_cases[] = {
        {{"--scheme", "uov", "--structure", "lrs", "--v", "3", "--o", "4"}, 2},
        {{"--scheme", "uov", "--v", "0", "--o", "4"}, 2},
        {{"--scheme", "rainbow", "--v1", "3", "--o1", "0", "--o2", "4"}, 2},
        {{"--scheme", "rainbow", "--structure", "lrs", "--v1", "3", "--o1", "2", "--o2", "4"}, 2},
        {{"--scheme", "rainbow", "--v", "3", "--o", "4"}, 2},
        {{"--scheme", "ecdsa", "--v", "3", "--o", "4"}, 2},
        {{"--scheme", "uov", "--v", "300", "--o", "4"}, 2},
    };
    for (const Bad& bad : keygen_cases) {
        std::vector<std::string> args = bad.args;
        args.insert(args.end(), {"--out", base + "/never"});
        const ProgramResult r = run(MQKEYGEN, args);
        EXPECT_EQ(r.status, bad.status) << args[1] << " " << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_FALSE(fs::exists(base + "/never"));
    }
    EXPECT_EQ(run(MQKEYGEN, {}).status, 2);
    // An output directory that cannot be made.
    spit(base + "/plain-file", "x");
    const ProgramResult blocked = run(MQKEYGEN, {"--scheme", "uov", "--v", "3", "--o", "2", "--out", base + "/plain-file/keys"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err, "");

    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "3", "--o", "2", "--out", base + "/keys"}).status, 0);
    spit(base + "/msg", "m");
    const std::string key = base + "/keys/private_key.txt";
    spit(base + "/bad-key.txt", slurp(key).substr(0, 40));
    const std::vector<std::vector<std::string>> sign_cases = {
        {"--key", base + "/no-such-key", "--message", base + "/msg", "--out", base + "/s1"},
        {"--key", base + "/bad-key.txt", "--message", base + "/msg", "--out", base + "/s2"},
        {"--key", key, "--message", base + "/no-such-message", "--out", base + "/s3"},
        {"--key", key, "--message", base + "/msg", "--out", base + "/plain-file/s4"},
    };
    for (const auto& args : sign_cases) {
        const ProgramResult r = run(MQSIGN, args);
        EXPECT_EQ(r.status, 1) << args[1] << " " << args[3] << " " << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_FALSE(fs::exists(args[5] + "/signature_and_hash.txt"));
    }
    EXPECT_EQ(run(MQSIGN, {"--key", key}).status, 2);
}

}  // namespace
