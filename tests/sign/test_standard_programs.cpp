// mqkeygen --variant, mqsign and mqverify with the standard UOV's binary
// files, as a user runs them: the classic, pkc and pkc-skc formats of OV-Ip
// (GF(256)) and OV-Is (GF(16)); one changed byte of the message, the salt or
// the key refuted; keys and signatures of the wrong size or variant refused
// with a message.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "uov/api.h"

namespace mqkit::testing {
namespace {

// Sets MQKIT_ROOT to a directory that does not exist, so a program that looked for a file below
// that root would find none. The tests therefore pass the paths of keys, messages and signatures
// explicitly in `args`.
ProgramResult run(const std::string& program, const std::vector<std::string>& args) {
    return run_program(program, "", {"MQKIT_ROOT=/nonexistent"}, args, 300);
}

// Truncates, so one path can serve case after case without a tail left over from a longer
// predecessor. The temporary stream is destroyed at the end of the statement, which flushes and
// closes the file before a program is started on it.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `bytes` with one bit of byte `at` flipped (from the end when negative).
std::string changed(std::string bytes, long at) {
    // A negative `at` becomes a huge unsigned number and the sum wraps round: with 128 bytes and
    // -1 the index is 127. The position must lie inside the string, so `bytes` may not be empty.
    // Flipping by exclusive or guarantees that the byte differs from what it was, whatever its
    // value.
    bytes[at < 0 ? bytes.size() + at : static_cast<std::size_t>(at)] ^= 0x01;
    return bytes;
}

// `name` and `set` differ because mqkeygen reports the key format, while mqsign and mqverify
// report the parameter set that the three formats share. The three sizes are compared with the
// files the programs write.
struct Case {
    const char* variant;  // as a user may write it
    const char* name;     // as the programs say it
    const char* set;
    std::size_t public_bytes, secret_bytes, signature_bytes;
};

// Expands to three initializers, which must stay in the order of the last three members of Case.
// The id is pasted into the macro names, so MQKIT_CASE(ov_Ip) starts with
// MQKIT_ov_Ip_CRYPTO_PUBLICKEYBYTES.
#define MQKIT_CASE(id) MQKIT_##id##_CRYPTO_PUBLICKEYBYTES, MQKIT_##id##_CRYPTO_SECRETKEYBYTES, MQKIT_##id##_CRYPTO_BYTES
// The first column varies upper and lower case and once writes the suffix "-classic", which the
// programs report as plain OV-Is. A row that spelled the variant just like `name` would not show
// that the option is read leniently.
const Case kCases[] = {
    {"ov-ip", "OV-Ip", "OV-Ip", MQKIT_CASE(ov_Ip)},
    {"OV-Ip-pkc", "OV-Ip-pkc", "OV-Ip", MQKIT_CASE(ov_Ip_pkc)},
    {"ov-IP-PKC-SKC", "OV-Ip-pkc-skc", "OV-Ip", MQKIT_CASE(ov_Ip_pkc_skc)},
    {"ov-is-classic", "OV-Is", "OV-Is", MQKIT_CASE(ov_Is)},
    {"ov-is-pkc", "OV-Is-pkc", "OV-Is", MQKIT_CASE(ov_Is_pkc)},
    {"ov-is-pkc-skc", "OV-Is-pkc-skc", "OV-Is", MQKIT_CASE(ov_Is_pkc_skc)},
};

// Takes each variant through key generation, signing and verification with separate program runs,
// so the files in `keys` are all that passes from one step to the next. The unchanged triple has
// to verify first; otherwise the refusals of the changed ones would prove nothing.
TEST(StandardPrograms, EveryFormatSignsAndVerifiesAndOneChangedByteIsRefuted) {
    const std::string dir = make_temp_dir();
    const std::string message = dir + "/message";
    write_bytes(message, "a message for the standard UOV\n");
    int index = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string keys = dir + "/keys" + std::to_string(index++);
        // Seeded: a changed coefficient is refuted unless its monomial is 0
        // at s, so the bytes changed below are checked on fixed keys and salts.
        const ProgramResult made = run(MQKEYGEN, {"--variant", c.variant, "--out", keys, "--seed", "1"});
        // An assertion, not an expectation, because the steps that follow read the files this run
        // should have written.
        ASSERT_EQ(made.status, 0) << made.err;
        const int round = 2;
        EXPECT_EQ(made.out, "mqkeygen: " + std::string(c.name) + " key pair (round " + std::to_string(round) +
                                "): " + keys + "/secret_key.bin, " + keys + "/public_key.bin\n");
        const std::string public_key = read_file(keys + "/public_key.bin");
        const std::string secret_path = keys + "/secret_key.bin";
        EXPECT_EQ(public_key.size(), c.public_bytes);
        EXPECT_EQ(read_file(secret_path).size(), c.secret_bytes);
        struct stat st {};
        ASSERT_EQ(::stat(secret_path.c_str(), &st), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions: the owner may
        // read and write the secret key, group and others nothing.
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // No --variant here, so mqsign has to tell the variant from the size of the secret key.
        // The output directory is that of the keys, which puts signature.bin beside them.
        std::vector<std::string> sign = {"--key", secret_path, "--message", message, "--out", keys, "--seed", "2"};
        // A 32-byte secret key names no set.
        if (c.secret_bytes == 32) {
            // Both pkc-skc variants have secret keys of 32 bytes, so the size alone is ambiguous
            // and mqsign must refuse with status 2 instead of choosing one. The option is then
            // appended to the same arguments, and the run below signs.
            const ProgramResult unnamed = run(MQSIGN, sign);
            EXPECT_EQ(unnamed.status, 2);
            EXPECT_NE(unnamed.err.find("32 bytes is a secret key of OV-Is-pkc-skc, OV-Ip-pkc-skc"), std::string::npos)
                << unnamed.err;
            EXPECT_NE(unnamed.err.find("its size names no one variant; --variant says which\n"), std::string::npos);
            sign.insert(sign.end(), {"--variant", c.variant});
        }
        const ProgramResult signed_ = run(MQSIGN, sign);
        ASSERT_EQ(signed_.status, 0) << signed_.err;
        EXPECT_EQ(signed_.out, "mqsign: " + std::string(c.set) + ": " + keys + "/signature.bin\n");
        const std::string signature_path = keys + "/signature.bin";
        const std::string signature = read_file(signature_path);
        EXPECT_EQ(signature.size(), c.signature_bytes);

        // Works on copies named try.*, overwritten at each call, so the originals stay intact for
        // the later changes. The variant is not named, which leaves mqverify to find it from the
        // sizes.
        const auto verify = [&](const std::string& key, const std::string& text, const std::string& sig) {
            write_bytes(keys + "/try.key", key);
            write_bytes(keys + "/try.message", text);
            write_bytes(keys + "/try.signature", sig);
            return run(MQVERIFY, {"--key", keys + "/try.key", "--message", keys + "/try.message", "--signature",
                                  keys + "/try.signature"});
        };
        const std::string text = read_file(message);
        const ProgramResult valid = verify(public_key, text, signature);
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
        EXPECT_EQ(valid.out, "mqverify: valid: " + keys + "/try.message is signed under " + keys + "/try.key (" +
                                 c.set + ")\n");
        // Verifies the files exactly as mqkeygen and mqsign left them, without the detour through
        // this test's own reading and writing.
        const ProgramResult from_files =
            run(MQVERIFY, {"--key", keys + "/public_key.bin", "--message", message, "--signature", signature_path});
        EXPECT_EQ(from_files.status, 0) << from_files.err;
        struct Change {
            const char* what;
            std::string key, text, signature;
        };
        // Each row alters one part by a single bit and keeps the sizes, so the refusal must come
        // from the verification itself and not from a size check. In the message, byte 3 is the
        // "e" of "message", which becomes "d". The signature is changed at both ends, since s
        // comes first and the salt last.
        const Change changes[] = {
            {"message", public_key, changed(text, 3), signature},
            {"salt", public_key, text, changed(signature, -1)},
            {"s", public_key, text, changed(signature, 0)},
            {"key (P3)", changed(public_key, -1), text, signature},
            {"key (first byte)", changed(public_key, 0), text, signature},
        };
        for (const Change& change : changes) {
            const ProgramResult invalid = verify(change.key, change.text, change.signature);
            // Status 1 means that the input was well formed and the signature is refuted; input
            // that cannot be used gives 2, as the next test checks.
            EXPECT_EQ(invalid.status, 1) << change.what << ": " << invalid.out << invalid.err;
            // Position 0 demands that the output begins with this text; a text found later, or not
            // at all, fails.
            EXPECT_EQ(invalid.out.find("mqverify: invalid: "), 0u) << change.what << ": " << invalid.out;
        }
    }
    std::filesystem::remove_all(dir);
}

// Sizes decide these cases, so the keys need no seed. Only the OV-Ip-pkc pair signs; the OV-Is-pkc
// pair supplies a secret key of another size.
TEST(StandardPrograms, KeysAndSignaturesOfAnotherSizeOrVariantAreRefused) {
    const std::string dir = make_temp_dir();
    const std::string message = dir + "/message";
    write_bytes(message, "signed\n");
    const std::string ip = dir + "/ip", is = dir + "/is";
    ASSERT_EQ(run(MQKEYGEN, {"--variant", "OV-Ip-pkc", "--out", ip}).status, 0);
    ASSERT_EQ(run(MQKEYGEN, {"--variant", "OV-Is-pkc", "--out", is}).status, 0);
    ASSERT_EQ(run(MQSIGN, {"--key", ip + "/secret_key.bin", "--message", message, "--out", ip}).status, 0);
    // A binary file of no variant's size is told by its size.
    write_bytes(dir + "/junk", std::string("\0junk", 5));
    // The explicit length 5 given to the string above keeps its leading zero byte; without it the
    // text would end at that byte and the file would be empty.
    const ProgramResult junk = run(MQSIGN, {"--key", dir + "/junk", "--message", message, "--out", dir + "/never"});
    EXPECT_EQ(junk.status, 2);
    EXPECT_EQ(junk.err, "mqsign: " + dir + "/junk: 5 bytes is no secret key of the standard UOV (see --help for the "
                        "variants)\n");
    const std::string public_key = read_file(ip + "/public_key.bin");
    const std::string signature = read_file(ip + "/signature.bin");
    // Fixed before the table because the expected messages quote these paths. Every row then
    // overwrites the same two files.
    const std::string key_path = dir + "/key", signature_path = dir + "/signature";
    struct Refusal {
        const char* what;
        std::string key, signature;
        std::vector<std::string> more;
        std::string said;  // the whole of standard error
    };
    // An OV-Ip-pkc public key has 43576 bytes and its signature 128, so the first four rows miss
    // by one byte on either side. The 96 bytes cut from a valid signature merely have the length
    // of an OV-Is signature, which is enough to bring out the added hint. In the last two rows key
    // and signature are good and only the named variant is wrong.
    const Refusal refusals[] = {
        {"truncated key", public_key.substr(0, public_key.size() - 1), signature, {},
         "mqverify: " + key_path + ": 43575 bytes is no public key of the standard UOV (see --help for the variants)\n"},
        {"oversized key", public_key + "x", signature, {}, "mqverify: " + key_path + ": 43577 bytes is no public key of the standard UOV (see --help for the variants)\n"},
        {"truncated signature", public_key, signature.substr(0, 127), {},
         "mqverify: " + signature_path + ": a signature of OV-Ip-pkc has 128 bytes, not 127\n"},
        {"oversized signature", public_key, signature + "x", {},
         "mqverify: " + signature_path + ": a signature of OV-Ip-pkc has 128 bytes, not 129\n"},
        {"signature of OV-Is", public_key, signature.substr(0, 96), {},
         "mqverify: " + signature_path + ": a signature of OV-Ip-pkc has 128 bytes, not 96 (that is the size of a "
         "signature of OV-Is)\n"},
        {"wrong variant named", public_key, signature, {"--variant", "ov-is-pkc"},
         "mqverify: " + key_path + ": a public key of OV-Is-pkc has 66576 bytes, not 43576 (that is the size of a "
         "public key of OV-Ip-pkc)\n"},
        {"no variant", public_key, signature, {"--variant", "OV-VI"}, "mqverify: --variant OV-VI: not a variant; "},
    };
    for (const Refusal& r : refusals) {
        write_bytes(key_path, r.key);
        write_bytes(signature_path, r.signature);
        std::vector<std::string> args = {"--key", key_path, "--message", message, "--signature", signature_path};
        args.insert(args.end(), r.more.begin(), r.more.end());
        const ProgramResult refused = run(MQVERIFY, args);
        EXPECT_EQ(refused.status, 2) << r.what << ": " << refused.out << refused.err;
        // A refusal leaves standard output empty, so a caller reading it cannot take the outcome
        // for a verdict on the signature.
        EXPECT_EQ(refused.out, "") << r.what;
        // Compared over the length of `said` only. That lets the last row stop after "not a
        // variant; " and leave open what the program prints next.
        EXPECT_EQ(refused.err.substr(0, r.said.size()), r.said) << r.what;
    }
    // A secret key of another set, named wrongly; one cut short.
    const std::string secret = read_file(is + "/secret_key.bin");
    // The key was made as OV-Is-pkc, yet the hint says OV-Is: both have secret keys of 348704
    // bytes.
    const ProgramResult wrong = run(MQSIGN, {"--key", is + "/secret_key.bin", "--variant", "OV-Ip", "--message",
                                             message, "--out", dir + "/never"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "mqsign: " + is + "/secret_key.bin: a secret key of OV-Ip has 237896 bytes, not 348704 "
                         "(that is the size of a secret key of OV-Is)\n");
    write_bytes(dir + "/short_secret", secret.substr(0, secret.size() - 1));
    // With 348703 bytes the message ends after the number, without a hint at another variant.
    const ProgramResult cut = run(MQSIGN, {"--key", dir + "/short_secret", "--variant", "ov-is-pkc", "--message",
                                           message, "--out", dir + "/never"});
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.err, "mqsign: " + dir + "/short_secret: a secret key of OV-Is-pkc has 348704 bytes, not 348703\n");
    // Three refused runs were given this output directory, so its absence shows that mqsign
    // refuses before it creates anything.
    EXPECT_FALSE(std::filesystem::exists(dir + "/never"));
    std::filesystem::remove_all(dir);
}

// mqsign checks each signature with the public key beside the secret key
// (or --public-key): a damaged secret key, or one of another pair, writes nothing.
TEST(StandardPrograms, ASignatureThePublicKeyRefutesIsNotWritten) {
    const std::string dir = make_temp_dir();
    const std::string message = dir + "/message";
    write_bytes(message, "m");
    for (const char* out : {"/a", "/b"})
        ASSERT_EQ(run(MQKEYGEN, {"--variant", "ov-ip-pkc-skc", "--out", dir + out}).status, 0);
    // The flipped bit leaves the size at 32 bytes, so the key passes for a valid one and the
    // damage shows only when the new signature is checked.
    write_bytes(dir + "/a/secret_key.bin", changed(read_file(dir + "/a/secret_key.bin"), 5));
    const ProgramResult damaged = run(MQSIGN, {"--key", dir + "/a/secret_key.bin", "--variant", "ov-ip-pkc-skc",
                                               "--message", message, "--out", dir + "/sig"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "mqsign: the signature does not verify with the public key " + dir +
                               "/a/public_key.bin: the secret key is damaged or not that key's pair; nothing written\n");
    // Here the secret key of /b is intact, but --public-key replaces its neighbour with the key of
    // /a, so the check fails all the same.
    const ProgramResult other = run(MQSIGN, {"--key", dir + "/b/secret_key.bin", "--variant", "ov-ip-pkc-skc",
                                             "--public-key", dir + "/a/public_key.bin", "--message", message, "--out",
                                             dir + "/sig"});
    EXPECT_EQ(other.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/sig"));
    // Without the neighbouring public key the check cannot be made. That is status 2, an
    // unreadable input, whereas a signature that was checked and refuted gives 1.
    std::filesystem::remove(dir + "/b/public_key.bin");
    const ProgramResult missing = run(MQSIGN, {"--key", dir + "/b/secret_key.bin", "--variant", "ov-ip-pkc-skc",
                                               "--message", message, "--out", dir + "/sig"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "mqsign: cannot read " + dir + "/b/public_key.bin: No such file or directory (each "
                           "signature is checked with the public key; --public-key names it)\n");
    // Passes the one-byte message file as the public key. It can be read but has the wrong size,
    // and this ends with status 1, not 2.
    const ProgramResult not_one = run(MQSIGN, {"--key", dir + "/b/secret_key.bin", "--variant", "ov-ip-pkc-skc",
                                               "--public-key", message, "--message", message, "--out", dir + "/sig"});
    EXPECT_EQ(not_one.status, 1);
    EXPECT_EQ(not_one.err, "mqsign: the public key " + message + " (1 bytes) is no public key of OV-Ip-pkc-skc\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/sig"));
    std::filesystem::remove_all(dir);
}

// OV-III-pkc and OV-III-r3-pkc public keys have one size; the signature's tells them apart.
TEST(StandardPrograms, ASizeTwoSetsShareIsToldByTheSignature) {
    const std::string dir = make_temp_dir();
    write_bytes(dir + "/message", "m");
    ASSERT_EQ(run(MQKEYGEN, {"--variant", "OV-III-pkc", "--out", dir}).status, 0);
    ASSERT_EQ(run(MQSIGN, {"--key", dir + "/secret_key.bin", "--message", dir + "/message", "--out", dir}).status, 0);
    const std::vector<std::string> args = {"--key", dir + "/public_key.bin", "--message", dir + "/message",
                                           "--signature", dir + "/signature.bin"};
    // The 200-byte signature settles the choice between the two sets, and the program then names
    // OV-III in its answer.
    const ProgramResult told = run(MQVERIFY, args);
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.out.find("(OV-III)\n"), std::string::npos) << told.out;
    // Naming the variant leaves nothing to deduce: the same files are now measured against
    // OV-III-r3-pkc, whose signature would have 209 bytes.
    std::vector<std::string> named = args;
    named.insert(named.end(), {"--variant", "ov-iii-r3-pkc"});
    const ProgramResult refused = run(MQVERIFY, named);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "mqverify: " + dir + "/signature.bin: a signature of OV-III-r3-pkc has 209 bytes, not 200 "
                           "(that is the size of a signature of OV-III)\n");
    std::filesystem::remove_all(dir);
}

TEST(StandardPrograms, SeededKeysRepeatAndAPairIsReplacedOnlyWithForce) {
    const std::string dir = make_temp_dir();
    for (const char* out : {"/a", "/b"}) {
        const ProgramResult made = run(MQKEYGEN, {"--variant", "ov-ip-pkc-skc", "--seed", "7", "--out", dir + out});
        ASSERT_EQ(made.status, 0) << made.err;
        // The warning goes to standard error although the run succeeds, so the status alone would
        // not reveal it.
        EXPECT_EQ(made.err, "mqkeygen: --seed 7: deterministic output for tests and examples only; not secret\n");
    }
    EXPECT_EQ(read_file(dir + "/a/secret_key.bin"), read_file(dir + "/b/secret_key.bin"));
    EXPECT_EQ(read_file(dir + "/a/public_key.bin"), read_file(dir + "/b/public_key.bin"));
    const std::string old_key = read_file(dir + "/a/public_key.bin");
    // Runs without a seed, as does the forced one below. With --seed 7 again the replacement would
    // have the same bytes as `old_key`, and the final comparison could not show that anything was
    // replaced.
    const ProgramResult kept = run(MQKEYGEN, {"--variant", "ov-ip-pkc-skc", "--out", dir + "/a"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "mqkeygen: " + dir + "/a/secret_key.bin already exists; not replaced without --force\n");
    EXPECT_EQ(read_file(dir + "/a/public_key.bin"), old_key);
    const ProgramResult replaced = run(MQKEYGEN, {"--variant", "ov-ip-pkc-skc", "--out", dir + "/a", "--force"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(read_file(dir + "/a/public_key.bin"), old_key);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/a"))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    // Any extra file left behind by the replacement would make the list longer and fail.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"public_key.bin", "secret_key.bin"}));
    const ProgramResult unknown = run(MQKEYGEN, {"--variant", "ov-ip-pkc-xyz", "--out", dir + "/c"});
    EXPECT_EQ(unknown.status, 2);
    // Only the beginning of the message is fixed, up to the second name in the list of variants.
    EXPECT_EQ(unknown.err.find("mqkeygen: --variant ov-ip-pkc-xyz: not a variant; the variants: OV-Is, OV-Is-pkc"), 0u)
        << unknown.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mqkit::testing
