// mqkeygen, mqsign, mqverify and the signature tools' verifiers as a user
// runs them: every structure end to end, a changed value or another message's
// hash values refused, the UOV private key loaded by load_private_key without
// a notice, and bad input told with a non-zero status and nothing written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using mqkit::testing::ProgramResult;
using mqkit::testing::run_program;

// Runs the programs as child processes on small keys in temporary folders, and judges them by exit
// status, printed text and the files present or absent afterwards. A typical test makes a key with
// mqkeygen, signs with mqsign, then changes the text of a key, a signature or a message and runs
// the next program on it. Through these tests status 1 stands for a refused result or an output
// that cannot be written, and 2 for options or input files that cannot be used. Seeds are given
// where a result would otherwise hang on chance or where two runs are compared. A file that cannot
// be opened is read here as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the whole string, zero bytes included, over whatever the file held; its folder must
// exist.
void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// The end-to-end test passes its own folder as root, because load_private_key looks for its key
// file in the data folder there. The other tests keep a root that does not exist.
ProgramResult run(const std::string& program, const std::vector<std::string>& args, const std::string& root = "/nonexistent",
                  const std::string& input = "") {
    return run_program(program, input, {"MQKIT_ROOT=" + root}, args, 120);
}

// The list line after `key` in a signature and hash file.
std::string list_after(const std::string& text, const std::string& key) {
    // For "Hashvalue\n12 7\n" the key is found at 0, and 9 letters plus the line end give 10,
    // where "12 7" starts. The key has to be in the text as a line of its own.
    const std::size_t at = text.find(key + "\n") + key.size() + 1;
    return text.substr(at, text.find('\n', at) - at);
}

// One key pair to make and the tool that checks its signatures. The scheme's name must stay the
// second word of keygen, since the test reads it there to tell UOV from Rainbow.
struct Case {
    std::vector<std::string> keygen;  // after --out DIR
    const char* verifier;
    const char* label;
};

// The recurrence and cyclic Rainbow have verifiers of their own; the other structures, plain
// Rainbow among them, go to the UOV one. The sizes include the smallest, 1,1 and 1,1,1, and a
// cyclic key with more oil than vinegar variables. The recurrence rows keep v >= o, without which
// mqkeygen refuses them.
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
        // Built before the seed is raised in the next statement, so the label tells the seed this
        // key was made from.
        const std::string label = std::string(c.label) + " seed " + std::to_string(seed);
        // The folder and the seed come first so that they stay at positions 1 and 3, where they
        // are replaced further down to make a second pair of the same sizes.
        std::vector<std::string> args = {"--out", base + "/keys", "--seed", std::to_string(seed++)};
        args.insert(args.end(), c.keygen.begin(), c.keygen.end());
        const ProgramResult keygen = run(MQKEYGEN, args);
        ASSERT_EQ(keygen.status, 0) << label << keygen.err;
        // A key made from a given seed can be made again by whoever knows the seed, and mqkeygen
        // has to say so.
        EXPECT_NE(keygen.err.find("deterministic"), std::string::npos) << label;
        struct stat st {};
        ASSERT_EQ(::stat((base + "/keys/private_key.txt").c_str(), &st), 0);
        // The mask drops the file type from the mode and leaves the permissions: read and write
        // for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << label;

        spit(base + "/a.msg", "first message\n");
        // The length is given because the message holds a zero byte: 6 + 1 + 7 = 14. Without it
        // the string would end after "second", and the test would not show that a message is taken
        // as bytes.
        spit(base + "/b.msg", std::string("second\0message", 14));
        // The signatures whose changes are refused below come from a seed:
        // at m = 1 a changed signature keeps its hash value with probability
        // 1/256, so with vinegar values from the system the refusals would
        // pass or fail by chance; from a seed, each is the same every run.
        // The system's vinegar values sign a as well ("fresh"), which must verify.
        for (const char* m : {"a", "b", "fresh"}) {
            // The third round signs a.msg again, without a seed and into a folder of its own.
            const bool fresh = std::string(m) == "fresh";
            std::vector<std::string> sign_args = {"--key", base + "/keys/private_key.txt", "--message",
                                                  base + "/" + (fresh ? "a" : m) + ".msg", "--out", base + "/" + m};
            // The seed was raised when the key was made, so the first case has key seed 1 and
            // signs with 502.
            if (!fresh) sign_args.insert(sign_args.end(), {"--seed", std::to_string(seed + 500)});
            const ProgramResult sign = run(MQSIGN, sign_args);
            ASSERT_EQ(sign.status, 0) << label << sign.err;
        }
        const std::string key = base + "/keys/public_key.txt";
        const std::string sig_a = base + "/a/signature_and_hash.txt";
        for (const std::string& signature : {sig_a, base + "/fresh/signature_and_hash.txt"}) {
            // These tools get no message: they compare the signature with the hash values in the
            // same file. That is why mixing two files below is enough to make them refuse.
            const ProgramResult ok = run(c.verifier, {key, signature}, base);
            EXPECT_EQ(ok.status, 0) << label << signature << ok.out << ok.err;
            EXPECT_EQ(ok.out, "Signature Authenticated\n") << label << signature;
        }

        const std::string a = slurp(sig_a), b = slurp(base + "/b/signature_and_hash.txt");
        // Another message's hash values with this signature.
        spit(base + "/mixed.txt", "Hashvalue\n" + list_after(b, "Hashvalue") + "\nSignature\n" + list_after(a, "Signature") + "\n");
        // The file is well formed and both its lists come from real signatures, so the refusal is
        // about their not belonging together.
        const ProgramResult other = run(c.verifier, {key, base + "/mixed.txt"}, base);
        EXPECT_EQ(other.status, 1) << label << other.out;
        // One signature value changed.
        std::string signature = list_after(a, "Signature");
        // The first value ends at the first space; n is at least 2 here, so there is one.
        const std::size_t end = signature.find(' ');
        const int first = std::atoi(signature.c_str());
        // Flipping the lowest bit turns 37 into 36 and 0 into 1: a different value that still lies
        // within 0 to 255, so it is refused as a wrong signature and not as a bad file.
        signature.replace(0, end, std::to_string(first ^ 1));
        spit(base + "/changed.txt", "Hashvalue\n" + list_after(a, "Hashvalue") + "\nSignature\n" + signature + "\n");
        const ProgramResult changed = run(c.verifier, {key, base + "/changed.txt"}, base);
        EXPECT_EQ(changed.status, 1) << label << changed.out;

        // mqverify hashes the message itself: the signature of a is valid
        // for a only, whatever hash values stand beside it.
        const auto verify = [&](const std::string& public_key, const char* message, const std::string& signature) {
            return run(MQVERIFY, {"--key", public_key, "--message", base + "/" + message, "--signature", signature});
        };
        // The signature made with the system's vinegar values has to pass here as well, as it did
        // in the structure's own tool.
        for (const std::string& signature : {sig_a, base + "/fresh/signature_and_hash.txt"}) {
            const ProgramResult valid = verify(key, "a.msg", signature);
            EXPECT_EQ(valid.status, 0) << label << signature << valid.out << valid.err;
            EXPECT_NE(valid.out.find("valid"), std::string::npos) << label << signature;
        }
        EXPECT_EQ(verify(key, "b.msg", sig_a).status, 1) << label;             // another message
        // b's hash values beside a's signature: only the message's own hash counts.
        EXPECT_EQ(verify(key, "a.msg", base + "/mixed.txt").status, 0) << label;
        EXPECT_EQ(verify(key, "b.msg", base + "/mixed.txt").status, 1) << label;
        EXPECT_EQ(verify(key, "a.msg", base + "/changed.txt").status, 1) << label;  // a changed signature value
        spit(base + "/a2.msg", "first message\n ");
        EXPECT_EQ(verify(key, "a2.msg", sig_a).status, 1) << label;  // one byte more
        // Another key pair of the same sizes.
        args[1] = base + "/other";
        // Only the folder and the seed differ from the first run, so the sizes agree and the key
        // itself is what does not fit.
        args[3] = std::to_string(seed + 1000);
        ASSERT_EQ(run(MQKEYGEN, args).status, 0) << label;
        const ProgramResult other_key = verify(base + "/other/public_key.txt", "a.msg", sig_a);
        EXPECT_EQ(other_key.status, 1) << label << other_key.out << other_key.err;

        // The key is put under the name that load_private_key reads below its root, and the 3 on
        // standard input picks that key.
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

