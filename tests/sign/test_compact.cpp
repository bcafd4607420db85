// The compact public key file (mqkeygen --compact): for every structure the
// signer makes and sizes from the smallest, it holds the bytes
// public_key_bytes counts, reads back to the key the text file holds,
// verifies the signatures mqsign makes, and is refused when any byte is
// changed; crafted files are refused with what was expected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keyfiles/compact_key.hpp"
#include "keyfiles/formats.hpp"
#include "sign/compact_keys.hpp"
#include "sign/key_files.hpp"
#include "sign/programs.hpp"
#include "sign/scheme.hpp"
#include "tests/support/run_program.hpp"

namespace mqkit::sign {
namespace {

using mqkit::testing::make_temp_dir;
using mqkit::testing::read_file;

// One key's parameters and the name that SCOPED_TRACE prints when a check on it fails.
struct Case {
    Parameters params;
    std::string label;
};

// Crosses the structures the signer handles with their expanders and with four UOV and three
// Rainbow sizes, then drops the combinations that parameters_problem objects to. The GF(16) test
// reuses the list, moving each entry to the other field.
std::vector<Case> cases() {
    std::vector<Case> list;
    for (const mq::StructureRow& row : mq::structures()) {
        if (!row.signer) continue;
        // An unseeded structure gets a single expander: keygen_arguments passes none for it and
        // the label omits it, so a second one would run the same case again under the same name.
        const std::vector<mq::Expander> expanders =
            row.seeded ? std::vector{mq::Expander::aes128ctr, mq::Expander::shake256} : std::vector{mq::Expander::aes128ctr};
        for (const mq::Expander e : expanders) {
            std::vector<Parameters> sizes;
            // The first element names its type, which the other braced elements take over; without
            // it the list's type could not be deduced.
            for (auto [v, o] : {std::pair{1, 1}, {3, 2}, {12, 7}, {56, 28}}) sizes.push_back(Parameters::uov(row.structure, v, o));
            for (auto [v1, o1, o2] : {std::tuple{1, 1, 1}, {4, 2, 3}, {10, 6, 5}})
                sizes.push_back(Parameters::rainbow(row.structure, v1, o1, o2));
            for (Parameters p : sizes) {
                // Set before parameters_problem is asked, so that the check sees the parameters
                // exactly as the test will use them.
                p.expander = e;
                if (!parameters_problem(p).empty()) continue;  // no LRS Rainbow
                std::ostringstream label;
                label << scheme_name(p.scheme()) << " " << row.word;
                if (row.seeded) label << "-" << mq::expander_word(e);
                label << " " << p.v1() << "," << p.o1();
                // UOV (3,2) ends in "3,2" and Rainbow (4,2,3) in "4,2,3".
                if (p.scheme() == Scheme::rainbow) label << "," << p.o2();
                list.push_back({p, label.str()});
            }
        }
    }
    return list;
}

// Builds the mqkeygen command line for p. "--compact" has to stay the last argument:
// WrittenOnlyWithCompactAndKeptWithoutForce takes it off with pop_back or overwrites it through
// back(), and would silently drop something else if another option followed.
std::vector<std::string> keygen_arguments(const Parameters& p, const std::string& dir, int seed) {
    std::vector<std::string> args = {"--scheme", scheme_name(p.scheme()), "--structure", structure_name(p.structure)};
    if (p.scheme() == Scheme::uov)
        args.insert(args.end(), {"--v", std::to_string(p.v1()), "--o", std::to_string(p.o1())});
    else
        args.insert(args.end(), {"--v1", std::to_string(p.v1()), "--o1", std::to_string(p.o1()), "--o2",
                                 std::to_string(p.o2())});
    if (is_seeded(p.structure)) args.insert(args.end(), {"--expander", mq::expander_word(p.expander)});
    args.insert(args.end(), {"--out", dir, "--seed", std::to_string(seed), "--compact"});
    return args;
}

// Calls a program's entry function inside the test process with an empty standard input and
// returns its exit status. Texts asked for replace what the strings held, so out and err can be
// reused from call to call; with null pointers the output is dropped.
int run(int (*entry)(const Arguments&, std::istream&, std::ostream&, std::ostream&), const Arguments& args,
        std::string* out_text = nullptr, std::string* err_text = nullptr) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = entry(args, in, out, err);
    if (out_text) *out_text = out.str();
    if (err_text) *err_text = err.str();
    return status;
}

// Binary mode keeps the key's bytes from being translated as line ends. The stream is a temporary,
// so the file is flushed and closed before the function returns and can be read at once. A failed
// write is not reported here.
void spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes with the digest made anew, so that only the header is wrong.
std::string redigested(std::string bytes) {
    // Takes off the old digest, so bytes must be at least that long; a shorter string would make
    // the subtraction wrap around and resize throw. A file of 115 bytes keeps its first 83.
    bytes.resize(bytes.size() - keyfiles::kCompactDigestBytes);
    std::string digest(keyfiles::kCompactDigestBytes, '\0');
    EXPECT_TRUE(mq::shake256_of(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                reinterpret_cast<std::uint8_t*>(digest.data()), digest.size()));
    return bytes + digest;
}

// Takes each case through the whole path: mqkeygen writes both public key files, the text one
// serves as the reference for the compact one, then mqsign and mqverify use the keys, and last the
// compact bytes are damaged in memory.
TEST(CompactKeys, EqualTheTextKeyAndVerifyTheSignatures) {
    const std::string root = make_temp_dir();
    spit(root + "/message", "a message to sign\n");
    int seed = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        // The seed goes up before it is used, so the first case has seed 1 and directory k1, and
        // no two cases share keys or files.
        const std::string dir = root + "/k" + std::to_string(++seed);
        std::string out;
        ASSERT_EQ(run(run_mqkeygen, keygen_arguments(c.params, dir, seed), &out), 0);
        // The path must follow a comma and end its line, so it is the last file named there.
        EXPECT_NE(out.find(", " + dir + "/public_key.mqk\n"), std::string::npos) << out;
        const std::string bytes = read_file(dir + "/public_key.mqk");
        // Header and digest have fixed lengths, so the body accounts for all the difference
        // between cases.
        EXPECT_EQ(static_cast<long long>(bytes.size()),
                  static_cast<long long>(keyfiles::kCompactHeaderBytes + keyfiles::kCompactDigestBytes) +
                      public_key_bytes(c.params));
        EXPECT_EQ(keyfiles::recognise(bytes), keyfiles::Format::compact_public_key);

        const Checked<PublicKey> text = read_public_key_file(dir + "/public_key.txt");
        const Checked<PublicKey> compact = read_public_key_file(dir + "/public_key.mqk");
        // Asserted rather than expected, because the lines below dereference both results.
        ASSERT_TRUE(text) << text.problem();
        ASSERT_TRUE(compact) << compact.problem();
        EXPECT_EQ(compact->params.structure, c.params.structure);
        EXPECT_EQ(compact->params.shape.n, c.params.n());
        EXPECT_EQ(compact->params.shape.m, c.params.m());
        EXPECT_EQ(compact->params.expander, c.params.expander);
        EXPECT_EQ(compact->p.count, text->p.count);
        EXPECT_EQ(compact->p.n, text->p.n);
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole coefficient
        // list.
        EXPECT_TRUE(compact->p.entries == text->p.entries);
        EXPECT_EQ(compact->connection, text->connection);
        if (is_seeded(c.params.structure)) {
            EXPECT_EQ(compact->seed, text->seed);
        }
        // Written again from what it read, the same bytes.
        EXPECT_EQ(compact_public_key(*compact), bytes);

        // Signed against the compact key, verified under both.
        ASSERT_EQ(run(run_mqsign, {"--key", dir + "/private_key.txt", "--message", root + "/message", "--out", dir,
                                   "--public-key", dir + "/public_key.mqk", "--seed", "7"}),
                  0);
        for (const char* key : {"/public_key.txt", "/public_key.mqk"})
            EXPECT_EQ(run(run_mqverify, {"--key", dir + key, "--message", root + "/message", "--signature",
                                         dir + "/signature_and_hash.txt"}),
                      0)
                << key;

        // Any byte changed is refused: the header's checks or the digest.
        const std::size_t step = bytes.size() <= 600 ? 1 : bytes.size() / 300;
        // Header bytes are tried one by one, and so is the rest of a file of up to 600 bytes.
        // Longer files are sampled to keep the test quick: at 6000 bytes the step past the header
        // is 20.
        for (std::size_t i = 0; i < bytes.size(); i += (i < keyfiles::kCompactHeaderBytes ? 1 : step)) {
            std::string damaged = bytes;
            // Flips one bit, a different one from byte to byte: byte 10 has bit 2 flipped (10 % 8
            // = 2). Since the mask is never zero, the byte surely changes.
            damaged[i] = static_cast<char>(damaged[i] ^ (1 << (i % 8)));
            EXPECT_FALSE(parse_compact_public_key(damaged)) << "byte " << i;
        }
    }
    // A failed ASSERT leaves the test before this line, so the directory then stays with the files
    // of the failing case.
    std::filesystem::remove_all(root);
}

