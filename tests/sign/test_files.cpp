// The key and signature files: written by mqkeygen's and mqsign's writers,
// read back by the readers of keyfiles/ that the signature tools use (every
// entry compared) and by the signer's private key reader; permissions;
// malformed private keys refused, long list lines among them; a temporary
// file replaced while it is written; the streaming message hash.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "keyfiles/formats.hpp"
#include "mq/monomial_index.hpp"
#include "sign/hash.hpp"
#include "sign/key_files.hpp"
#include "tests/support/run_program.hpp"

namespace mqkit::sign {
namespace {

namespace fs = std::filesystem;

// Used as the failure label of the round-trip test: its loop covers many sizes, and a failed
// comparison alone would not tell which one was at work.
std::string name(const Parameters& p) {
    return std::string(scheme_name(p.scheme())) + " " + structure_name(p.structure) + " " + std::to_string(p.v1()) + "," +
           std::to_string(p.o1()) + "," + std::to_string(p.o2());
}

// A file that cannot be opened gives an empty string, the same as an empty file. Where the two
// must be told apart, text_or_none checks for existence first.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a new key pair into dir; the problem, if any, becomes the failure.
::testing::AssertionResult write_keys(const std::string& dir, const KeyPair& pair) {
    // The false means that files already there are not replaced, so the callers pass folders that
    // hold no key pair yet.
    const Outcome written = write_key_files(dir, pair, false);
    if (written) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << written.problem();
}

// Each shape comes once with all its sizes at 1 and once with unequal sizes, so that swapped
// dimensions show. For Rainbow 4,3,2 that is n = 4 + 3 + 2 = 9 and m = 3 + 2 = 5.
const Parameters kSizes[] = {
    Parameters::uov(Structure::plain, 1, 1),   Parameters::uov(Structure::plain, 7, 3),
    Parameters::uov(Structure::cyclic, 1, 1),  Parameters::uov(Structure::cyclic, 5, 4),
    Parameters::uov(Structure::recurrence, 1, 1),     Parameters::uov(Structure::recurrence, 6, 4),
    Parameters::rainbow(Structure::plain, 1, 1, 1), Parameters::rainbow(Structure::plain, 4, 3, 2),
    Parameters::rainbow(Structure::cyclic, 1, 1, 1), Parameters::rainbow(Structure::cyclic, 4, 2, 3),
};

TEST(SignFiles, KeysRoundTripThroughTheToolsReaders) {
    std::uint64_t seed = 100;
    for (const Parameters& p : kSizes) {
        // Built before seed++ below, so the label names the seed this key pair really gets.
        const std::string label = name(p) + " seed " + std::to_string(seed);
        SeededRandom random(seed++);
        const KeyPair pair = generate_key_pair(p, random);
        const std::string dir = testing::make_temp_dir() + "/keys";
        ASSERT_TRUE(write_keys(dir, pair)) << label;
        // Exactly the two files, the private one owner-only.
        int files = 0;
        // The iterator also returns names that begin with a dot, so the count would show a hidden
        // temporary file left behind.
        for (const auto& entry : fs::directory_iterator(dir)) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2) << label;
        struct stat st {};
        ASSERT_EQ(::stat((dir + "/" + kPrivateKeyFile).c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries and leaves the nine
        // permission bits.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << label;

        // Comparing the problem with an empty string, rather than testing for success, prints the
        // reader's message on failure. It must be fatal, because the key is dereferenced next.
        const Checked<PrivateKey> read = read_private_key_file(dir + "/" + kPrivateKeyFile);
        ASSERT_EQ(read.problem(), "") << label;
        const PrivateKey& back = *read;
        EXPECT_EQ(back.params.scheme(), p.scheme()) << label;
        EXPECT_EQ(back.params.v1(), p.v1()) << label;
        EXPECT_EQ(back.params.o1(), p.o1()) << label;
        EXPECT_EQ(back.params.o2(), p.o2()) << label;
        EXPECT_EQ(back.f.entries, pair.private_key.f.entries) << label;
        EXPECT_EQ(back.t, pair.private_key.t) << label;
        EXPECT_EQ(back.c, pair.private_key.c) << label;
        if (p.scheme() == Scheme::uov) {  // the tools' loader reads it without a notice
            const auto loaded = keyfiles::read_private_key(dir + "/" + kPrivateKeyFile);
            EXPECT_TRUE(loaded.notices.list.empty()) << label;
            EXPECT_TRUE(loaded.notices.status.usable()) << label;
        }

        const std::string pub_path = dir + "/" + kPublicKeyFile;
        const mq::PolynomialSet<std::uint8_t>& pk = pair.public_key.p;
        const int n = p.n(), m = p.m();
        // The public key's reader depends on the shape: recurrence keys and cyclic Rainbow keys
        // have readers of their own, while plain UOV, cyclic UOV and plain Rainbow keys share the
        // row reader. A new structure in kSizes needs its branch chosen here.
        if (p.structure == Structure::recurrence) {
            const auto lrs = keyfiles::read_lrs_public_key(pub_path);
            ASSERT_TRUE(lrs.notices.list.empty()) << label;
            EXPECT_EQ(lrs.value.key.count, m);
            EXPECT_EQ(lrs.value.key.n, n);
            // The signer keeps the entries as bytes and the reader as ints, so they are widened
            // before the vectors can be compared.
            EXPECT_EQ(std::vector<int>(pk.entries.begin(), pk.entries.end()), lrs.value.key.entries) << label;
            EXPECT_EQ(std::vector<int>(pair.public_key.connection.begin(), pair.public_key.connection.end()),
                      lrs.value.connection) << label;
        } else if (p.scheme() == Scheme::rainbow && p.structure == Structure::cyclic) {
            const auto rb = keyfiles::read_rainbow_public_key(pub_path);
            ASSERT_TRUE(rb.notices.list.empty()) << label;
            const keyfiles::RainbowKey& k = rb.value;
            // Compared as one vector, so a failure shows the six dimensions together. For Rainbow
            // 4,2,3 they are o1 = 2, o2 = 3, v1 = 4, v2 = 4 + 2 = 6, m = 5 and n = 9.
            EXPECT_EQ(std::vector<int>({k.o1, k.o2, k.v1, k.v2, k.m, k.n}),
                      std::vector<int>({p.o1(), p.o2(), p.v1(), p.v2(), m, n})) << label;
            EXPECT_EQ(std::vector<int>(pk.entries.begin(), pk.entries.end()), k.key.entries) << label;
        } else {
            const auto rows = keyfiles::read_uov_public_key(pub_path);
            ASSERT_TRUE(rows.notices.list.empty()) << label;
            ASSERT_EQ(rows.value.o, m);
            ASSERT_EQ(rows.value.n, n);
            // A row holds the quadratic coefficients first, then the n linear ones, then the
            // constant. With n = 2 the pairs (0,0), (0,1) and (1,1) take places 0 to 2, so linear
            // is 3, the linear terms are at 3 and 4 and the constant is at 5.
            const long long linear = quadratic_monomials(n);
            for (int k = 0; k < m; ++k) {
                const int* row = rows.value.row(k);
                for (int i = 0; i < n; ++i) {
                    // Only pairs with i <= j have a place in the row. In the key, the index n
                    // stands for the factor 1: (i, n) is the linear term of variable i and (n, n)
                    // the constant.
                    for (int j = i; j < n; ++j) ASSERT_EQ(row[monomial_index(i, j, n)], pk.at(k, i, j)) << label;
                    ASSERT_EQ(row[linear + i], pk.at(k, i, n)) << label;
                }
                ASSERT_EQ(row[linear + n], pk.at(k, n, n)) << label;
            }
        }
    }
}

TEST(SignFiles, SignatureFileRoundTrip) {
    const std::string dir = testing::make_temp_dir();
    // The values include 0 and 255, the ends of a byte's range, and the two lists differ in
    // length, so a reader that swapped them would be noticed. ValueCounts below must give the same
    // lengths, 3 and 5.
    const std::vector<std::uint8_t> hash = {0, 255, 17}, signature = {1, 2, 3, 4, 250};
    const Outcome written = write_signature_file(dir, hash, signature, false);
    ASSERT_TRUE(written) << written.problem();
    const auto loaded = keyfiles::read_signature_and_hash(dir + "/" + kSignatureFile, keyfiles::ValueCounts{3, 5},
                                                          keyfiles::OpenFailure::kWithPath);
    EXPECT_TRUE(loaded.notices.list.empty());
    EXPECT_EQ(loaded.value.hash, std::vector<int>({0, 255, 17}));
    EXPECT_EQ(loaded.value.signature, std::vector<int>({1, 2, 3, 4, 250}));
}

TEST(SignFiles, UnwritableDirectoryLeavesNothing) {
    const std::string base = testing::make_temp_dir();
    // A regular file used as a parent folder: no folder can be made below it, whoever runs the
    // test, so this half also works for root.
    std::ofstream(base + "/file") << "x";
    SeededRandom random(1);
    const KeyPair pair = generate_key_pair(Parameters::uov(Structure::plain, 3, 2), random);
    const Outcome keys = write_key_files(base + "/file/keys", pair, false);
    EXPECT_FALSE(keys);
    // A failure has to carry a message as well, since callers print problem().
    EXPECT_NE(keys.problem(), "");
    EXPECT_FALSE(write_signature_file(base + "/file/sig", {1}, {2}, false));
    // A directory without write permission (root writes anyway: skip then).
    const std::string locked = base + "/locked";
    fs::create_directory(locked);
    // Read and search rights are kept so that is_empty can still list the folder; only writing is
    // taken away.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_FALSE(write_key_files(locked, pair, false));
        EXPECT_TRUE(fs::is_empty(locked));
    }
}

// One change to a good key file text per case; each must be refused.
struct Spoil {
    const char* what;
    std::string (*apply)(std::string);
};

// The index counts from 0 and must name an existing line: past the last line break, npos + 1 wraps
// to 0 and the walk would start again at the first line. In "a\nbb\nc\n" index 1 gives start 2 and
// end 4, so only "bb" is replaced and its line break stays.
std::string replace_line(std::string text, std::size_t index, const std::string& with) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    const std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, with);
}