// Seeded keys through the programs: mqkeygen writes the seed and the stored
// part, mqsign checks each signature with it and mqverify accepts it; a
// changed seed digit or stored constant makes mqverify say invalid and mqsign
// write nothing.
TEST(SignPrograms, SeededKeysSignVerifyAndRefuseAChangedByte) {
    // The first row names no expander and must be told as aes128ctr, the default; the others ask
    // for one by name. Sizes of one or two polynomials are kept here although chance could spoil
    // them, and fixed seeds take care of that.
    const struct {
        std::vector<std::string> keygen;
        const char* told;  // mqkeygen's words for the key
    } cases[] = {
        {{"--scheme", "uov", "--structure", "seeded", "--v", "1", "--o", "1"}, "uov seeded (aes128ctr) key pair"},
        {{"--scheme", "uov", "--structure", "cyclic-seeded", "--expander", "shake256", "--v", "9", "--o", "5"},
         "uov cyclic-seeded (shake256) key pair"},
        {{"--scheme", "rainbow", "--structure", "seeded", "--expander", "shake256", "--v1", "1", "--o1", "1", "--o2",
          "1"},
         "rainbow seeded (shake256) key pair"},
        {{"--scheme", "rainbow", "--structure", "cyclic-seeded", "--expander", "aes128ctr", "--v1", "5", "--o1", "3",
          "--o2", "4"},
         "rainbow cyclic-seeded (aes128ctr) key pair"},
    };
    int seed = 40;
    for (const auto& c : cases) {
        const std::string base = mqkit::testing::make_temp_dir();
        const std::string label = c.told;
        std::vector<std::string> args = {"--out", base + "/keys", "--seed", std::to_string(seed++)};
        args.insert(args.end(), c.keygen.begin(), c.keygen.end());
        const ProgramResult keygen = run(MQKEYGEN, args);
        ASSERT_EQ(keygen.status, 0) << label << keygen.err;
        EXPECT_NE(keygen.out.find(c.told), std::string::npos) << keygen.out;
        const std::string key = base + "/keys/public_key.txt", private_key = base + "/keys/private_key.txt";
        spit(base + "/msg", "seeded message\n");
        // Signatures from a seed: whether a signature of a key of one or two
        // polynomials misses the changed seed's coefficients is then the
        // same every run, not a chance of 1/256 each time.
        const auto sign = [&](const std::string& public_key, const std::string& out) {
            // The private key stays the good one while the public key is a parameter, so a later
            // refusal can only come from the public key handed in.
            return run(MQSIGN, {"--key", private_key, "--public-key", public_key, "--message", base + "/msg", "--out",
                                base + "/" + out, "--seed", "3"});
        };
        const auto verify = [&](const std::string& public_key) {
            return run(MQVERIFY, {"--key", public_key, "--message", base + "/msg", "--signature",
                                  base + "/sig/signature_and_hash.txt"});
        };
        // This signature, made with the good pair, is the one that verify uses for the changed
        // keys too.
        ASSERT_EQ(sign(key, "sig").status, 0) << label;
        const ProgramResult valid = verify(key);
        EXPECT_EQ(valid.status, 0) << label << valid.out << valid.err;

        const std::string text = slurp(key);
        std::string other_seed = text, other_constant = text;
        // "\nseed\n" is 6 characters long, and 31 further on is the last of 32 hex digits, which
        // are the 16 bytes of the seed. The leading line end makes sure that a whole line is
        // found.
        const std::size_t digit = text.find("\nseed\n") + 6 + 31;  // the seed's last hex digit
        // Another hex digit in every case: 0 becomes 1 and any other digit becomes 0.
        other_seed[digit] = other_seed[digit] == '0' ? '1' : '0';
        // The text ends in a line end, so the search starts one character before it and finds the
        // space in front of the last value.
        const std::size_t last = text.rfind(' ', text.size() - 2) + 1;  // the last polynomial's constant
        // The value is replaced whole, whatever its length: 17 and 95 become 9, and a 9 standing
        // alone becomes 8. Comparing two characters, digit and line end, is what tells 9 from 95.
        // A different constant shifts that polynomial's value for every signature, so this refusal
        // does not depend on chance.
        other_constant.replace(last, text.size() - 1 - last, text.compare(last, 2, "9\n") == 0 ? "8" : "9");
        for (const auto& [what, changed] : {std::pair{"seed", other_seed}, {"stored constant", other_constant}}) {
            spit(base + "/changed.txt", changed);
            const ProgramResult refused = verify(base + "/changed.txt");
            EXPECT_EQ(refused.status, 1) << label << " " << what << refused.out << refused.err;
            EXPECT_EQ(refused.out.rfind("mqverify: invalid: ", 0), 0u) << label << " " << what << refused.out;
            // The private key can still sign, so mqsign gets as far as checking its own signature
            // with the changed public key, and must stop before it makes the output folder.
            const ProgramResult not_signed = sign(base + "/changed.txt", "never");
            EXPECT_EQ(not_signed.status, 1) << label << " " << what;
            EXPECT_NE(not_signed.err.find("does not verify with the public key"), std::string::npos) << not_signed.err;
            EXPECT_FALSE(fs::exists(base + "/never")) << label << " " << what;
        }
    }
}

