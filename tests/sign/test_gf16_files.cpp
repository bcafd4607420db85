// Key files of GF(16): every structure of UOV and Rainbow written and read
// back to the same key (the field record read, the values 0..15), signing
// with the private key read and verifying with the public key read; the field
// record's rules (only "16", last, in a key file; no value above 15 under it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sign/key_files.hpp"
#include "sign/key_formats.hpp"

namespace mqkit::sign {
namespace {

// Makes key pairs in memory, writes them as key files into a directory of this process's own and
// reads them back, as written or after their text was edited. The fixture names that directory by
// process id, so test programs running side by side do not meet, and removes it before and after
// each test. The first test compares what was read with what was in memory, then signs and
// verifies with the keys read. The second gives the sections of a public key other endings and
// looks for the reason in each refusal.
class Gf16Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("mqkit_gf16_files_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::string text(const char* name) const {
        std::ifstream in(path(name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The folder must exist already: neither SetUp nor an ofstream makes it, so a test calls
    // write_key_files first.
    void write(const char* name, const std::string& contents) const {
        std::ofstream(path(name), std::ios::trunc) << contents;
    }
    std::filesystem::path dir_;
};

TEST_F(Gf16Files, EveryStructureReadsBackAndSigns) {
    const Parameters cases[] = {
        Parameters::uov(Structure::plain, 40, 33),          Parameters::uov(Structure::cyclic, 40, 33),
        Parameters::uov(Structure::recurrence, 40, 33),     Parameters::uov(Structure::seeded, 40, 33),
        Parameters::uov(Structure::cyclic_seeded, 40, 33),  Parameters::uov(Structure::plain, 1, 1),
        Parameters::rainbow(Structure::plain, 20, 16, 16),  Parameters::rainbow(Structure::cyclic, 20, 16, 16),
        Parameters::rainbow(Structure::seeded, 20, 16, 16), Parameters::rainbow(Structure::cyclic_seeded, 20, 16, 16),
    };
    // Raised before use, so the ten cases run on seeds 161 to 170 and a failing one can be
    // repeated alone.
    std::uint64_t seed = 160;
    for (const Parameters& p16 : cases) {
        const Parameters p = p16.over(16);
        const std::string label = std::string(scheme_name(p.scheme())) + " " + structure_name(p.structure);
        SeededRandom random(++seed);
        const KeyPair pair = generate_key_pair(p, random);
        ASSERT_TRUE(write_key_files(dir_.string(), pair, true)) << label;
        const std::string public_text = text(kPublicKeyFile);
        // The record is nine characters, 5 for the word, 2 for the number and 2 line ends, and has
        // to be the very end of the text.
        EXPECT_EQ(public_text.substr(public_text.size() - 9), "field\n16\n") << label;
        const Checked<PrivateKey> priv = read_private_key_file(path(kPrivateKeyFile));
        const Checked<PublicKey> pub = read_public_key_file(path(kPublicKeyFile));
        ASSERT_TRUE(priv) << label << ": " << priv.problem();
        ASSERT_TRUE(pub) << label << ": " << pub.problem();
        EXPECT_EQ(priv->params.field, 16) << label;
        EXPECT_EQ(pub->params.field, 16) << label;
        EXPECT_EQ(priv->f.entries, pair.private_key.f.entries) << label;
        EXPECT_EQ(priv->t, pair.private_key.t) << label;
        EXPECT_EQ(priv->c, pair.private_key.c) << label;
        EXPECT_EQ(pub->p.entries, pair.public_key.p.entries) << label;
        const std::vector<std::uint8_t> hash = message_hash({'f', '1', '6'}, p.m(), 16);
        const std::vector<std::uint8_t> s = Signer(*priv).sign(hash, random);
        EXPECT_TRUE(verify(*pub, s, hash)) << label;
        auto changed = s;
        // Flipping the lowest bit keeps the value within 0 to 15, so this refusal has to come from
        // evaluating the polynomials and not from a range check.
        changed[0] ^= 1;
        EXPECT_FALSE(verify(*pub, changed, hash)) << label;
        // A first value of 5 becomes 21 here. Arithmetic that looked at the low four bits alone
        // would still find the signature valid, so verify has to check the range itself.
        changed[0] = static_cast<std::uint8_t>(s[0] | 0x10);  // the same low nibble: no element
        EXPECT_FALSE(verify(*pub, changed, hash)) << label;
    }
}

TEST_F(Gf16Files, TheFieldRecordsRules) {
    SeededRandom random(9);
    const KeyPair gf16 = generate_key_pair(Parameters::uov(6, 4).over(16), random);
    const KeyPair gf256 = generate_key_pair(Parameters::uov(6, 4), random);
    ASSERT_TRUE(write_key_files(dir_.string(), gf256, true));
    // Both texts are taken now because the next write_key_files puts the GF(16) pair in the same
    // files.
    const std::string plain_public = text(kPublicKeyFile), plain_private = text(kPrivateKeyFile);
    EXPECT_EQ(plain_public.find("field"), std::string::npos);
    ASSERT_TRUE(write_key_files(dir_.string(), gf16, true));
    const std::string public_text = text(kPublicKeyFile);
    // The public key without its nine-character record, ready for another ending.
    const std::string sections = public_text.substr(0, public_text.size() - 9);
    struct Case {
        const char* what;
        std::string contents;
        const char* refusal;  // a part of the message
    };
    // 256 fails as a value too large for any entry, while 255 and 31 pass that test and fail as
    // fields. The word "fields" is not the record's word, so it counts as a stray line after the
    // last section.
    const Case cases[] = {
        {"field 256", sections + "field\n256\n", "256 is outside 0 to 255"},
        {"field 255", sections + "field\n255\n", "field 255: a key of GF(16) records 16, one of GF(256) nothing"},
        {"field 31", sections + "field\n31\n", "field 31"},
        {"a line after the record", public_text + "0\n", "a line after the end of the last section"},
        {"a record without its value", sections + "field\n", "line"},
        {"another word", sections + "fields\n16\n", "a line after the end of the last section"},
        {"a GF(256) key said to be GF(16)", plain_public + "field\n16\n", "not an element of GF(16)"},
    };
    for (const Case& c : cases) {
        write("bad.txt", c.contents);
        const Checked<PublicKey> read = read_public_key_file(path("bad.txt"));
        ASSERT_FALSE(read) << c.what;
        EXPECT_NE(read.problem().find(c.refusal), std::string::npos) << c.what << ": " << read.problem();
    }
    // The private key has a reader of its own, which must apply the same rule to a GF(256) key
    // marked as GF(16).
    write("bad.txt", plain_private + "field\n16\n");
    const Checked<PrivateKey> read = read_private_key_file(path("bad.txt"));
    ASSERT_FALSE(read);
    EXPECT_NE(read.problem().find("not an element of GF(16)"), std::string::npos) << read.problem();
}

}  // namespace
}  // namespace mqkit::sign