// Takes the same walk and has the same precondition as replace_line, so an index from line_of fits
// both. The line comes back without its line break.
std::string line_at(const std::string& text, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// The line with its first value replaced (GCC 12 warns falsely on "x" + s).
std::string first_value(const std::string& line, const std::string& value) {
    std::string out = value;
    const std::size_t space = line.find(' ');
    // The rest is copied from the blank onwards, so "12 5 7" with "256" becomes "256 5 7", and a
    // value that ends in a blank yields two blanks in a row. A line with a single value becomes
    // just the new value.
    if (space != std::string::npos) out.append(line, space, std::string::npos);
    return out;
}

std::size_t line_of(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::size_t i = 0;
    for (std::string line; std::getline(in, line); ++i)
        if (line == key) return i;
    return std::string::npos;
}

TEST(SignFiles, MalformedPrivateKeysAreRefused) {
    for (Scheme scheme : {Scheme::uov, Scheme::rainbow}) {
        const Parameters p = scheme == Scheme::uov ? Parameters::uov(Structure::plain, 3, 2)
                                                    : Parameters::rainbow(Structure::plain, 2, 2, 2);
        SeededRandom random(5);
        const KeyPair pair = generate_key_pair(p, random);
        const std::string dir = testing::make_temp_dir();
        ASSERT_TRUE(write_keys(dir, pair));
        const std::string good = slurp(dir + "/" + kPrivateKeyFile);
        const std::size_t t = line_of(good, "t");
        const std::size_t mf = line_of(good, "MF");
        ASSERT_NE(t, std::string::npos);
        // The offsets count from a section's key line: mf + 1 is its first list line, t + 1 is row
        // 0 of t, whose first value is on the diagonal, and t + 2 is row 1, whose first value lies
        // below it. 256 is the smallest number that no longer fits a byte.
        std::vector<std::pair<std::string, std::string>> spoiled = {
            {"cut short", good.substr(0, good.size() / 2)},
            {"empty", ""},
            {"value 256", replace_line(good, mf + 1, first_value(line_at(good, mf + 1), "256"))},
            {"not a number", replace_line(good, mf + 1, first_value(line_at(good, mf + 1), "x7"))},
            {"t below the diagonal", replace_line(good, t + 2, first_value(line_at(good, t + 2), "1"))},
            {"t diagonal not 1", replace_line(good, t + 1, first_value(line_at(good, t + 1), "2"))},
            {"unknown first line", replace_line(good, 0, "key")},
        };
        if (scheme == Scheme::rainbow) {  // layer 1 with a linear term in a second-layer oil variable
            const std::size_t linear = line_of(good, "linear");
            std::string row = line_at(good, linear + 1);
            // The last value follows the last blank. With n = 6 it is the coefficient of x_5, and
            // row 0 of the section belongs to the first layer, so any nonzero value there breaks
            // the layer structure.
            row.replace(row.rfind(' ') + 1, std::string::npos, "9");
            spoiled.emplace_back("layer-1 term in x_(n-1)", replace_line(good, linear + 1, row));
        }
        for (const auto& [what, text] : spoiled) {
            std::ofstream(dir + "/bad.txt", std::ios::trunc) << text;
            // Only the presence of a problem is checked here; the exact wording is compared in the
            // tests further down. The label tells which change was accepted by mistake.
            EXPECT_NE(read_private_key_file(dir + "/bad.txt").problem(), "") << scheme_name(scheme) << ": " << what;
        }
        EXPECT_NE(read_private_key_file(dir + "/missing.txt").problem(), "");
    }
}

// A list line longer than its section is refused with the line and both
// counts, and nothing of it is stored: the Rainbow key's sections are read
// into rows of their own length.
TEST(SignFiles, RainbowListLinesLongerThanTheirSectionAreRefused) {
    SeededRandom random(9);
    const KeyPair pair = generate_key_pair(Parameters::rainbow(Structure::plain, 2, 2, 2), random);
    const std::string dir = testing::make_temp_dir();
    ASSERT_TRUE(write_keys(dir, pair));
    const std::string good = slurp(dir + "/" + kPrivateKeyFile);
    std::string surplus;
    // Each round adds one value, so the line ends up far longer than any row of this small key,
    // where n is 6. A reader that stored values before counting them would run well past the row.
    for (int i = 0; i < 5000; ++i) surplus += " 7";
    struct Case {
        const char* section;
        int values;  // of the section's first list line: v1 = 2, v2 = 4, n = 6, m = 4
    };
    // The MF count is that of a first-layer polynomial: 3 products among the 2 vinegar variables
    // plus 2 x 2 products with the layer's oil variables make 7. The line of e has m values, those
    // of linear, t and c have n.
    for (const Case& c : {Case{"MF", 7}, Case{"linear", 6}, Case{"e", 4}, Case{"t", 6}, Case{"c", 6}}) {
        const std::size_t key = line_of(good, c.section);
        ASSERT_NE(key, std::string::npos) << c.section;
        const std::string path = dir + "/long.txt";
        std::ofstream(path, std::ios::trunc) << replace_line(good, key + 1, line_at(good, key + 1) + surplus);
        const Checked<PrivateKey> read = read_private_key_file(path);
        // The key line has index key from 0, its list line index key + 1, and messages count from
        // 1, hence key + 2. For MF the message ends in "expected 7 values, found 5007": the whole
        // line is counted even though it is refused.
        EXPECT_EQ(read.problem(), path + ": line " + std::to_string(key + 2) + ": expected " + std::to_string(c.values) +
                               " values, found " + std::to_string(c.values + 5000))
            << c.section;
        EXPECT_FALSE(read.ok()) << c.section;  // nothing of the key comes back
    }
}

// The temporary private key file replaced by another user's between its
// creation and the write: the key goes nowhere but into the file created
// for it, and since another file stands under the name, nothing is placed. A symbolic link's target and a world-readable stand-in both stay
// as they were.
std::string race_target;

void replace_by_link(const std::string& temporary) {
    ::unlink(temporary.c_str());
    // A writer that opened the temporary file again by name would now follow the link and write
    // the key into the target. ASSERT_EQ needs a function returning void, and on failure it leaves
    // only this hook, not the test.
    ASSERT_EQ(::symlink(race_target.c_str(), temporary.c_str()), 0);
}

void replace_by_open_file(const std::string& temporary) {
    ::unlink(temporary.c_str());
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the mode changes. The mode is set separately because the umask would narrow it at creation.
    std::ofstream(temporary) << "planted\n";
    ::chmod(temporary.c_str(), 0666);
}

TEST(SignFiles, AReplacedTemporaryFileNeverReceivesTheKey) {
    SeededRandom random(3);
    const KeyPair pair = generate_key_pair(Parameters::uov(Structure::plain, 4, 3), random);
    for (void (*replace)(const std::string&) : {replace_by_link, replace_by_open_file}) {
        const std::string base = testing::make_temp_dir();
        race_target = base + "/victim";
        std::ofstream(race_target) << "victim\n";
        ::chmod(race_target.c_str(), 0644);
        hooks::set_after_create_hook(replace);
        const Outcome written = write_key_files(base + "/keys", pair, false);
        // The hook is shared by the whole process, so it is taken out straight after the write and
        // before any check can leave the test. Otherwise later writes would have their temporary
        // files replaced too.
        hooks::set_after_create_hook(nullptr);
        EXPECT_FALSE(written);
        // The message has to name the replacement as the cause, and must not speak of a partial
        // result, because neither key file is placed.
        EXPECT_NE(written.problem().find("replaced"), std::string::npos) << written.problem();
        EXPECT_EQ(written.problem().find("partial"), std::string::npos) << written.problem();
        EXPECT_EQ(slurp(race_target), "victim\n");
        struct stat st {};
        ASSERT_EQ(::stat(race_target.c_str(), &st), 0);
        // The mode is checked besides the text, since a change of permissions made by name would
        // have gone through the link to the target.
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_FALSE(fs::exists(base + "/keys/" + kPrivateKeyFile));
        EXPECT_FALSE(fs::exists(base + "/keys/" + kPublicKeyFile));
        EXPECT_TRUE(fs::is_empty(base + "/keys"));  // the stand-in is removed as well
    }
}

// A signature file that appears while the new one is written (after every
// check) is kept: without replace the new file is placed only where nothing
// is, and nothing of it is left.
void plant_signature(const std::string& temporary) {
    // The temporary file is made in the folder of the final one, so its parent path is where the
    // signature is due to appear. The hook runs after the temporary file exists, which is too late
    // for a check made at the start.
    std::ofstream(fs::path(temporary).parent_path() / kSignatureFile) << "planted\n";
}

TEST(SignFiles, ASignatureFileThatAppearsMeanwhileIsKept) {
    const std::string dir = testing::make_temp_dir();
    hooks::set_after_create_hook(plant_signature);
    const Outcome written = write_signature_file(dir, {1}, {2, 3}, false);
    hooks::set_after_create_hook(nullptr);
    EXPECT_EQ(written.problem(), dir + "/" + kSignatureFile + " already exists; not replaced without --force");
    EXPECT_EQ(slurp(dir + "/" + kSignatureFile), "planted\n");
    // One entry means that only the planted file remains and the temporary one was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The streaming hash gives message_hash's bytes whatever the pieces, and
// the message file's hash is that of its bytes.
TEST(SignFiles, StreamingHashIsTheMessageHash) {
    SeededRandom random(11);
    // The sizes lie one below, at and one above 136 and 65536, so a slip at either edge shows, and
    // 200001 runs past three times 65536. With size 0 the loop adds no piece, and finish must
    // still give the hash of the empty message.
    for (const std::size_t size : {0u, 1u, 135u, 136u, 137u, 65535u, 65536u, 65537u, 200001u}) {
        std::vector<std::uint8_t> message(size);
        ASSERT_TRUE(random.fill(message.data(), message.size()));
        for (const int m : {1, 44, 254}) {
            const std::vector<std::uint8_t> expected = message_hash(message, m);
            // A piece of size + 1 is longer than the message, so the whole of it goes in with one
            // call.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, size + 1}) {
                // Skips only the size 200001, which would take that many one-byte calls for every
                // m; 65537 is still hashed byte by byte.
                if (piece == 1 && size > 65537) continue;
                StreamingHash hash;
                // The last piece is shortened to what is left: 137 bytes in pieces of 7 make 19
                // full pieces, 133 bytes, and one of 4.
                for (std::size_t at = 0; at < size; at += piece)
                    ASSERT_TRUE(hash.add(message.data() + at, std::min(piece, size - at)));
                EXPECT_EQ(hash.finish(m), expected) << size << " bytes in pieces of " << piece << ", m = " << m;
            }
            const std::string path = testing::make_temp_dir() + "/message";
            // Binary mode keeps the random bytes as they are. The unnamed stream is closed at the
            // end of the statement, so the file is complete before it is hashed.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(message.data()),
                                                        static_cast<std::streamsize>(size));
            std::string problem;
            EXPECT_EQ(message_file_hash(path, m, problem), expected) << size << " bytes, m = " << m;
            EXPECT_EQ(problem, "");
        }
    }
}