// Keys below the sizes for real use are made, with one warning that says why.
TEST(SignPrograms, MqkeygenWarnsOnceOfSizesForTests) {
    // The hash has 8 bits for each polynomial: o = 15 gives 120 and o = 16 gives 128, while
    // Rainbow with 3 and 4 gives 7 * 8 = 56. UOV with 17, 16 is just past both limits. The last
    // row shows that v <= o is not applied to Rainbow, where 4 vinegar variables with layers of 8
    // pass without a word.
    const struct {
        std::vector<std::string> sizes;
        const char* reasons;  // "" for no warning
    } cases[] = {
        {{"--scheme", "uov", "--v", "1", "--o", "1"}, "a hash of 8 bits, fewer than 128; v <= o"},
        {{"--scheme", "uov", "--v", "16", "--o", "16"}, "v <= o"},
        {{"--scheme", "uov", "--structure", "cyclic", "--v", "40", "--o", "15"}, "a hash of 120 bits, fewer than 128"},
        {{"--scheme", "uov", "--v", "17", "--o", "16"}, ""},
        {{"--scheme", "rainbow", "--v1", "5", "--o1", "3", "--o2", "4"}, "a hash of 56 bits, fewer than 128"},
        {{"--scheme", "rainbow", "--v1", "4", "--o1", "8", "--o2", "8"}, ""},
    };
    const std::string base = mqkit::testing::make_temp_dir();
    int dir = 0;
    for (const auto& c : cases) {
        std::vector<std::string> args = c.sizes;
        args.insert(args.end(), {"--out", base + "/" + std::to_string(dir++)});
        const ProgramResult r = run(MQKEYGEN, args);
        EXPECT_EQ(r.status, 0) << args[2] << r.err;
        const std::string warning = std::string("mqkeygen: warning: a key for tests only (") + c.reasons +
                                    "); see mqkeygen --help\n";
        // The whole of standard error is compared, so a second warning or any other line would
        // fail. No seed is given above for that reason: mqkeygen would add its notice about
        // deterministic keys.
        EXPECT_EQ(r.err, *c.reasons ? warning : "") << args[2];
    }
    const ProgramResult help = run(MQKEYGEN, {"--help"});
    EXPECT_NE(help.out.find("Keys below the sizes for real use are for tests"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Rainbow keys\nserve historical comparison only"), std::string::npos) << help.out;
}

// lrs is the recurrence, as mqkeygen has always read it, and said; a plain
// form's word names the plain structure.
TEST(SignPrograms, WordsReadAsAnotherAreTold) {
    const std::string base = mqkit::testing::make_temp_dir();
    const ProgramResult lrs = run(MQKEYGEN, {"--scheme", "uov", "--structure", "lrs", "--v", "8", "--o", "5", "--out",
                                             base + "/lrs", "--seed", "1"});
    EXPECT_EQ(lrs.status, 0) << lrs.err;
    // Searching backwards from position 0 can match only at the start, so the notice has to be the
    // first line; the notice about the seed may come after it.
    EXPECT_EQ(lrs.err.rfind("mqkeygen: --structure: lrs is taken as lrs-recurrence\n", 0), 0u) << lrs.err;
    EXPECT_EQ(lrs.out.rfind("mqkeygen: uov lrs-recurrence key pair", 0), 0u) << lrs.out;
    // Seed 1 is used here and for plain below, so that the two public keys can be compared byte
    // for byte.
    const ProgramResult standard = run(MQKEYGEN, {"--scheme", "uov", "--structure", "standard", "--v", "8", "--o", "5",
                                                  "--out", base + "/standard", "--seed", "1"});
    EXPECT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(standard.err.rfind("mqkeygen: --structure: standard is taken as plain\n", 0), 0u) << standard.err;
    EXPECT_EQ(standard.out.rfind("mqkeygen: uov plain key pair", 0), 0u) << standard.out;
    const ProgramResult plain = run(MQKEYGEN, {"--scheme", "uov", "--structure", "plain", "--v", "8", "--o", "5",
                                               "--out", base + "/plain", "--seed", "1"});
    // The structure's own name must not bring the notice.
    EXPECT_EQ(plain.err.find("is taken as"), std::string::npos) << plain.err;
    EXPECT_EQ(slurp(base + "/standard/public_key.txt"), slurp(base + "/plain/public_key.txt"));
}

TEST(SignPrograms, BadInputIsToldAndNothingIsWritten) {
    const std::string base = mqkit::testing::make_temp_dir();
    struct Bad {
        std::vector<std::string> args;
        int status;
    };
    // Each row breaks one rule: the recurrence with v < o, a size of 0 or above 255, a structure
    // that Rainbow lacks, UOV's size options given to Rainbow, an unknown scheme, an expander for
    // a structure without a seed, an unknown expander.
    const Bad keygen_cases[] = {
        {{"--scheme", "uov", "--structure", "lrs", "--v", "3", "--o", "4"}, 2},
        {{"--scheme", "uov", "--v", "0", "--o", "4"}, 2},
        {{"--scheme", "rainbow", "--v1", "3", "--o1", "0", "--o2", "4"}, 2},
        {{"--scheme", "rainbow", "--structure", "lrs", "--v1", "3", "--o1", "2", "--o2", "4"}, 2},
        {{"--scheme", "rainbow", "--v", "3", "--o", "4"}, 2},
        {{"--scheme", "ecdsa", "--v", "3", "--o", "4"}, 2},
        {{"--scheme", "uov", "--v", "300", "--o", "4"}, 2},
        {{"--scheme", "uov", "--structure", "cyclic", "--expander", "shake256", "--v", "3", "--o", "2"}, 2},
        {{"--scheme", "uov", "--structure", "seeded", "--expander", "md5", "--v", "3", "--o", "2"}, 2},
    };
    for (const Bad& bad : keygen_cases) {
        std::vector<std::string> args = bad.args;
        // All rows name the same folder, so it must still be absent after each of them.
        args.insert(args.end(), {"--out", base + "/never"});
        const ProgramResult r = run(MQKEYGEN, args);
        EXPECT_EQ(r.status, bad.status) << args[1] << " " << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_FALSE(fs::exists(base + "/never"));
    }
    EXPECT_EQ(run(MQKEYGEN, {}).status, 2);
    // An output directory that cannot be made.
    spit(base + "/plain-file", "x");
    // The options are good and the path below a regular file cannot be made, so this is a failure
    // at work, status 1, and not a wrong option.
    const ProgramResult blocked = run(MQKEYGEN, {"--scheme", "uov", "--v", "3", "--o", "2", "--out", base + "/plain-file/keys"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err, "");
    // --out naming a file: told as a file.
    const ProgramResult file_named =
        run(MQKEYGEN, {"--scheme", "uov", "--v", "3", "--o", "2", "--out", base + "/plain-file"});
    EXPECT_EQ(file_named.status, 1);
    // A warning about the small sizes may stand before this message. With a line end put in front,
    // the test asks for a whole last line, whether or not another one precedes it.
    EXPECT_TRUE(("\n" + file_named.err).ends_with("\nmqkeygen: cannot create the folder " + base +
                                                  "/plain-file: it is a file (--out names a folder to write into)\n"))
        << file_named.err;
    // The file in the way still holds its one character.
    EXPECT_EQ(slurp(base + "/plain-file"), "x");

    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "3", "--o", "2", "--out", base + "/keys"}).status, 0);
    spit(base + "/msg", "m");
    const std::string key = base + "/keys/private_key.txt";
    // The first 40 characters of a good key: a file that begins well and breaks off.
    spit(base + "/bad-key.txt", slurp(key).substr(0, 40));
    // A file it cannot use is 2, as in mqverify; a signature it cannot write 1.
    const std::vector<std::pair<std::vector<std::string>, int>> sign_cases = {
        {{"--key", base + "/no-such-key", "--message", base + "/msg", "--out", base + "/s1"}, 2},
        {{"--key", base + "/bad-key.txt", "--message", base + "/msg", "--out", base + "/s2"}, 2},
        {{"--key", key, "--message", base + "/no-such-message", "--out", base + "/s3"}, 2},
        {{"--key", key, "--message", base + "/msg", "--out", base + "/plain-file/s4"}, 1},
    };
    for (const auto& [args, status] : sign_cases) {
        const ProgramResult r = run(MQSIGN, args);
        EXPECT_EQ(r.status, status) << args[1] << " " << args[3] << " " << r.err;
        EXPECT_NE(r.err, "");
        // Position 5 is the folder after --out. The file is looked for rather than the folder,
        // since in the last row a regular file stands on the way to it.
        EXPECT_FALSE(fs::exists(args[5] + "/signature_and_hash.txt"));
    }
    // A key alone, without a message or a folder, is a wrong call.
    EXPECT_EQ(run(MQSIGN, {"--key", key}).status, 2);
}

