// Seeded signer keys (structures seeded and cyclic-seeded, both expanders):
// the public key's region is the seed's expansion in the stream's one order
// (for cyclic-seeded each layer's first run, the others rotated), the key
// file holds the seed and the rest and reads back to the same whole key,
// signatures verify through mqverify's reader, a changed seed or stored byte
// is refused, and crafted bad files are refused with their line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mq/seed_regions.hpp"
#include "sign/key_files.hpp"
#include "sign/scheme.hpp"
#include "tests/support/run_program.hpp"

namespace mqkit::sign {
namespace {

void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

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

std::string label(const Parameters& p) {
    std::string s = std::string(scheme_name(p.scheme())) + " " + structure_name(p.structure) + "-" +
                    mq::expander_word(p.expander) + " " + std::to_string(p.v1()) + "," + std::to_string(p.o1());
    return p.scheme() == Scheme::rainbow ? s + "," + std::to_string(p.o2()) : s;
}

std::vector<Parameters> sizes() {
    std::vector<Parameters> list;
    for (const Structure s : {Structure::seeded, Structure::cyclic_seeded})
        for (const mq::Expander e : {mq::Expander::aes128ctr, mq::Expander::shake256}) {
            const std::size_t first = list.size();
            // Up to 16 polynomials are one block of the transposes; 33 are two and a part; with 16
            // the seed's packed rows have a stride of whole blocks.
            for (auto [v, o] : {std::pair{1, 1}, {2, 1}, {1, 4}, {7, 5}, {23, 11}, {5, 16}, {9, 33}})
                list.push_back(Parameters::uov(s, v, o));
            for (auto [v1, o1, o2] : {std::tuple{1, 1, 1}, {2, 3, 1}, {1, 1, 4}, {6, 4, 5}, {3, 17, 18}})
                list.push_back(Parameters::rainbow(s, v1, o1, o2));
            for (std::size_t i = first; i < list.size(); ++i) list[i].expander = e;
        }
    return list;
}

// The relation the structure promises, from the seed alone: each layer's
// region (seeded: the linear column in) is the seed's expansion; for
// cyclic-seeded each layer's first run is, and every later polynomial's run
// is its predecessor's rotated by one (Rainbow's polynomial o1 continuing
// layer 1 in its first-layer block).
void expect_seed_relation(const PublicKey& key, const std::string& where) {
    const Parameters& p = key.params;
    const int n = p.n(), m = p.m();
    const bool rainbow = p.scheme() == Scheme::rainbow;
    const bool seeded = p.structure == Structure::seeded;
    const int end = seeded ? n + 1 : n;
    std::vector<mq::SeededLayer> layers;
    if (rainbow) layers = {{0, p.o1(), p.v1(), p.v2()}, {p.o1(), p.o2(), p.v2(), end}};
    else layers = {{0, m, p.v1(), end}};
    int mismatches = 0;
    if (seeded) {
        mq::expand_seeded_regions(p.expander, key.seed, 256, layers,
                                  [&](int k, int r, int c, std::uint8_t x) { mismatches += key.p.at(k, r, c) != x; });
        EXPECT_EQ(mismatches, 0) << where;
        return;
    }
    // Rainbow's polynomial o1 takes its first-layer block by rotation, not
    // from its own run.
    mq::expand_seeded_runs(p.expander, key.seed, 256, layers, [&](int l, int r, int c, std::uint8_t x) {
        const int k = layers[l].first;
        if (rainbow && l == 1 && r < p.v1() && c < p.v2()) return;
        mismatches += key.p.at(k, r, c) != x;
    });
    EXPECT_EQ(mismatches, 0) << where << ": first runs";
    for (int k = 1; k < m; ++k) {
        const bool layer_one = rainbow && k <= p.o1();
        const int rows = layer_one ? p.v1() : p.vinegar_of(k);
        const int last = layer_one ? p.v2() : n;
        std::vector<std::uint8_t> previous, current;
        for (int r = 0; r < rows; ++r)
            for (int c = r; c < last; ++c) {
                previous.push_back(key.p.at(k - 1, r, c));
                current.push_back(key.p.at(k, r, c));
            }
        ASSERT_FALSE(current.empty()) << where;
        EXPECT_EQ(current.front(), previous.back()) << where << " polynomial " << k;
        EXPECT_TRUE(std::equal(current.begin() + 1, current.end(), previous.begin())) << where << " polynomial " << k;
    }
}

// Values on the lines after "stored".
long long stored_values(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    long long count = 0;
    bool stored = false;
    for (const std::string& line : lines) {
        if (stored) {
            std::istringstream in(line);
            for (int x; in >> x;) ++count;
        }
        stored = stored || line == "stored";
    }
    return count;
}

bool verifies(const PublicKey& key, const std::vector<std::uint8_t>& s, const std::vector<std::uint8_t>& hash) {
    return evaluate(key.p, s) == hash;
}

TEST(SignSeeded, KeysHoldTheirSeedSignAndReadBack) {
    std::uint64_t seed = 300;
    for (const Parameters& p : sizes()) {
        const std::string where = label(p) + " seed " + std::to_string(seed);
        SeededRandom random(seed++);
        const KeyPair pair = generate_key_pair(p, random);
        ASSERT_EQ(pair.public_key.p.count, p.m()) << where;
        expect_seed_relation(pair.public_key, where);

        const std::string dir = testing::make_temp_dir();
        const Outcome written = write_key_files(dir, pair, false);
        ASSERT_TRUE(written) << where << written.problem();
        const std::string path = dir + "/" + kPublicKeyFile;
        const std::string text = testing::read_file(path);
        EXPECT_EQ(stored_values(text) + 16, public_key_bytes(p)) << where;
        const Checked<PublicKey> read = read_public_key_file(path);
        ASSERT_EQ(read.problem(), "") << where;
        const PublicKey& back = *read;
        EXPECT_EQ(back.params.structure, p.structure) << where;
        EXPECT_EQ(back.params.expander, p.expander) << where;
        EXPECT_EQ(back.seed, pair.public_key.seed) << where;
        ASSERT_EQ(back.p.entries, pair.public_key.p.entries) << where;

        // A changed seed (one hex digit) and a changed stored constant term:
        // each still reads as a key, and refuses the signatures.
        std::vector<std::string> lines = lines_of(text);
        const std::size_t seed_line = 13, last = lines.size() - 1;
        ASSERT_EQ(lines[seed_line - 1], "seed") << where;
        std::vector<std::string> other_seed = lines, other_byte = lines;
        other_seed[seed_line][5] = other_seed[seed_line][5] == '0' ? '1' : '0';
        const std::size_t space = other_byte[last].rfind(' ');
        const std::string constant = other_byte[last].substr(space + 1);
        other_byte[last].resize(space + 1);
        other_byte[last].push_back(constant == "7" ? '8' : '7');
        spit(dir + "/other_seed.txt", joined(other_seed));
        spit(dir + "/other_byte.txt", joined(other_byte));
        const Checked<PublicKey> seed_read = read_public_key_file(dir + "/other_seed.txt");
        ASSERT_EQ(seed_read.problem(), "") << where;
        const Checked<PublicKey> byte_read = read_public_key_file(dir + "/other_byte.txt");
        ASSERT_EQ(byte_read.problem(), "") << where;
        const PublicKey &changed_seed = *seed_read, &changed_byte = *byte_read;
        EXPECT_NE(changed_seed.p.entries, back.p.entries) << where;

        const Signer signer(pair.private_key);
        int refused_by_seed = 0;
        constexpr int kSignatures = 24;
        for (int i = 0; i < kSignatures; ++i) {
            std::vector<std::uint8_t> hash(p.m());
            ASSERT_TRUE(random.fill(hash.data(), hash.size()));
            const std::vector<std::uint8_t> s = signer.sign(hash, random);
            ASSERT_TRUE(verifies(back, s, hash)) << where << " signature " << i;
            EXPECT_FALSE(verifies(changed_byte, s, hash)) << where << " signature " << i;
            refused_by_seed += !verifies(changed_seed, s, hash);
        }
        // A signature meets the seed's coefficients through products of its
        // values: a few of a tiny key's may miss the change by chance.
        EXPECT_GE(refused_by_seed, kSignatures - 2) << where;
    }
}

// A good small file, then one change per case, each refused with its line.
TEST(SignSeeded, CraftedBadFilesAreRefusedWithTheirLine) {
    const std::string head =
        "structure\nseeded\nexpander\naes128ctr\nscheme\nuov\nv1\n2\no1\n1\no2\n0\nseed\n"
        "000102030405060708090a0b0c0d0eff\nstored\n";
    const std::string good = head + "5 6 7\n";  // UOV(2,1): 10 entries, 7 of them in the region
    const std::string dir = testing::make_temp_dir();
    const std::string path = dir + "/public_key.txt";
    spit(path, good);
    const Checked<PublicKey> read = read_public_key_file(path);
    ASSERT_EQ(read.problem(), "");
    const PublicKey& key = *read;
    EXPECT_EQ(key.p.at(0, 2, 2), 5);
    EXPECT_EQ(key.p.at(0, 2, 3), 6);
    EXPECT_EQ(key.p.at(0, 3, 3), 7);
    EXPECT_EQ(key.seed[15], 0xff);

    auto line_replaced = [&](std::size_t index, const std::string& with) {
        std::vector<std::string> lines = lines_of(good);
        lines[index] = with;
        return joined(lines);
    };
    const struct {
        const char* what;
        std::string text;
        std::string problem;
    } cases[] = {
        {"seed too short", line_replaced(13, "000102030405060708090a0b0c0d0e"),
         "line 14: the seed has 30 characters, not the 32 hex digits of 16 bytes"},
        {"seed too long", line_replaced(13, "000102030405060708090a0b0c0d0eff00"),
         "line 14: the seed has 34 characters, not the 32 hex digits of 16 bytes"},
        {"seed not hex", line_replaced(13, "000102030405060708090a0b0c0d0eg0"),
         "line 14: the seed holds \"g\", not a hex digit"},
        {"unknown expander", line_replaced(3, "md5"), "line 4: \"md5\" is not an expander (aes128ctr, shake256)"},
        {"unseeded structure", line_replaced(1, "cyclic"),
         "line 2: \"cyclic\" is not a seeded structure (seeded, cyclic-seeded)"},
        {"unknown scheme", line_replaced(5, "hfe"), "line 6: \"hfe\" is not a scheme (uov, rainbow)"},
        {"short stored part", head + "5 6\n", "line 16: expected 3 values, found 2"},
        {"no stored part", head, "line 16: the file ends early"},
        {"stored value outside the field", head + "5 256 7\n", "line 16: 256 is outside 0 to 255"},
        {"key line missing", line_replaced(12, "seeds"), "line 13: the key line \"seed\" is missing"},
        {"UOV with a second layer", line_replaced(11, "2"), "o2 = 2: UOV has o2 = 0"},
        {"no vinegar", line_replaced(7, "0"), "sizes v1 = 0, o1 = 1, o2 = 0: UOV needs v >= 1 and o >= 1"},
        {"cut after a key line", good.substr(0, good.find("v1\n") + 3), "line 8: the file ends early"},
    };
    for (const auto& c : cases) {
        spit(path, c.text);
        EXPECT_EQ(read_public_key_file(path).problem(), path + ": " + c.problem) << c.what;
    }
}

}  // namespace
}  // namespace mqkit::sign
