/*
 * Holds the readers and writers of the key and signature files against each other and against
 * fixed texts. Random contents are written, read back and compared, and the written files are then
 * respelled value by value to pin down how numbers are parsed. Crafted files go through small
 * adapter functions that turn a reader's notices into standard output, standard error and a
 * status, which the tables compare word for word. Further tests cover directories, values outside
 * the field, counts too large to load and the recognition of a format by its first lines. Files
 * are created below the fixture's temporary root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "keyfiles/formats.hpp"
#include "sigtools/examples.hpp"
#include "tests/sigtools/sig_test_support.hpp"

namespace {

using namespace mqkit::keyfiles;
using namespace mqkit::sigtools;

// Adds nothing to its base; the name groups the tests, and the base gives each a fresh root, so no
// file of an earlier test is in the way.
class Formats : public sigtest::TempRootTest {};

// Every writer's file read back by its reader gives the same content, with no notice.
TEST_F(Formats, EveryFormatReadsBackWhatItsWriterWrote) {
    std::ostringstream err;
    for (unsigned seed = 0; seed < 4; ++seed) {
        std::mt19937 rng(seed);
        // Seed 0 gives o = 1 and n = 2, seed 3 gives o = 4 and n = 11. The difference n - o, used
        // as v for the private key, thus starts equal to o and grows beyond it, so mixing up the
        // two counts would show from seed 1 on.
        const int o = 1 + static_cast<int>(seed), n = 2 * o + static_cast<int>(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + " o " + std::to_string(o) + " n " + std::to_string(n));

        const RowKey uov = random_row_key(rng, o, n);
        ASSERT_TRUE(write_uov_public_key(at("/uov.txt"), uov));
        const Loaded<RowKey> uov_read = read_uov_public_key(at("/uov.txt"));
        EXPECT_TRUE(uov_read.notices.list.empty());
        EXPECT_EQ(uov_read.value.coefficients, uov.coefficients);

        // The writer takes the matrix and the connection polynomial separately, while the reader
        // returns them in one LrsKey, so both halves are compared.
        const LrsKey lrs = random_lrs_key(rng, o, n);
        ASSERT_TRUE(write_lrs_public_key(at("/lrs.txt"), lrs.key, lrs.connection));
        const Loaded<LrsKey> lrs_read = read_lrs_public_key(at("/lrs.txt"));
        EXPECT_TRUE(lrs_read.notices.list.empty());
        EXPECT_EQ(lrs_read.value.key.entries, lrs.key.entries);
        EXPECT_EQ(lrs_read.value.connection, lrs.connection);

        // The counts depend on each other: v2 = v1 + o1, m = o1 + o2 and n = v2 + o2. With o = 1
        // they are o1 = 1, o2 = 2, v1 = 2, v2 = 3, m = 3 and n = 5. The generator gets v1, o1 and
        // o2 in that order and must be given the same values as the fields.
        const RainbowKey rainbow{o, o + 1, 2, 2 + o, 2 * o + 1, 2 * o + 3, random_rbcyclic_key(rng, 2, o, o + 1)};
        ASSERT_TRUE(write_rbcyclic_public_key(at("/rb.txt"), rainbow, rainbow.key));
        const Loaded<RainbowKey> rainbow_read = read_rainbow_public_key(at("/rb.txt"));
        EXPECT_TRUE(rainbow_read.notices.list.empty());
        const RainbowKey& r = rainbow_read.value;
        // Listed in the order of the initializer above. The file states all six counts, and each
        // must come back in its own place.
        EXPECT_EQ((std::vector<int>{r.o1, r.o2, r.v1, r.v2, r.m, r.n}),
                  (std::vector<int>{o, o + 1, 2, 2 + o, 2 * o + 1, 2 * o + 3}));
        EXPECT_EQ(r.key.entries, rainbow.key.entries);

        // The generator takes o and v, hence n - o. The crafted private key in kTold has lines for
        // o and v but none for n or D, so the comparison of counts also covers two that the file
        // does not state.
        const PrivateKey key = random_private_key(rng, o, n - o);
        ASSERT_TRUE(write_private_key(at("/private.txt"), key));
        const Loaded<PrivateKey> key_read = read_private_key(at("/private.txt"));
        EXPECT_TRUE(key_read.notices.list.empty());
        const PrivateKey& p = key_read.value;
        EXPECT_EQ((std::vector<int>{p.o, p.v, p.n, p.D}), (std::vector<int>{key.o, key.v, key.n, key.D}));
        EXPECT_EQ((std::vector<std::vector<int>>{p.mf, p.coeffc, p.coeffd, p.coeffe, p.coefft, p.coeffv}),
                  (std::vector<std::vector<int>>{key.mf, key.coeffc, key.coeffd, key.coeffe, key.coefft, key.coeffv}));

        // The hash comes first with o values, the signature second with n. The file holds no
        // counts, so the reader must be told them, in the same order.
        const SignatureAndHash values{random_elements(rng, o), random_elements(rng, n)};
        ASSERT_TRUE(write_signature_and_hash(at("/values.txt"), values));
        const Loaded<SignatureAndHash> values_read =
            read_signature_and_hash(at("/values.txt"), ValueCounts{o, n}, OpenFailure::kWithPath);
        EXPECT_TRUE(values_read.notices.list.empty());
        EXPECT_EQ(values_read.value.hash, values.hash);
        EXPECT_EQ(values_read.value.signature, values.signature);
    }
    EXPECT_EQ(err.str(), "");
}

// The atoi rule on every value and list line of every format: each value of
// a file its writer wrote is spelled another way; a reader either reads the
// same content without a notice (written again, the same bytes) or, when atoi
// finds no digit, refuses the value as not a whole number.
struct AtoiSpelling {
    const char* what;
    const char* before;  // each value
    const char* after;
    bool read;  // false: refused
};

// Rebuilds a file with `before` and `after` put round each value and leaves the key lines alone.
// The line "1 2" becomes "+1 +2" with a plus sign before, and "1-7 2-7" with "-7" after.
std::string respelled(const std::string& text, const AtoiSpelling& spelling) {
    std::istringstream in(text);
    std::string out;
    // The line is appended in the loop's own step, which also runs after `continue`; that is how
    // key lines are copied unchanged.
    for (std::string line; std::getline(in, line); out += line + "\n") {
        // A line counts as values when it has nothing but digits and spaces. That suffices because
        // the files come from the writers and hold no signs; key lines such as "o1" or "MPK"
        // contain a letter.
        if (line.find_first_not_of("0123456789 ") != std::string::npos) continue;  // a key line
        std::string spelt;
        std::istringstream values(line);
        for (std::string value; values >> value;) {
            if (!spelt.empty()) spelt += ' ';
            spelt.append(spelling.before).append(value).append(spelling.after);
        }
        line = spelt;
    }
    return out;
}

TEST_F(Formats, EveryValueAndListLineIsReadByTheAtoiRule) {
    // atoi skips white space, accepts one sign and reads digits up to the first other character.
    // So "\t+12" and "12-7" both give 12, while "+-12" and "x12" have no digit where one is
    // needed. Plain atoi would return 0 for those, which looks like a valid value; the readers
    // must refuse them instead.
    const AtoiSpelling spellings[] = {
        {"blanks before", " \t\v\f", "", true},
        {"plus sign", "+", "", true},
        {"blank, then a sign", "\t+", "", true},
        {"text after the digits", "", "abc", true},
        {"a comma after", "", ",", true},
        {"a sign after", "", "-7", true},
        {"a carriage return after", "", "\r", true},
        {"a letter before", "x", "", false},
        {"a sign without digits after it", "-x", "", false},
        {"two signs", "+-", "", false},
        {"a blank between sign and digits", "+\t", "", false},
    };
    // A fixed seed keeps the keys, and with them any failure, the same from run to run. The counts
    // o and n below are also what the signature reader is told, so the file written further down
    // must have these sizes.
    std::mt19937 rng(11);
    const int o = 2, n = 5;
    std::ostringstream err;
    // Each format: reads `from` and, when it is usable, writes what it read to
    // `to`; the status of the read.
    using Reread = std::function<LoadStatus(const std::string& from, const std::string& to)>;
    // Puts the five readers, which differ in type and arguments, behind one signature, so a single
    // loop can run each spelling through each format.
    struct Format {
        const char* name;
        Reread reread;
    };
    const Format formats[] = {
        {"uov public key",
         [&](const std::string& from, const std::string& to) {
             // Writes only what was usable; a refused file leaves no output. A write that fails
             // adds its problem text to `err`, which must still be empty at the end of the test.
             // The other entries follow the same pattern.
             const Loaded<RowKey> key = read_uov_public_key(from);
             if (key.notices.status.usable()) err << write_uov_public_key(to, key.value).problem();
             return key.notices.status;
         }},
        {"lrs public key",
         [&](const std::string& from, const std::string& to) {
             const Loaded<LrsKey> key = read_lrs_public_key(from);
             if (key.notices.status.usable()) err << write_lrs_public_key(to, key.value.key, key.value.connection).problem();
             return key.notices.status;
         }},
        {"rainbow public key",
         [&](const std::string& from, const std::string& to) {
             const Loaded<RainbowKey> key = read_rainbow_public_key(from);
             if (key.notices.status.usable()) err << write_rbcyclic_public_key(to, key.value, key.value.key).problem();
             return key.notices.status;
         }},
        {"private key",
         [&](const std::string& from, const std::string& to) {
             const Loaded<PrivateKey> key = read_private_key(from);
             if (key.notices.status.usable()) err << write_private_key(to, key.value).problem();
             return key.notices.status;
         }},
        {"signature and hash",
         [&](const std::string& from, const std::string& to) {
             const Loaded<SignatureAndHash> values =
                 read_signature_and_hash(from, ValueCounts{o, n}, OpenFailure::kWithPath);
             if (values.notices.status.usable()) err << write_signature_and_hash(to, values.value).problem();
             return values.notices.status;
         }},
    };
    const RowKey uov = random_row_key(rng, o, n);
    const LrsKey lrs = random_lrs_key(rng, o, n);
    // The smallest layers, one oil variable each: v2 = 2 + 1, m = 1 + 1 and n = 3 + 1.
    const RainbowKey rainbow{1, 1, 2, 3, 2, 4, random_rbcyclic_key(rng, 2, 1, 1)};
    // The file names must match the `name` of each entry in `formats`, since the loop below builds
    // the path from it.
    ASSERT_TRUE(write_uov_public_key(at("/uov public key.txt"), uov));
    ASSERT_TRUE(write_lrs_public_key(at("/lrs public key.txt"), lrs.key, lrs.connection));
    ASSERT_TRUE(write_rbcyclic_public_key(at("/rainbow public key.txt"), rainbow, rainbow.key));
    ASSERT_TRUE(write_private_key(at("/private key.txt"), random_private_key(rng, o, n - o)));
    ASSERT_TRUE(write_signature_and_hash(at("/signature and hash.txt"),
                                         {random_elements(rng, o), random_elements(rng, n)}));
    for (const Format& format : formats) {
        const std::string written = sigtest::read_file(at("/") + format.name + ".txt");
        for (const AtoiSpelling& spelling : spellings) {
            SCOPED_TRACE(std::string(format.name) + ", " + spelling.what);
            sigtest::write_file(at("/spelt.txt"), respelled(written, spelling));
            // Removes the result of the previous spelling. Otherwise a reader that wrote nothing
            // could pass on the strength of an old file with the right bytes.
            std::filesystem::remove(at("/again.txt"));
            const LoadStatus status = format.reread(at("/spelt.txt"), at("/again.txt"));
            if (spelling.read) {
                EXPECT_TRUE(status.usable());
                EXPECT_EQ(status.first_outside_field, "");
                // Comparing the bytes of the rewritten file covers the whole content at once,
                // whatever the type of the key, and does not need a comparison for each format.
                EXPECT_EQ(sigtest::read_file(at("/again.txt")), written);
            } else {
                EXPECT_FALSE(status.usable());
                // One refused value is enough; the test does not fix whether a reader goes on to
                // count the rest.
                EXPECT_GT(status.values_not_numbers, 0);
            }
        }
    }
    EXPECT_EQ(err.str(), "");
}

// One crafted file per row: what each reader tells on standard output (the
// loaders' texts) and on standard error (where and what).
struct Told {
    const char* name;
    const char* content;  // nullptr: no file
    // A plain function pointer, so readers with different result types fit into one constant
    // table. The function assigns all three results.
    void (*run)(const std::string& path, std::string& out, std::string& err, LoadStatus& status);
    const char* out;      // "@" stands for the file's path
    const char* err;
};

// Lets NoticeWriter distribute the notices over two string streams in place of standard output and
// standard error. The loaded value is dropped, which is why one template serves every type of
// content. The arguments are overwritten, not appended to.
template <class T>
void render(const Loaded<T>& loaded, std::string& out, std::string& err, LoadStatus& status) {
    std::ostringstream o, e;
    NoticeWriter writer(o, e);
    writer.write(loaded.notices);
    out = o.str();
    err = e.str();
    status = loaded.notices.status;
}

void uov(const std::string& path, std::string& out, std::string& err, LoadStatus& status) {
    render(read_uov_public_key(path), out, err, status);
}
void lrs(const std::string& path, std::string& out, std::string& err, LoadStatus& status) {
    render(read_lrs_public_key(path), out, err, status);
}
void rainbow(const std::string& path, std::string& out, std::string& err, LoadStatus& status) {
    render(read_rainbow_public_key(path), out, err, status);
}
void private_key(const std::string& path, std::string& out, std::string& err, LoadStatus& status) {
    render(read_private_key(path), out, err, status);
}
// Expects two hash values and three signature values. The signature line "3 4" in kTold is
// therefore one value short.
void values_of_two(const std::string& path, std::string& out, std::string& err, LoadStatus& status) {
    render(read_signature_and_hash(path, ValueCounts{2, 3}, OpenFailure::kWithPath), out, err, status);
}
// Gives no counts, so the values are not stored and not checked. In kTold the hash line "x" passes
// without a word and only the misspelled key line is reported.
void values_bare(const std::string& path, std::string& out, std::string& err, LoadStatus& status) {
    render(read_signature_and_hash(path, std::nullopt, OpenFailure::kBare), out, err, status);
}

// The search resumes behind the inserted path. An "@" in the path itself is thus not replaced
// again, which would otherwise never end.
std::string with_path(std::string text, const std::string& path) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + path.size()))
        text.replace(at, 1, path);
    return text;
}

// Lines and values are counted from 1, matrix indices from 0: "x" in "1 2 x" is value 3 but
// matrix_MPK[0][2]. In the file with Windows line ends "o\r" does not match, so o is read from
// that very line as 0. The reader then meets "1\r" where it expects "n" and finds the file at its
// end when it looks for "MPK". For the missing rainbow key the text on standard output has no line
// end, and the one on standard error begins with it.
const Told kTold[] = {
    {"uov_missing", nullptr, uov, "Unable to open Public Key file @\n", "@ cannot be opened: no such file or directory\n"},
    {"uov_not_a_number", "o\n1\nn\n1\nMPK\n1 2 x\n", uov, "",
     "@, line 6, value 3: \"x\" is not a whole number (matrix_MPK[0][2])\n"},
    {"uov_short_row", "o\n1\nn\n1\nMPK\n1 2\n", uov, "", "@, line 6: matrix_MPK[0] has 2 values, fewer than the 3 of its row\n"},
    {"uov_count_not_a_number", "o\nx1\nn\n1\nMPK\n1 2 3\n", uov, "", "@, line 2: the value of o, \"x1\", is not a whole number\n"},
    {"uov_windows_key", "o\r\n1\r\n", uov,
     "Error Number of Oil Variables not present\nError value of n not present\n"
     "File ended early: @ has only 2 lines\nMatrix MPK not present\n",
     "@, line 1: expected the key line \"o\", found \"o\\r\" (the line ends in a carriage return, as with Windows line "
     "ends; a key line must match exactly); o is read from this line: 0\n"
     "@, line 2: expected the key line \"n\", found \"1\\r\" (the line ends in a carriage return, as with Windows "
     "line ends; a key line must match exactly); n is read from this line: 1\n"
     "@, line 3: expected the key line \"MPK\", but the file ended\n"},
    {"uov_mpk_missing", "o\n1\nn\n1\nmpk\n1 2 3\n", uov, "Matrix MPK not present\n",
     "@, line 5: expected the key line \"MPK\", found \"mpk\"\n"},
    {"lrs_connection_missing", "o\n1\nn\n1\npk\n1 2\n0 3\n", lrs,
     "File ended early: @ has only 7 lines\nConnection Polynomial not present\n",
     "@, line 8: expected the key line \"ConnectionPolynomial\", but the file ended\n"},
    {"rainbow_missing", nullptr, rainbow, "Unable to open Public Key file", "\n@ cannot be opened: no such file or directory\n"},
    {"rainbow_pk_short", "o1\n1\no2\n1\nv1\n1\nv2\n2\nm\n1\nn\n1\npk\n1 2\n3\n", rainbow, "",
     "@, line 15: matrix_PK[0][1] has 1 value, fewer than the 2 of its row\n"},
    {"private_not_a_number", "o\n1\nv\n1\nMF\n1 2\nc\n3\nd\n4\ne\n5\nt\n1 2\n3 four\nv\n6 7\n", private_key, "",
     "@, line 15, value 2: \"four\" is not a whole number (coefft[1][1])\n"},
    {"values_missing", nullptr, values_of_two, "Unable to open file @\n", "@ cannot be opened: no such file or directory\n"},
    {"values_signature_short", "Hashvalue\n1 2\nSignature\n3 4\n", values_of_two, "",
     "@, line 4: signature has 2 values, fewer than the 3 of its row\n"},
    {"values_not_stored_checks_keys_only", "Hashvalue\nx\nsignature\n", values_bare, "Signature not present\n",
     "@, line 3: expected the key line \"Signature\", found \"signature\"\n"},
};

// Reads `path` as `c` says and checks what it told; the file is not usable.
void expect_told(const Told& c, const std::string& path) {
    std::string out, err;
    LoadStatus status;
    c.run(path, out, err, status);
    // Both streams are compared whole, so an additional notice fails as much as a missing one.
    EXPECT_EQ(out, with_path(c.out, path)) << c.name;
    EXPECT_EQ(err, with_path(c.err, path)) << c.name;
    EXPECT_FALSE(status.usable()) << c.name;
}

TEST_F(Formats, EachReaderTellsItsTextOnStandardOutputAndWhereOnStandardError) {
    for (const Told& c : kTold) {
        const std::string path = at(std::string("/") + c.name + ".txt");
        // Without content no file is written, and in the fresh root the path then does not exist,
        // which is what the rows for missing files need.
        if (c.content) sigtest::write_file(path, c.content);
        expect_told(c, path);
    }
}

// A directory opens as a file would, then reads nothing: the established texts
// of every missing key, and once, on standard error, that it is a directory.
TEST_F(Formats, ADirectoryIsToldAsADirectoryNotAsAFileThatEndedEarly) {
    // The content is null because the test makes a directory at the path itself. Unlike the short
    // files in kTold, these rows have no "File ended early" line: only the missing keys are
    // listed, and standard error gives the single reason.
    const Told cases[] = {
        {"uov", nullptr, uov, "Error Number of Oil Variables not present\nError value of n not present\nMatrix MPK not present\n",
         "@ is a directory, not a file\n"},
        {"rainbow", nullptr, rainbow,
         "Error Number of Oil Variables(o1) not present\nError Number of Oil Variables(o2) not present\n"
         "Error Number of Vinegar Variables(v1) not present\nError Number of Vinegar Variables(v2) not present\n"
         "Error Number of Oil Variables(o1+o2) not present\nError value of n not present\nMatrix PK not present\n",
         "@ is a directory, not a file\n"},
        {"values", nullptr, values_of_two, "Hash Values not present\nSignature not present\n", "@ is a directory, not a file\n"},
        {"private", nullptr, private_key,
         "Error Number of Oil Variables not present\nError Number of Vinegar Variables not present\n"
         "Matrix MF not present\nCoeffc not present\nCoeffd not present\nCoeffe not present\nCoefft not present\n"
         "Coeffv not present\n",
         "@ is a directory, not a file\n"},
    };
    for (const Told& c : cases) {
        const std::string path = at(std::string("/") + c.name + " folder");
        std::filesystem::create_directories(path);
        expect_told(c, path);
    }
}

// Values outside the field are reported but do not make the file unusable. Only the first is
// named: 256 and -1 on the later line are stored without being mentioned.
TEST_F(Formats, TheFirstValueOutsideTheFieldIsNamedWithItsPlaceAndStillStored) {
    sigtest::write_file(at("/v.txt"), "Hashvalue\n1 99999999999\nSignature\n256 0 -1\n");
    const Loaded<SignatureAndHash> loaded =
        read_signature_and_hash(at("/v.txt"), ValueCounts{2, 3}, OpenFailure::kWithPath);
    EXPECT_TRUE(loaded.notices.status.usable());
    // The notice quotes the digits as they stand in the file, not the number stored, which here is
    // a different one.
    EXPECT_EQ(loaded.notices.status.first_outside_field,
              "hashvalue[1] = 99999999999 is outside 0 to 255 (" + at("/v.txt") + ", line 2, value 2)");
    // 99999999999 does not fit into an int and is stored as the largest one, 2147483647.
    EXPECT_EQ(loaded.value.hash, (std::vector<int>{1, 2147483647}));
    EXPECT_EQ(loaded.value.signature, (std::vector<int>{256, 0, -1}));
}

// Counts that cannot size a key are refused before anything is allocated,
// with the reason that holds for them: a count out of range, or too many
// entries (65536 is a count in range).
struct RefusedCounts {
    const char* content;
    void (*run)(const std::string& path, std::string& out, std::string& err, LoadStatus& status);
    const char* out;
    const char* err;  // "@" stands for the file's path
};

// Covers both reasons and the border between them. A key with n = 65536 passes the range check but
// would need 65537 * 65538 / 2 = 2147581953 entries in one row. That is more than an int can hold,
// so the size has to be computed in a wider type before it is compared with the limit.
TEST_F(Formats, CountsBeyondTheLimitsAreRefusedBeforeAnythingIsAllocatedWithTheirReason) {
    const RefusedCounts cases[] = {
        {"o\n65537\nn\n1\n", uov, "Parameters o = 65537 and n = 1 cannot be used: no public key is loaded\n",
         "@: o = 65537 and n = 1 cannot size a public key: o must lie in 0 to 65536\n"},
        {"o\n-1\nv\n2\n", private_key, "Counts o = -1 and v = 2 cannot be used: no private key is loaded\n",
         "@: o = -1 and v = 2 cannot size a private key: o must lie in 0 to 65536\n"},
        {"o\n1\nn\n-2\n", lrs, "Parameters o = 1 and n = -2 cannot be used: no public key is loaded\n",
         "@: o = 1 and n = -2 cannot size a public key: n must lie in 0 to 65536\n"},
        {"o\n1\nn\n65536\n", uov, "Parameters o = 1 and n = 65536 cannot be used: no public key is loaded\n",
         "@: o = 1 and n = 65536 cannot size a public key: the key would hold 2147581953 entries, and a key may "
         "hold at most 67108864\n"},
        {"o\n1\nn\n11584\n", uov, "Parameters o = 1 and n = 11584 cannot be used: no public key is loaded\n",
         "@: o = 1 and n = 11584 cannot size a public key: the key would hold 67111905 entries, and a key may hold "
         "at most 67108864\n"},
        {"o1\n1\no2\n1\nv1\n1\nv2\n2\nm\n65536\nn\n65536\n", rainbow,
         "Parameters m = 65536 and n = 65536 cannot be used: no public key is loaded\n",
         "@: m = 65536 and n = 65536 cannot size a public key: the key would hold 281483566841856 entries, and a "
         "key may hold at most 67108864\n"},
    };
    for (const RefusedCounts& c : cases) {
        // One path serves all the rows, as each write replaces the file before it.
        const std::string path = at("/k.txt");
        sigtest::write_file(path, c.content);
        std::string out, err;
        LoadStatus status;
        c.run(path, out, err, status);
        // This flag separates counts that were refused from files that are unusable for another
        // reason, such as a missing matrix.
        EXPECT_TRUE(status.counts_rejected) << c.content;
        EXPECT_EQ(out, c.out) << c.content;
        EXPECT_EQ(err, with_path(c.err, path)) << c.content;
    }
    sigtest::write_file(at("/k.txt"), "o\n65537\nn\n1\n");
    // The coefficients stay empty, which shows that the refusal came before any storage was sized.
    EXPECT_TRUE(read_uov_public_key(at("/k.txt")).value.coefficients.empty());
    sigtest::write_file(at("/k.txt"), "o\n1\nn\n11583\nMPK\n");  // row_length(11583) <= 2^26
    // The largest n that one row allows: 11584 * 11585 / 2 = 67100320 entries, below the limit of
    // 67108864, while n = 11584 above exceeds it. The file ends after its key line, so only the
    // flag for the counts is checked, not whether the key is usable.
    EXPECT_FALSE(read_uov_public_key(at("/k.txt")).notices.status.counts_rejected);
}

// The format a file holds is told by its first lines, one table row a format;
// a file of none is told as such, from its path too.
TEST_F(Formats, EachFormatIsRecognisedByItsFirstLines) {
    // Formats that share the first line "o" are told apart further down: "v" in the third line
    // means a private key, and after "n" the fifth line decides between "MPK" and "pk". A carriage
    // return at the line end is tolerated, but a capital letter, a leading blank or an empty first
    // line is not.
    const struct {
        const char* head;
        std::optional<Format> format;
    } cases[] = {
        {"o\n2\nn\n5\nMPK\n1 2 3\n", Format::uov_public_key},
        {"o\n2\nn\n5\npk\n1 2 3\n", Format::lrs_public_key},
        {"o\n2\nv\n3\nMF\n", Format::uov_private_key},
        {"o\r\n2\r\nn\r\n5\r\nMPK\r\n", Format::uov_public_key},  // the exact reader then names the line
        {"o\n2\nn", Format::uov_private_key},                             // cut short: read as a private key
        {"rainbow\nv1\n2\n", Format::rainbow_private_key},
        {"o1\n2\no2\n2\n", Format::rainbow_cyclic_public_key},
        {"structure\nseeded\n", Format::seeded_public_key},
        {"Hashvalue\n1 2\nSignature\n3 4 5\n", Format::signature_and_hash},
        {"", std::nullopt},
        {"O\n2\n", std::nullopt},
        {"\no\n", std::nullopt},
        {" rainbow\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recognise(c.head), c.format) << c.head;
        sigtest::write_file(at("/f.txt"), c.head);
        // The same text is tried from a file too. There a failure carries a reason, where
        // recognise only returns an empty optional.
        const Checked<Format> file = recognise_file(at("/f.txt"));
        EXPECT_EQ(file.ok(), c.format.has_value()) << c.head;
        if (file) EXPECT_EQ(*file, c.format) << c.head;
        else EXPECT_EQ(file.problem(), "line 1: not a file of mqkeygen or mqsign") << c.head;
    }
    // A file that cannot be opened must not be reported as one of an unknown format; the reason
    // given is the system's own.
    EXPECT_EQ(recognise_file(at("/missing.txt")).problem(), "cannot be opened: No such file or directory");
    // Looks up each row by its own format. Two rows with the same format but different names would
    // fail here, because the lookup can return only one of them.
    for (const FormatRow& row : formats()) EXPECT_EQ(format_row(row.format).name, row.name);
}

}  // namespace