// A key pair in base/keys and a message base/msg, for the cases below.
void make_keys(const std::string& base, const std::string& seed = "7") {
    // A failed ASSERT leaves only this helper and not the test that called it. The seed matters to
    // callers that make a second pair and need it to differ from this one.
    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "6", "--o", "4", "--out", base + "/keys", "--seed", seed}).status, 0);
    spit(base + "/msg", "message\n");
}

// The private key with the value after `key`'s line changed (the file stays
// well formed): a key that signs, but not for its public key.
TEST(SignPrograms, MqsignRefusesASignatureItsPublicKeyDoesNotVerify) {
    const std::string base = mqkit::testing::make_temp_dir();
    make_keys(base);
    std::string text = slurp(base + "/keys/private_key.txt");
    // A constant of F: a changed one is wrong for every signature (a changed
    // quadratic or linear coefficient is harmless when its vinegar value is 0).
    const std::size_t line = text.find("\ne\n") + 3;
    // 57 becomes 17 and 12 becomes 22. With the key's seed fixed, the same value is changed in
    // every run.
    text[line] = text[line] == '1' ? '2' : '1';
    // Without --public-key, mqsign takes the public key beside the private one, so the damaged key
    // needs the good public key in its folder; otherwise it would be refused for a missing file,
    // status 2.
    fs::create_directories(base + "/damaged");
    spit(base + "/damaged/private_key.txt", text);
    fs::copy_file(base + "/keys/public_key.txt", base + "/damaged/public_key.txt");
    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "6", "--o", "4", "--out", base + "/other", "--seed", "8"}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;  // 1 a signature that does not check; 2 a file it cannot use
    };
    const std::string good = base + "/keys/private_key.txt";
    // A public key of other sizes is a file that can be read but does not fit, and so counts as 1.
    // The row without any public key is the one with 2, because there is nothing to check the
    // signature with. The folders small and alone are made just below, before the loop uses these
    // paths.
    const Case cases[] = {
        {"damaged private key", {"--key", base + "/damaged/private_key.txt"}, 1},
        {"another pair's public key", {"--key", good, "--public-key", base + "/other/public_key.txt"}, 1},
        {"public key of other sizes", {"--key", good, "--public-key", base + "/small/public_key.txt"}, 1},
        {"no public key beside", {"--key", base + "/alone/private_key.txt"}, 2},
    };
    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "2", "--o", "1", "--out", base + "/small"}).status, 0);
    fs::create_directories(base + "/alone");
    fs::copy_file(good, base + "/alone/private_key.txt");
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // From a seed: another pair's public key takes a signature with
        // probability 256^-4 a run otherwise.
        args.insert(args.end(), {"--message", base + "/msg", "--out", base + "/sig", "--seed", "1"});
        const ProgramResult r = run(MQSIGN, args);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        EXPECT_EQ(r.err.rfind("mqsign: ", 0), 0u) << c.what << r.err;
        // Every case writes to the same folder, which must stay absent; this also lets the last
        // run sign there without --force.
        EXPECT_FALSE(fs::exists(base + "/sig")) << c.what;
    }
    // The good key still signs, with its public key found beside it.
    EXPECT_EQ(run(MQSIGN, {"--key", good, "--message", base + "/msg", "--out", base + "/sig"}).status, 0);
}