// The files of mqkeygen and mqsign, each as written and with one change that
// the drivers' lenient rules would take: refused with the line and what was
// expected there. A private key's message names no value of it.
struct WrittenFile {
    std::string label;
    std::string path;
    std::string list_key;  // the key line before the list line changed
    // Set for private keys, whose messages give the position of a bad value instead of its text;
    // value_refused below builds the expected message from this.
    bool secret;
    // Returns the problem, empty when the file is accepted. The small functions below bring the
    // three readers, with their different result types and arguments, into this one form.
    std::string (*read)(const std::string& path);
};

std::string private_problem(const std::string& path) { return read_private_key_file(path).problem(); }

std::string public_problem(const std::string& path) { return read_public_key_file(path).problem(); }

// The counts must match the signature that written_files writes, with 4 hash values and 7
// signature values, or the unchanged file would already be refused.
std::string signature_problem(const std::string& path) {
    return read_signature_file(path, 4, 7).problem();  // UOV (3, 4): m = 4, n = 7
}

std::vector<WrittenFile> written_files(const std::string& base) {
    std::vector<WrittenFile> files;
    // The last member is a key line of the public key file that is followed by a line of values,
    // since the test changes the line right after it. The name of that key differs with the
    // structure.
    const struct {
        const char* label;
        Parameters params;
        const char* public_list;
    } pairs[] = {
        {"uov plain", Parameters::uov(Structure::plain, 3, 4), "MPK"},
        {"uov lrs", Parameters::uov(Structure::recurrence, 6, 4), "pk"},
        {"rainbow plain", Parameters::rainbow(Structure::plain, 2, 2, 2), "MPK"},
        {"rainbow cyclic", Parameters::rainbow(Structure::cyclic, 4, 2, 3), "pk"},
        {"uov seeded", Parameters::uov(Structure::seeded, 5, 3), "stored"},
    };
    std::uint64_t seed = 40;
    for (const auto& pair : pairs) {
        SeededRandom random(seed++);
        const KeyPair keys = generate_key_pair(pair.params, random);
        // The seed has already been raised here, so the pair made with seed 40 lies in folder
        // "41". Only the difference between the names matters.
        const std::string dir = base + "/" + std::to_string(seed);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(write_keys(dir, keys));
        const bool uov = pair.params.scheme() == Scheme::uov;
        // Only the two plain pairs add their private key. Together with five public keys and the
        // signature file, the list has eight files.
        if (pair.params.structure == Structure::plain)
            files.push_back({std::string(pair.label) + " private key", dir + "/" + kPrivateKeyFile, uov ? "MF" : "linear",
                             true, private_problem});
        files.push_back({std::string(pair.label) + " public key", dir + "/" + kPublicKeyFile, pair.public_list, false,
                         public_problem});
    }
    const Outcome signature = write_signature_file(base + "/signature", {1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 11}, false);
    EXPECT_TRUE(signature) << signature.problem();
    files.push_back({"signature file", base + "/signature/" + kSignatureFile, "Signature", false, signature_problem});
    return files;
}