// Makes one good UOV cyclic key with v = 3 and o = 2, damages copies of it in one place each, and
// compares the full text of the refusal, through the file reader and through the parser alone.
TEST(CompactKeys, CraftedFilesAreRefusedWithWhatWasExpected) {
    const std::string root = make_temp_dir();
    ASSERT_EQ(run(run_mqkeygen, keygen_arguments(Parameters::uov(Structure::cyclic, 3, 2), root, 1)), 0);
    const std::string good = read_file(root + "/public_key.mqk");
    // Shows that the undamaged file is accepted, so the refusals below come from the damage.
    ASSERT_TRUE(parse_compact_public_key(good));
    // Offsets follow the header's layout: the magic line takes 27 bytes, so the scheme starts at
    // byte 27 and the structure at 35. After the two word fields come the field's order in 2
    // bytes, three sizes of 2 bytes each and the body size in 8.
    const std::size_t words = keyfiles::kCompactMagic.size();
    const std::size_t structure_at = words + keyfiles::kCompactSchemeBytes;
    const std::size_t expander_at = structure_at + keyfiles::kCompactWordBytes;
    const std::size_t field_at = expander_at + keyfiles::kCompactWordBytes;
    const std::size_t sizes_at = field_at + 2;
    const std::size_t body_at = sizes_at + 6;
    // Overwrites part.size() bytes in place, so the file keeps its length, and renews the digest,
    // so the refusal must come from the header's checks. A plain literal becomes a view that ends
    // at its first zero byte: "hfe\0\0\0\0\0" replaces three letters and leaves the old padding.
    // Zeros that must be written need a std::string with a length, as for "lrs", which has to
    // cover the six letters of "cyclic".
    const auto with = [&](std::size_t at, std::string_view part) {
        std::string bytes = good;
        bytes.replace(at, part.size(), part);
        return redigested(bytes);
    };
    const long long body = public_key_bytes(Parameters::uov(Structure::cyclic, 3, 2));
    const std::string whole = std::to_string(good.size());
    // The message is the parser's own text; the file reader puts the path and a colon before it.
    struct Damage {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Numbers in the header have their low byte first, so "\x11\0" is 17. The "x" goes to byte 31,
    // past "uov" (27 to 29) and a zero byte, which makes it data after the padding. Cuts, the
    // extra byte, the other magic and the changed digest do not go through `with`, so their old
    // digest is not renewed.
    const Damage damages[] = {
        {"another magic", "mqkit compact public key 2\n" + good.substr(words),
         "not a compact public key: it does not start with the line \"mqkit compact public key 1\""},
        {"cut in the header", good.substr(0, 60), "60 bytes, fewer than the 115 of a compact key's header and digest"},
        {"a trailing byte", good + "x", std::to_string(good.size() + 1) + " bytes; the header gives " + whole +
                                            " (header 83, body " + std::to_string(body) + ", digest 32)"},
        {"cut in the digest", good.substr(0, good.size() - 1),
         std::to_string(good.size() - 1) + " bytes; the header gives " + whole + " (header 83, body " +
             std::to_string(body) + ", digest 32)"},
        {"the digest changed", good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 1),
         "the digest (the last 32 bytes) is not SHAKE256 of the bytes before it: the file is damaged"},
        {"an unknown scheme", with(words, "hfe\0\0\0\0\0"), "the scheme \"hfe\" is not one of uov, rainbow"},
        {"bytes after a word", with(words + 4, "x"),
         "the scheme field (bytes 27 to 34) holds bytes after its word's zero padding"},
        {"an unknown structure", with(structure_at, std::string("lrs\0\0\0", 6)),
         "the structure \"lrs\" is not a structure's word"},
        {"an expander of a cyclic key", with(expander_at, "shake256"),
         "the expander field holds \"shake256\": a cyclic key has no expander (all zero bytes)"},
        {"another field", with(field_at, std::string("\x11\0", 2)), "the field's order 17 is not one of 256, 16"},
        {"UOV with o2", with(sizes_at + 4, std::string("\1\0", 2)), "o2 = 1: UOV has o2 = 0"},
        {"sizes the signer refuses", with(sizes_at, std::string("\0\0", 2)),
         "the header's sizes v1 = 0, o1 = 2, o2 = 0 of a uov cyclic key: UOV needs v >= 1 and o >= 1"},
        {"another body size", with(body_at, std::string("\1\0\0\0\0\0\0\0", 8)),
         "the header gives 1 body bytes; a uov cyclic key of these sizes has " + std::to_string(body)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        spit(root + "/damaged.mqk", d.bytes);
        const Checked<PublicKey> read = read_public_key_file(root + "/damaged.mqk");
        ASSERT_FALSE(read);
        // The magic is how the file is recognised: without it, the format table's refusal.
        if (std::string_view(d.what) == "another magic")
            EXPECT_NE(read.problem().find("not a public key of mqkeygen"), std::string::npos) << read.problem();
        else
            EXPECT_EQ(read.problem(), root + "/damaged.mqk: " + d.message);
        // Called directly, the parser names the missing magic itself, so this line needs no
        // exception for that case.
        EXPECT_EQ(parse_compact_public_key(d.bytes).problem(), d.message);
    }
    std::filesystem::remove_all(root);
}

// GF(16) keys (not yet written by mqkeygen) through the same format: the
// field in the header, every element below 16.
TEST(CompactKeys, GF16KeysReadBackAndVerify) {
    // Counts on from 101, apart from the seeds of the first test.
    int seed = 100;
    for (const Case& c : cases()) {
        const Parameters p = c.params.over(16);
        if (!parameters_problem(p).empty()) continue;
        SCOPED_TRACE(c.label + " GF(16)");
        // Key generation draws from this generator first and signing goes on from where it
        // stopped, so changing the order of the two changes the signature a seed gives.
        SeededRandom random(++seed);
        const KeyPair pair = generate_key_pair(p, random);
        // With no polynomials the comparisons of entries below would pass on empty lists.
        ASSERT_GT(pair.public_key.p.count, 0);
        const std::string bytes = compact_public_key(pair.public_key);
        EXPECT_EQ(static_cast<long long>(bytes.size()),
                  static_cast<long long>(keyfiles::kCompactHeaderBytes + keyfiles::kCompactDigestBytes) +
                      public_key_bytes(p));
        const Checked<PublicKey> read = parse_compact_public_key(bytes);
        ASSERT_TRUE(read) << read.problem();
        EXPECT_EQ(read->params.field, 16);
        EXPECT_TRUE(read->p.entries == pair.public_key.p.entries);
        EXPECT_EQ(read->connection, pair.public_key.connection);
        const std::vector<std::uint8_t> hash = message_hash({'m', 'q'}, p.m(), 16);
        // An empty result is how a failed signing shows, so it is ruled out before verifying.
        const std::vector<std::uint8_t> signature = Signer(pair.private_key).sign(hash, random);
        ASSERT_FALSE(signature.empty());
        // Uses the key read back from the bytes, not the generated one, so the round trip itself
        // is tested.
        EXPECT_TRUE(verify(*read, signature, hash));

        // The last body byte (an element everywhere) made 16.
        std::string damaged = bytes;
        // The byte just before the digest. The message counts from the start of the body instead:
        // in a file of 120 bytes this is byte 87, body byte 4.
        const std::size_t last = damaged.size() - keyfiles::kCompactDigestBytes - 1;
        // The smallest value outside the field; the digest is renewed below so that the check of
        // the elements is what refuses it.
        damaged[last] = 16;
        EXPECT_EQ(parse_compact_public_key(redigested(damaged)).problem(),
                  "body byte " + std::to_string(last - keyfiles::kCompactHeaderBytes) +
                      " is 16, not an element of GF(16) (0 to 15)");
    }
}

// Uses a directory per situation: a for a pair made without --compact, b for a leftover compact
// file, c for a forced replacement.
TEST(CompactKeys, WrittenOnlyWithCompactAndKeptWithoutForce) {
    const std::string root = make_temp_dir();
    const Parameters p = Parameters::uov(Structure::plain, 3, 2);
    std::vector<std::string> args = keygen_arguments(p, root + "/a", 1);
    args.pop_back();  // without --compact
    std::string out, err;
    ASSERT_EQ(run(run_mqkeygen, args, &out), 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/a/public_key.mqk"));
    EXPECT_EQ(out.find("public_key.mqk"), std::string::npos);

    ASSERT_EQ(run(run_mqkeygen, keygen_arguments(p, root + "/b", 1)), 0);
    // With both text files gone, the compact file is the one key file left that can stop the next
    // run.
    std::filesystem::remove(root + "/b/private_key.txt");
    std::filesystem::remove(root + "/b/public_key.txt");
    EXPECT_EQ(run(run_mqkeygen, keygen_arguments(p, root + "/b", 2), &out, &err), 1);
    EXPECT_NE(err.find(root + "/b/public_key.mqk already exists; not replaced without --force"), std::string::npos) << err;
    // The refusal has to come before anything is written, or a new private key would lie beside an
    // old public one.
    EXPECT_FALSE(std::filesystem::exists(root + "/b/private_key.txt"));
    // Nor beside a new pair without --compact, where it would be another key's.
    args = keygen_arguments(p, root + "/b", 2);
    args.pop_back();
    EXPECT_EQ(run(run_mqkeygen, args, &out, &err), 1);
    EXPECT_NE(err.find(root + "/b/public_key.mqk already exists; not replaced without --force"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(root + "/b/private_key.txt"));

    // --force without --compact takes away the replaced pair's compact key.
    ASSERT_EQ(run(run_mqkeygen, keygen_arguments(p, root + "/c", 1)), 0);
    // Another seed makes another pair, to which the compact file from the first run would not
    // belong.
    args = keygen_arguments(p, root + "/c", 2);
    args.back() = "--force";
    ASSERT_EQ(run(run_mqkeygen, args, &out, &err), 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/c/public_key.mqk"));
    // The notice goes to the error stream, apart from the normal output.
    EXPECT_NE(err.find("removed " + root + "/c/public_key.mqk"), std::string::npos) << err;
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace mqkit::sign