TEST(SignPrograms, MqkeygenKeepsAnExistingKeyPairUnlessForced) {
    const std::string base = mqkit::testing::make_temp_dir();
    make_keys(base);
    const std::string private_key = slurp(base + "/keys/private_key.txt");
    const std::string public_key = slurp(base + "/keys/public_key.txt");
    // The folder is at position 7, where the loop below puts another. Seed 9 differs from the 7 of
    // make_keys, so a pair that was replaced shows in its contents.
    const std::vector<std::string> again = {"--scheme", "uov", "--v", "6", "--o", "4", "--out", base + "/keys", "--seed", "9"};
    // Either file alone counts as a key pair there.
    for (const char* keep : {"private_key.txt", "public_key.txt"}) {
        // The folder gets one of the two files and is removed at the end of the round, so the
        // second round does not find a whole pair.
        fs::create_directories(base + "/half");
        fs::copy_file(base + "/keys/" + std::string(keep), base + "/half/" + keep, fs::copy_options::overwrite_existing);
        std::vector<std::string> args = again;
        args[7] = base + "/half";
        const ProgramResult r = run(MQKEYGEN, args);
        EXPECT_EQ(r.status, 1) << keep << r.err;
        EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
        // Still one entry: neither the missing half nor a temporary file was added.
        EXPECT_EQ(std::distance(fs::directory_iterator(base + "/half"), fs::directory_iterator()), 1) << keep;
        fs::remove_all(base + "/half");
    }
    const ProgramResult kept = run(MQKEYGEN, again);
    EXPECT_EQ(kept.status, 1) << kept.err;
    EXPECT_EQ(slurp(base + "/keys/private_key.txt"), private_key);
    EXPECT_EQ(slurp(base + "/keys/public_key.txt"), public_key);
    std::vector<std::string> forced = again;
    forced.push_back("--force");
    ASSERT_EQ(run(MQKEYGEN, forced).status, 0);
    EXPECT_NE(slurp(base + "/keys/private_key.txt"), private_key);
    EXPECT_NE(slurp(base + "/keys/public_key.txt"), public_key);
    // The two new files and nothing left over from replacing the old ones.
    EXPECT_EQ(std::distance(fs::directory_iterator(base + "/keys"), fs::directory_iterator()), 2);
}