TEST(SignFiles, FilesAreReadExactlyAsWritten) {
    for (const WrittenFile& file : written_files(testing::make_temp_dir())) {
        const std::string good = slurp(file.path);
        // The file has to be accepted as written first, so that a refusal below can only come from
        // the change.
        ASSERT_EQ(file.read(file.path), "") << file.label;
        const std::size_t key = line_of(good, file.list_key);
        ASSERT_NE(key, std::string::npos) << file.label;
        const std::string list = line_at(good, key + 1);
        const std::string at = "line " + std::to_string(key + 2) + ": ";
        const std::string lines = std::to_string(std::count(good.begin(), good.end(), '\n'));
        // Gives the three forms of the message: "value 1 is not a whole number" for a private key,
        // the quoted text as in "\"30abc\" is not a whole number" for the other files, and the
        // bare text as in "07 has a leading zero".
        const auto value_refused = [&](const std::string& value, const char* why) {
            return at + (file.secret ? std::string("value 1 ") + why
                                     : (std::string(why) == "has a leading zero" ? value : "\"" + value + "\"") + " " + why);
        };
        // The first six changes touch only the list line after the key, so their messages name
        // that line; the last three concern the end of the file. Values such as "-0" and "07" have
        // a clear numeric meaning and are refused all the same, as only the written form counts.
        const struct {
            const char* what;
            std::string text;
            std::string problem;
        } cases[] = {
            {"sign and letters", replace_line(good, key + 1, first_value(list, "+0155xyz")),
             value_refused("+0155xyz", "is not a whole number")},
            {"junk after a value", replace_line(good, key + 1, first_value(list, "30abc")),
             value_refused("30abc", "is not a whole number")},
            {"minus zero", replace_line(good, key + 1, first_value(list, "-0")), value_refused("-0", "is not a whole number")},
            {"leading zero", replace_line(good, key + 1, first_value(list, "07")), value_refused("07", "has a leading zero")},
            {"two spaces", replace_line(good, key + 1, first_value(list, "7 ")),
             at + "expected values separated by single spaces"},
            {"a trailing space", replace_line(good, key + 1, list + " "), at + "expected values separated by single spaces"},
            {"a line after the end", good + "7\n",
             "line " + std::to_string(std::stoi(lines) + 1) + ": a line after the end of the last section"},
            {"a trailing section", good + "Signature\n1 2 3\n",
             "line " + std::to_string(std::stoi(lines) + 1) + ": a line after the end of the last section"},
            {"no line break at the end", good.substr(0, good.size() - 1), "line " + lines + ": the last line has no line break"},
        };
        for (const auto& c : cases) {
            // The changed copy lies beside the original, which stays intact for the next case.
            // Messages begin with the path that was read, so the copy's path is expected.
            const std::string path = file.path + ".changed";
            std::ofstream(path, std::ios::trunc) << c.text;
            EXPECT_EQ(file.read(path), path + ": " + c.problem) << file.label << ": " << c.what;
        }
    }
}

