// mqkeygen --field 16, mqsign and mqverify as a user runs them: every
// structure of UOV and Rainbow, the text files and the compact one; what they
// say, their exit statuses, a changed message refused; mqsign refusing a
// public key of the other field.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace mqkit::testing {
namespace {

// Runs mqkeygen, mqsign and mqverify as child processes and judges them by exit status, printed
// text and the files they leave. Each case makes a key pair in a folder of its own, signs one
// message, and checks the signature against that message and another one, with the text and the
// compact public key. The first case's folder, keys0, is used again after the loop, where its
// private key meets a GF(256) public key of equal sizes. Every run has MQKIT_ROOT set to
// /nonexistent.
ProgramResult run(const std::string& program, const std::vector<std::string>& args) {
    return run_program(program, "", {"MQKIT_ROOT=/nonexistent"}, args, 120);
}

TEST(Gf16Programs, EveryStructureSignsAndVerifies) {
    const std::string dir = make_temp_dir();
    std::ofstream(dir + "/message") << "a message over GF(16)\n";
    std::ofstream(dir + "/other") << "another message\n";
    struct Case {
        std::vector<std::string> sizes;
        const char* structure;
        const char* said;  // mqkeygen's line up to the sizes
    };
    // The sizes told follow from the options: UOV with v = 40 and o = 33 has n = 40 + 33 = 73 and
    // m = 33, Rainbow with 20, 16, 16 has n = 52 and m = 16 + 16 = 32. No expander is asked for,
    // so the seeded structures tell the default, aes128ctr.
    const Case cases[] = {
        {{"--scheme", "uov", "--v", "40", "--o", "33"}, "plain", "uov plain GF(16) key pair, n = 73, m = 33"},
        {{"--scheme", "uov", "--v", "40", "--o", "33"}, "cyclic", "uov cyclic GF(16) key pair, n = 73, m = 33"},
        {{"--scheme", "uov", "--v", "40", "--o", "33"}, "lrs", "uov lrs-recurrence GF(16) key pair, n = 73, m = 33"},
        {{"--scheme", "uov", "--v", "40", "--o", "33"}, "seeded", "uov seeded (aes128ctr) GF(16) key pair, n = 73, m = 33"},
        {{"--scheme", "rainbow", "--v1", "20", "--o1", "16", "--o2", "16"}, "cyclic",
         "rainbow cyclic GF(16) key pair, n = 52, m = 32"},
        {{"--scheme", "rainbow", "--v1", "20", "--o1", "16", "--o2", "16"}, "cyclic-seeded",
         "rainbow cyclic-seeded (aes128ctr) GF(16) key pair, n = 52, m = 32"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string keys = dir + "/keys" + std::to_string(index++);
        std::vector<std::string> args = c.sizes;
        for (const std::string& a : {std::string("--structure"), std::string(c.structure), std::string("--field"),
                                     std::string("16"), std::string("--out"), keys, std::string("--compact")})
            args.push_back(a);
        const ProgramResult made = run(MQKEYGEN, args);
        ASSERT_EQ(made.status, 0) << c.said << ": " << made.err;
        // Position 0 means that the line comes first in the output; what follows the sizes is left
        // open.
        EXPECT_EQ(made.out.find(std::string("mqkeygen: ") + c.said + ": "), 0u) << made.out;
        const std::string text = read_file(keys + "/public_key.txt");
        EXPECT_EQ(text.substr(text.size() - 9), "field\n16\n") << c.said;
        // No field option is given here or to mqverify: both have to learn the field from the key
        // file.
        const ProgramResult signed_ = run(MQSIGN, {"--key", keys + "/private_key.txt", "--message", dir + "/message",
                                                   "--out", keys});
        ASSERT_EQ(signed_.status, 0) << c.said << ": " << signed_.err;
        const std::string signature = keys + "/signature_and_hash.txt";
        // One signature must verify with either form of the public key; the .mqk file is there
        // because of --compact.
        for (const char* key : {"/public_key.txt", "/public_key.mqk"}) {
            const ProgramResult valid =
                run(MQVERIFY, {"--key", keys + key, "--message", dir + "/message", "--signature", signature});
            EXPECT_EQ(valid.status, 0) << c.said << key << ": " << valid.out << valid.err;
            const ProgramResult invalid =
                run(MQVERIFY, {"--key", keys + key, "--message", dir + "/other", "--signature", signature});
            // Status 1 is the answer for a signature that does not fit, and the words checked next
            // set it apart from another failure with the same status.
            EXPECT_EQ(invalid.status, 1) << c.said << key << ": " << invalid.out << invalid.err;
            EXPECT_EQ(invalid.out.find("mqverify: invalid: "), 0u) << invalid.out;
        }
    }
    // A GF(256) public key beside a GF(16) private key of the same sizes.
    const std::string other = dir + "/gf256";
    // Without --field the key is over GF(256). Its sizes equal those of keys0, so the field is the
    // one thing left for mqsign to object to.
    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "40", "--o", "33", "--out", other}).status, 0);
    const ProgramResult mixed = run(MQSIGN, {"--key", dir + "/keys0/private_key.txt", "--public-key",
                                             other + "/public_key.txt", "--message", dir + "/message", "--out", other});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.err, "mqsign: the public key " + other + "/public_key.txt is of GF(256), the private key of GF(16)\n");
    // A field outside the two is a wrong option, hence status 2 and not 1.
    const ProgramResult bad_field = run(MQKEYGEN, {"--scheme", "uov", "--v", "4", "--o", "3", "--field", "31",
                                                   "--out", dir + "/never"});
    EXPECT_EQ(bad_field.status, 2) << bad_field.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mqkit::testing