// An existing signature file, the toolkit's or the standard's, is kept and
// refused before anything is read (status 1, nothing else written) unless
// --force replaces it, keeping its permissions; a read-only one is kept even then.
TEST(SignPrograms, MqsignKeepsAnExistingSignatureUnlessForced) {
    const std::string base = mqkit::testing::make_temp_dir();
    make_keys(base);
    ASSERT_EQ(run(MQKEYGEN, {"--variant", "ov-ip-pkc-skc", "--out", base + "/standard"}).status, 0);
    // Both output formats go through the same steps. Each has its own folder, so counting the
    // entries there means something.
    const struct {
        std::vector<std::string> key;
        const char* file;
    } kinds[] = {
        {{"--key", base + "/keys/private_key.txt"}, "signature_and_hash.txt"},
        {{"--key", base + "/standard/secret_key.bin", "--variant", "ov-ip-pkc-skc"}, "signature.bin"},
    };
    for (const auto& kind : kinds) {
        const std::string dir = base + "/sig-" + kind.file, path = dir + "/" + kind.file;
        // Runs with different seeds give different signatures, so the contents of the file tell
        // whether it was replaced.
        const auto sign = [&](const std::string& seed, bool force) {
            std::vector<std::string> args = kind.key;
            args.insert(args.end(), {"--message", base + "/msg", "--out", dir, "--seed", seed});
            if (force) args.push_back("--force");
            return run(MQSIGN, args);
        };
        ASSERT_EQ(sign("1", false).status, 0) << kind.file;
        const std::string first = slurp(path);
        const ProgramResult kept = sign("2", false);
        EXPECT_EQ(kept.status, 1) << kind.file;
        EXPECT_EQ(kept.out, "") << kind.file;
        // The whole of standard error is compared, so the notice must be the only line.
        EXPECT_EQ(kept.err, "mqsign: " + path + " already exists; not replaced without --force\n");
        EXPECT_EQ(slurp(path), first) << kind.file;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << kind.file;

        // Set by hand, so that the permissions expected after the replacement do not depend on the
        // umask the tests run with.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(sign("2", true).status, 0) << kind.file;
        const std::string second = slurp(path);
        EXPECT_NE(second, first) << kind.file;
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write) << kind.file;

        // Putting a new file in the place of a read-only one takes write permission on the folder,
        // not on the file, so the system would not prevent it. The refusal must come from mqsign's
        // own look at the permissions.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const ProgramResult read_only = sign("3", true);
        EXPECT_EQ(read_only.status, 1) << kind.file;
        EXPECT_EQ(read_only.err, "mqsign: " + path + " is read-only; it is kept as it is (make it writable to "
                                 "replace it)\n");
        EXPECT_EQ(slurp(path), second) << kind.file;
        EXPECT_EQ(fs::status(path).permissions(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
            << kind.file;
        // No temporary file stays behind after the refusal either.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << kind.file;
    }
}

// mqkeygen --force keeps a pair with a read-only file (the compact key's
// too, which the pair's replacement replaces or removes): status 1, every
// file as it was.
TEST(SignPrograms, MqkeygenForceKeepsAPairWithAReadOnlyFile) {
    const std::string base = mqkit::testing::make_temp_dir();
    const std::vector<std::string> toolkit = {"--scheme", "uov", "--v", "6", "--o", "4", "--compact"};
    const std::vector<std::string> standard = {"--variant", "ov-ip-pkc-skc"};
    // Four polynomials give 4 * 8 = 32 bits, and 6 > 4 leaves that as the one reason.
    const std::string warning = "mqkeygen: warning: a key for tests only (a hash of 32 bits, fewer than 128); see "
                                "mqkeygen --help\n";
    const struct {
        std::vector<std::string> keygen;
        const char* file;
        bool compact_again;  // --compact in the forced run
        std::string warned;
    } cases[] = {
        {toolkit, "private_key.txt", true, warning},
        {toolkit, "public_key.txt", true, warning},
        {toolkit, "public_key.mqk", true, warning},
        {toolkit, "public_key.mqk", false, warning},
        {standard, "secret_key.bin", false, ""},
        {standard, "public_key.bin", false, ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string dir = base + "/" + std::to_string(index++), path = dir + "/" + c.file;
        // No seed is given, so a forced run that did go through would leave other keys and show in
        // the comparison below.
        std::vector<std::string> args = c.keygen;
        args.insert(args.end(), {"--out", dir});
        ASSERT_EQ(run(MQKEYGEN, args).status, 0) << c.file;
        // The other files of the pair stay writable. They must be unchanged too, so mqkeygen has
        // to look at every file before it touches the first.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        std::map<std::string, std::string> before, after;
        // Paths mapped to contents: a file added, removed or changed makes the two maps differ.
        for (const auto& entry : fs::directory_iterator(dir)) before[entry.path().string()] = slurp(entry.path());
        // The standard's arguments have no --compact, so find would give the end there, which must
        // not be passed to erase. The first argument tells the two kinds apart.
        if (!c.compact_again && args.front() != "--variant") args.erase(std::find(args.begin(), args.end(), "--compact"));
        args.push_back("--force");
        const ProgramResult r = run(MQKEYGEN, args);
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.warned + "mqkeygen: " + path + " is read-only; it is kept as it is (make it writable to "
                                    "replace it)\n");
        for (const auto& entry : fs::directory_iterator(dir)) after[entry.path().string()] = slurp(entry.path());
        EXPECT_EQ(after, before) << c.file;
    }
}

TEST(SignPrograms, KeyFolderIsOwnerOnlyWhateverTheUmask) {
    const std::string base = mqkit::testing::make_temp_dir();
    // 0 takes nothing away, so a program that relied on the umask would leave the key open to
    // everyone; 077 takes away all but the owner's rights. The modes must come out equal.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        const std::string dir = base + "/keys" + std::to_string(mask);
        // The child inherits the umask of this process. It is put back right after the run, before
        // an assertion can leave the test, so that later tests keep their own.
        const mode_t before = ::umask(mask);
        const ProgramResult r = run(MQKEYGEN, {"--scheme", "uov", "--v", "3", "--o", "2", "--out", dir});
        ::umask(before);
        ASSERT_EQ(r.status, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        // The owner needs the execute bit to enter the folder; the key file inside goes without
        // it.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "umask " << mask;
        ASSERT_EQ(::stat((dir + "/private_key.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "umask " << mask;
    }
}

// Every numeric option by the one rule: refused with exit 2 and the option
// named, nothing written.
TEST(SignPrograms, NumbersOutOfRangeAreRefused) {
    const std::string base = mqkit::testing::make_temp_dir();
    make_keys(base);
    struct Case {
        const char* option;
        const char* text;
        const char* says;
    };
    // 18446744073709551616 is 2^64, one more than a 64-bit number holds. 4294967302 is 2^32 + 6
    // and would pass as 6 if it were cut to 32 bits. The minus sign and the leading space are
    // there because the C library's number functions accept both.
    const Case cases[] = {
        {"--seed", "-1", "is not a whole number"},
        {"--seed", "18446744073709551616", "is beyond 18446744073709551615"},
        {"--seed", "99999999999999999999", "is beyond 18446744073709551615"},
        {"--seed", "7x", "is not a whole number"},
        {"--seed", " 7", "is not a whole number"},
        {"--v", "-3", "is not a whole number"},
        {"--v", "4294967302", "is beyond 255"},
        {"--o", "256", "is beyond 255"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keygen = {"--scheme", "uov", "--v", "3", "--o", "2", "--out", base + "/never"};
        // --v and --o are in the list and get another value; --seed is not, and is appended.
        // Either way one number is wrong and the rest would make a key.
        const auto at = std::find(keygen.begin(), keygen.end(), c.option);
        if (at == keygen.end()) keygen.insert(keygen.end(), {c.option, c.text});
        else *(at + 1) = c.text;
        const std::string says = std::string(c.option) + ": \"" + c.text + "\" " + c.says;
        const ProgramResult r = run(MQKEYGEN, keygen);
        EXPECT_EQ(r.status, 2) << c.option << " " << c.text;
        EXPECT_NE(r.err.find("mqkeygen: " + says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(base + "/never"));
        // mqsign shares only --seed with these options, so the other rows end here.
        if (std::string(c.option) != "--seed") continue;
        const ProgramResult s = run(MQSIGN, {"--key", base + "/keys/private_key.txt", "--message", base + "/msg",
                                             "--out", base + "/never", "--seed", c.text});
        EXPECT_EQ(s.status, 2) << c.text;
        EXPECT_NE(s.err.find("mqsign: " + says), std::string::npos) << s.err;
        EXPECT_FALSE(fs::exists(base + "/never"));
    }
    // The ends of the range are taken.
    EXPECT_EQ(run(MQSIGN, {"--key", base + "/keys/private_key.txt", "--message", base + "/msg", "--out",
                           base + "/s", "--seed", "18446744073709551615"}).status, 0);
    EXPECT_EQ(run(MQSIGN, {"--key", base + "/keys/private_key.txt", "--message", base + "/msg", "--out",
                           base + "/s0", "--seed", "0"}).status, 0);
}

// Messages and keys that are not files of a sane size: a message, not an
// abort, and nothing written.
TEST(SignPrograms, MqsignAndMqverifyRefuseWhatIsNotAFile) {
    const std::string base = mqkit::testing::make_temp_dir();
    make_keys(base);
    const std::string key = base + "/keys/private_key.txt";
    // Opening a FIFO for reading waits until someone writes to it, and nobody does here; a program
    // that did not look at the file type first would hang.
    ASSERT_EQ(::mkfifo((base + "/fifo").c_str(), 0600), 0);
    // Many line breaks after a key line (the large version is refused by
    // size before a byte is read), and a file beyond the size bound.
    spit(base + "/breaks.txt", "o\n" + std::string(1 << 20, '\n'));
    fs::copy_file(base + "/keys/public_key.txt", base + "/public_key.txt");
    { std::ofstream(base + "/huge.txt"); }
    // 40 * 2^20 bytes, about 42 million, without writing them: the file is only extended, and
    // reads as zeros.
    fs::resize_file(base + "/huge.txt", 40u << 20);
    struct Case {
        std::string key, message, says;
    };
    // Each row has one unusable file, as message or as key. /dev/zero has no end, so it must be
    // refused by its type rather than read to the end.
    const Case cases[] = {
        {key, base, "is a directory"},
        {key, "/dev/zero", "not a regular file"},
        {key, base + "/fifo", "not a regular file"},
        {key, base + "/none", "No such file or directory"},
        {base + "/breaks.txt", base + "/msg", "breaks.txt"},
        {base + "/huge.txt", base + "/msg", "more than any private key file"},
        {base + "/keys", base + "/msg", "not a regular file"},
        {"/dev/zero", base + "/msg", "not a regular file"},
    };
    for (const Case& c : cases) {
        // The public key is named because some of these keys have none beside them; the status 2
        // is then due to the key or message under test.
        const ProgramResult r = run(MQSIGN, {"--key", c.key, "--message", c.message, "--out", base + "/sig",
                                             "--public-key", base + "/keys/public_key.txt"});
        EXPECT_EQ(r.status, 2) << c.key << " " << c.message << r.err;
        EXPECT_EQ(r.err.rfind("mqsign: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(base + "/sig"));
    }
    // After the refusals the same key and message sign, which shows that they were usable, and
    // gives mqverify a good signature below.
    ASSERT_EQ(run(MQSIGN, {"--key", key, "--message", base + "/msg", "--out", base + "/sig"}).status, 0);
    const std::string sig = base + "/sig/signature_and_hash.txt";
    // Key, message and signature, with one of them unusable: a folder, an endless device, a file
    // of the wrong kind or a broken key. The answer has to be 2, since 1 would be a verdict on the
    // signature.
    const std::vector<std::vector<std::string>> unusable = {
        {base + "/keys/public_key.txt", base, sig},
        {base + "/keys/public_key.txt", "/dev/zero", sig},
        {base + "/keys/public_key.txt", base + "/msg", base + "/msg"},
        {base + "/keys/public_key.txt", base + "/msg", "/dev/zero"},
        {key, base + "/msg", sig},
        {base + "/breaks.txt", base + "/msg", sig},
    };
    for (const auto& c : unusable) {
        const ProgramResult r = run(MQVERIFY, {"--key", c[0], "--message", c[1], "--signature", c[2]});
        EXPECT_EQ(r.status, 2) << c[0] << " " << c[1] << " " << c[2] << r.out;
        EXPECT_EQ(r.err.rfind("mqverify: ", 0), 0u) << r.err;
    }
}

// A file size limit met while the key is written: a message with the
// reason, no temporary file left, no key pair.
TEST(SignPrograms, FileSizeLimitLeavesNoPartialKey) {
    const std::string base = mqkit::testing::make_temp_dir();
    // The limit is set in a shell of its own, so this process is not bound by it. After the
    // script, the first argument becomes $0 and the rest "$@", so exec turns the shell into
    // mqkeygen, and the status is mqkeygen's.
    const ProgramResult r = run_program("/bin/sh", "", {},
                                        {"-c", "ulimit -f 2 && exec \"$0\" \"$@\"", MQKEYGEN, "--scheme", "uov", "--v",
                                         "40", "--o", "30", "--out", base + "/keys"});
    // Writing past the limit raises a signal that by default ends the process. Status 1 and the
    // system's "File too large" show that mqkeygen lives on to see the write fail and clean up.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("mqkeygen: cannot write " + base + "/keys/private_key.txt: File too large"),
              std::string::npos) << r.err;
    // The message is to speak of the key file the user asked for, not of a temporary one.
    EXPECT_EQ(r.err.find("partial"), std::string::npos) << r.err;
    // The folder was made before the write failed and stays, but with nothing in it.
    EXPECT_TRUE(fs::is_empty(base + "/keys"));
}

}  // namespace