// A private key damaged late (a section's key line deleted, a letter in a t
// line, its last line cut short) is refused with the line and what was
// expected, never with the values found there.
TEST(SignFiles, PrivateKeyMessagesNameNoValue) {
    for (const Scheme scheme : {Scheme::uov, Scheme::rainbow}) {
        const Parameters p = scheme == Scheme::uov ? Parameters::uov(Structure::plain, 24, 12)
                                                   : Parameters::rainbow(Structure::plain, 12, 10, 8);
        SeededRandom random(6);
        const std::string dir = testing::make_temp_dir();
        ASSERT_TRUE(write_keys(dir, generate_key_pair(p, random)));
        const std::string path = dir + "/" + kPrivateKeyFile, bad = dir + "/bad.txt";
        const std::string good = slurp(path);
        const char* deleted = scheme == Scheme::uov ? "d" : "linear";
        const std::size_t d = line_of(good, deleted), t = line_of(good, "t");
        // One less than the number of lines is the index of the last line, counted from 0.
        const std::size_t last = static_cast<std::size_t>(std::count(good.begin(), good.end(), '\n')) - 1;
        std::string cut = line_at(good, last);
        // Drops the last value with the blank before it. replace_line keeps the line break, so the
        // reader has to notice the count and not a missing break.
        cut.erase(cut.rfind(' '));
        const int n = p.n();
        // The key line is overwritten with a copy of the list line after it, so the reader finds
        // private values where the key should be and must not quote them. The t line changed is
        // row 2, at index t + 3 and so line t + 4. The last line holds n values: for UOV 24,12 the
        // message says 36 expected, 35 found.
        const struct {
            const char* what;
            std::string text;
            std::string problem;
        } cases[] = {
            {"a key line deleted", replace_line(good, d, line_at(good, d + 1)),
             "line " + std::to_string(d + 1) + ": the key line \"" + deleted + "\" is missing"},
            {"a letter in a t line", replace_line(good, t + 3, first_value(line_at(good, t + 3), "1x")),
             "line " + std::to_string(t + 4) + ": value 1 is not a whole number"},
            {"the last line cut short", replace_line(good, last, cut),
             "line " + std::to_string(last + 1) + ": expected " + std::to_string(n) + " values, found " +
                 std::to_string(n - 1)},
        };
        for (const auto& c : cases) {
            std::ofstream(bad, std::ios::trunc) << c.text;
            const Checked<PrivateKey> key = read_private_key_file(bad);
            EXPECT_EQ(key.problem(), bad + ": " + c.problem) << scheme_name(scheme) << ": " << c.what;
            EXPECT_FALSE(key.ok()) << c.what;
        }
    }
}

