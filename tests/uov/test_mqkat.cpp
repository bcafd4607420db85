// mqkat through its entry: the file of a variant and its digest, the check of
// the published digests, and each refusal word for word.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "uov/programs.hpp"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome mqkat(const mqkit::Arguments& args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = mqkit::uov::run_mqkat(args, in, out, err);
    return {status, out.str(), err.str()};
}

std::string read_data(const std::string& name) {
    std::ifstream file(std::string(UOV_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Mqkat, CountZeroAndItsDigest) {
    const Outcome file = mqkat({"--variant", "ov-ip-pkc-skc", "--count", "0"});
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.err, "");
    EXPECT_TRUE(file.out == read_data("Ip-pkc-skc.rsp"));
    // The digest of the same text: vectors/SHA256SUMS lists it.
    const Outcome digest = mqkat({"--variant", "OV-Ip-pkc-skc", "--count", "0", "--sha256"});
    EXPECT_EQ(digest.status, 0);
    EXPECT_EQ(digest.out, "287235330008a590278a106423e3596bbf1035eb1d0276c4b44c370e6eb0044a\n");
}

TEST(Mqkat, CheckOfOnePublishedFile) {
    const Outcome run = mqkat({"--check", "--variant", "ov-ip-pkc-skc"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "OV-Ip-pkc-skc: ok 001f17cb920ceeeb511df3150ae6182403fbeaa1d14af5422a57328097c0322a\n");
}

TEST(Mqkat, WritesTheFileNamed) {
    const std::string path = testing::TempDir() + "mqkat_count19.rsp";
    std::remove(path.c_str());
    const Outcome run = mqkat({"--variant", "OV-Is-pkc-skc", "--count", "19", "--out", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(text.str() == read_data("Is-pkc-skc-count19.rsp"));
    std::remove(path.c_str());
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file already there is kept unless --force, a read-only one even then, and
// a failed write is told with its reason.
TEST(Mqkat, KeepsAnExistingFileUnlessForced) {
    const std::string path = testing::TempDir() + "mqkat_existing.rsp";
    const std::string quoted = "\"" + path + "\"";
    std::remove(path.c_str());
    { std::ofstream(path) << "earlier results\n"; }
    const mqkit::Arguments write = {"--variant", "OV-Ip-pkc-skc", "--count", "0", "--out", path};
    const Outcome kept = mqkat(write);
    EXPECT_EQ(kept.status, 2);
    EXPECT_EQ(kept.err, "mqkat: --out: " + quoted + " already exists; not replaced without --force\n");
    EXPECT_EQ(read_file(path), "earlier results\n");

    mqkit::Arguments forced = write;
    forced.push_back("--force");
    const Outcome replaced = mqkat(forced);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_TRUE(read_file(path) == read_data("Ip-pkc-skc.rsp"));

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const Outcome read_only = mqkat(forced);
    EXPECT_EQ(read_only.status, 2);
    EXPECT_EQ(read_only.err, "mqkat: --out: " + quoted +
                                 " is read-only; it is kept as it is (make it writable to replace it, or name another "
                                 "file)\n");
    EXPECT_TRUE(read_file(path) == read_data("Ip-pkc-skc.rsp"));
    std::remove(path.c_str());

    const Outcome full = mqkat({"--variant", "OV-Ip-pkc-skc", "--count", "0", "--out", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "mqkat: --out: writing \"/dev/full\" failed: No space left on device\n");
}

struct Refusal {
    mqkit::Arguments args;
    const char* message;
};

TEST(Mqkat, Refusals) {
    const Refusal refusals[] = {
        {{}, "mqkat: name one variant with --variant (see mqkat --help)\n"},
        {{"--variant"}, "mqkat: --variant needs a value (see mqkat --help)\n"},
        {{"--variant", "OV-Iq"}, nullptr},
        {{"--variant", "OV-Ip,OV-V"}, "mqkat: name one variant with --variant (see mqkat --help)\n"},
        {{"--variant", "OV-Ip", "--out", "x", "--sha256"}, "mqkat: --out and --sha256 exclude each other\n"},
        {{"--variant", "OV-Ip", "--count", "100"}, "mqkat: --count takes a number from 0 to 99, not 100\n"},
        {{"--variant", "OV-Ip", "--count", "-1"}, "mqkat: --count takes a number from 0 to 99, not -1\n"},
        {{"--check", "--sha256"}, "mqkat: --check takes no --out, --force, --sha256 or --count\n"},
        {{"--variant", "OV-Ip", "--force"}, "mqkat: --force goes with --out\n"},
        {{"--check", "--variant", "OV-Ip-r3"}, "mqkat: OV-Ip-r3 has no published file to check\n"},
        {{"--frobnicate"}, "mqkat: unknown argument --frobnicate (see mqkat --help)\n"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0] + " " + (r.args.size() > 1 ? r.args[1] : ""));
        const Outcome run = mqkat(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        if (r.message) EXPECT_EQ(run.err, r.message);
        else EXPECT_EQ(run.err.rfind("mqkat: no variant OV-Iq; the variants are OV-Is, OV-Is-pkc,", 0), 0u) << run.err;
    }
}

TEST(Mqkat, HelpNamesTheRounds) {
    const Outcome run = mqkat({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("the -r3 names are round 3's sets"), std::string::npos);
    EXPECT_NE(run.out.find("Only round 2 has published files to check"), std::string::npos);
}

}  // namespace