// --force replaces a pair as a unit: a process stopped at any step leaves no
// public key beside another pair's private key, and the next run puts the
// folder right (the old pair back from what was set aside, or the new pair
// kept) and removes the hidden files.
int stop_at = -1;
void stop_here(int step) {
    // _exit ends the process without destructors or exit handlers, so no cleanup of the writer
    // runs, as with a killed process. The status 9 tells this stop from a run that reached its
    // end, which exits with 0.
    if (step == stop_at) ::_exit(9);
}

// A missing file gets a text of its own, so it can equal neither pair's file and is not taken for
// an empty one.
std::string text_or_none(const std::string& path) { return fs::exists(path) ? slurp(path) : "(none)"; }

TEST(SignFiles, AReplacementStoppedAtAnyStepLeavesOnePair) {
    // Two seeds with the same sizes give different pairs, so each file's text shows which pair it
    // belongs to.
    SeededRandom first(21), second(22);
    const KeyPair old_pair = generate_key_pair(Parameters::uov(Structure::plain, 5, 3), first);
    const KeyPair new_pair = generate_key_pair(Parameters::uov(Structure::plain, 5, 3), second);
    const std::string texts = testing::make_temp_dir();
    ASSERT_TRUE(write_keys(texts + "/old", old_pair));
    ASSERT_TRUE(write_keys(texts + "/new", new_pair));
    const std::string old_private = slurp(texts + "/old/" + kPrivateKeyFile), old_public = slurp(texts + "/old/" + kPublicKeyFile);
    const std::string new_private = slurp(texts + "/new/" + kPrivateKeyFile), new_public = slurp(texts + "/new/" + kPublicKeyFile);
    for (int at = 0; at <= 5; ++at) {
        const std::string dir = testing::make_temp_dir() + "/keys";
        ASSERT_TRUE(write_keys(dir, old_pair));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child sets the hook in its own copy of the memory, so the parent's writes stay
        // untouched. It must end through _exit on every path, or it would go on to run the rest of
        // the tests a second time.
        if (child == 0) {
            stop_at = at;
            hooks::set_step_hook(stop_here);
            (void)write_key_files(dir, new_pair, true);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Status 9 proves that the step was reached. If a replacement had fewer steps than the
        // loop tries, the child would exit with 0 and this would fail, so the loop's bound has to
        // follow the writer.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "step " << at;
        // Reads the folder anew at each call; it is used before and after the tidying.
        const auto pair_now = [&] {
            return std::pair{text_or_none(dir + "/" + kPrivateKeyFile), text_or_none(dir + "/" + kPublicKeyFile)};
        };
        const auto [private_text, public_text] = pair_now();
        // Right after the stop a missing file is allowed, and so is either whole pair. Only a
        // private key beside the other pair's public key is ruled out.
        EXPECT_FALSE(private_text == old_private && public_text == new_public) << "step " << at;
        EXPECT_FALSE(private_text == new_private && public_text == old_public) << "step " << at;

        // A list with entries means that something had to be put right, so each of the stops must
        // leave work for the next run.
        EXPECT_FALSE(tidy_key_folder(dir).empty()) << "step " << at;
        const auto [private_after, public_after] = pair_now();
        // After the tidying both files must be there and of one pair; which pair depends on how
        // far the replacement had come.
        EXPECT_TRUE((private_after == old_private && public_after == old_public) ||
                    (private_after == new_private && public_after == new_public))
            << "step " << at;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        // The order of a directory's entries is not specified, so the names are sorted before they
        // are compared. A hidden file left behind would make the list longer.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{kPrivateKeyFile, kPublicKeyFile})) << "step " << at;
        // A second call finds nothing more to do, so tidying a folder in good order changes
        // nothing.
        EXPECT_TRUE(tidy_key_folder(dir).empty()) << "step " << at;
    }
}

// Folders made for keys and signatures are owner-only under any umask, the
// parents of --out included; an existing folder others may write into is told.
TEST(SignFiles, FoldersMadeAreOwnerOnlyWhateverTheUmask) {
    SeededRandom random(23);
    const KeyPair pair = generate_key_pair(Parameters::uov(Structure::plain, 3, 2), random);
    const std::string base = testing::make_temp_dir();
    // With a umask of 0 nothing is taken from the mode a folder is created with, so 0700 can only
    // come from the writer itself. The old value is restored before the first ASSERT, because it
    // holds for the whole process.
    const mode_t umask_before = ::umask(0);
    const Outcome keys = write_key_files(base + "/a/b/keys", pair, false);
    const Outcome signature = write_signature_file(base + "/s/t", {1}, {2, 3, 4, 5, 6}, false);
    ::umask(umask_before);
    ASSERT_TRUE(keys && signature) << keys.problem() << signature.problem();
    // Lists every level that the two writes had to create, not only the last folder of each path.
    for (const char* folder : {"/a", "/a/b", "/a/b/keys", "/s", "/s/t"}) {
        struct stat st {};
        ASSERT_EQ(::stat((base + folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    fs::create_directory(base + "/open");
    ::chmod((base + "/open").c_str(), 0777);
    std::vector<std::string> notes;
    // The write succeeds in such a folder; the caller learns of the risk only through notes, which
    // must hold exactly this one entry.
    const Outcome open = write_key_files(base + "/open", pair, false, &notes);
    ASSERT_TRUE(open) << open.problem();
    EXPECT_EQ(notes, std::vector<std::string>{"the folder " + base +
                                              "/open is writable by others: they can replace or remove what is in it"});
}

}  // namespace
}  // namespace mqkit::sign
