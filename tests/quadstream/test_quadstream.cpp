// quadstream: the documented expansion against an independent M4RI keystream,
// every engine giving the same bytes, reproducibility and sensitivity to each
// input, --xor as its own inverse, and the refusals.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "quadstream/quadstream.hpp"
#include "tests/engine/gf2/m4ri_reference.hpp"

namespace fs = std::filesystem;
namespace gf2 = mqkit::engine::gf2;

namespace {

// Serves runs in process and runs of the built program alike, so that both can be compared
// directly. A status of -1 means that the program could not be started or did not exit normally.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// The empty default input suits runs with --bytes, which produce plain keystream; runs with --xor
// pass their message here.
Result run(const mqkit::Arguments& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = mqkit::run_quadstream(args, in, out, err);
    return {status, out.str(), err.str()};
}

class QuadstreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the path, so two tests of one run do not share files even
        // though they use the same names for keys and seeds.
        dir_ = fs::temp_directory_path() / ("quadstream_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& contents) {
        const fs::path path = dir_ / name;
        // The stream is a temporary that is closed at the end of this statement, so the contents
        // are on disk before the path is returned. A second call with the same name replaces the
        // contents.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    // A key of n bits from `seed` in the file's format.
    std::string key_file(const std::string& name, int n, unsigned seed) {
        // The standard fixes the sequence of mt19937, so a seed gives the same key on each
        // platform.
        std::mt19937 random(seed);
        std::string hex;
        const char* digits = "0123456789abcdef";
        for (int i = 0; i < (n + 7) / 8; ++i) {
            int byte = static_cast<int>(random() & 255);
            // Clears the bits beyond n in the last byte, because a key file that sets them is
            // refused. For n = 65 there are nine bytes and the ninth keeps only bit 0.
            if (i == (n + 7) / 8 - 1 && n % 8 != 0) byte &= (1 << (n % 8)) - 1;
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return file(name, hex + "\n");
    }

    // These arguments include --bytes, and --bytes together with --xor is a usage error, so the
    // tests of --xor build their own lists.
    mqkit::Arguments args(const std::string& key, const std::string& iv, const std::string& seed, int n,
                          const std::string& engine, int bytes) {
        return {"--key-file", key, "--iv", iv, "--seed-file", seed, "--n", std::to_string(n),
                "--engine", engine, "--bytes", std::to_string(bytes)};
    }

    fs::path dir_;
};

const char* const kIv = "0123456789abcdef0123";

// The keystream from the documented order, on M4RI: SHAKE256 of the seed
// file's bytes, P, Q, S0, S1 row by row, ceil(n/8) bytes a row, bit c of a row
// at bit c % 8 of byte c / 8; key and IV bits likewise, stream bits likewise.
std::string expected_bytes(const std::string& seed, const std::string& key_hex, const std::string& iv_hex, int n,
                           int bytes) {
    const std::size_t row_bytes = static_cast<std::size_t>((n + 7) / 8);
    const int D = n * (n + 1) / 2 + 1;
    // For n = 65 a row takes 9 bytes and D is 65 * 66 / 2 + 1 = 2146, so the four systems need 4 *
    // 2146 * 9 = 77256 bytes, all drawn from one SHAKE256 output.
    std::vector<unsigned char> stream(4 * static_cast<std::size_t>(D) * row_bytes);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_shake256(), nullptr);
    EVP_DigestUpdate(context, seed.data(), seed.size());
    EVP_DigestFinalXOF(context, stream.data(), stream.size());
    EVP_MD_CTX_free(context);
    std::vector<gf2test::Matrix> systems;
    std::size_t at = 0;
    for (int s = 0; s < 4; ++s) {
        systems.emplace_back(mzd_init(D, n));
        // `at` is not reset between systems, so each one continues where the last ended. A row
        // starts on a new byte: with n = 7 the top bit of each byte is skipped and not carried
        // into the next row.
        for (int r = 0; r < D; ++r, at += row_bytes)
            for (int c = 0; c < n; ++c) mzd_write_bit(systems.back().m, r, c, (stream[at + c / 8] >> (c % 8)) & 1);
    }
    auto byte_at = [](const std::string& hex, int i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
    gf2test::Matrix key(mzd_init(1, n));
    for (int c = 0; c < n; ++c) mzd_write_bit(key.m, 0, c, (byte_at(key_hex, c / 8) >> (c % 8)) & 1);
    bool iv[80];
    // The lowest bit of a byte comes first. In kIv the byte 01 sets iv[0], and the next byte, 23,
    // sets iv[8], iv[9] and iv[13].
    for (int i = 0; i < 80; ++i) iv[i] = ((byte_at(iv_hex, i / 8) >> (i % 8)) & 1) != 0;
    // Rounds up to whole blocks. For n = 160 and 64 bytes, 512 bits need 4 blocks, and the last
    // 128 of their 640 bits are not used.
    const int blocks = (8 * bytes + n - 1) / n;
    const std::vector<int> bits = gf2test::keystream(systems[0].m, systems[1].m, systems[2].m, systems[3].m, key.m, iv, blocks);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    // The blocks are packed without gaps: with n = 7 the second block starts at bit 7 of byte 0.
    // ORing into place needs the result to start as zero bytes.
    for (int i = 0; i < 8 * bytes; ++i) result[i / 8] = static_cast<char>(result[i / 8] | (bits[i] << (i % 8)));
    return result;
}

std::string read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(QuadstreamFiles, EveryEngineGivesTheDocumentedKeystream) {
    // The sizes cover a one-bit state, widths on either side of a 64-bit word, and both multiples
    // of 8 and others, where the unused bits of a row and the packing across bytes matter.
    for (int n : {1, 7, 16, 63, 65, 160}) {
        const std::string seed = file("seed", "seed for n = " + std::to_string(n));
        const std::string key = key_file("key", n, static_cast<unsigned>(n));
        const int bytes = 3 * n / 8 + 5;  // blocks end inside bytes for n % 8 != 0
        // The key file ends in a line break; substr keeps just its hex digits, two for each of the
        // ceil(n/8) bytes.
        const std::string expect = expected_bytes(read(seed), read(key).substr(0, 2 * ((n + 7) / 8)), kIv, n, bytes);
        std::vector<std::string> engines{"m4ri", "fast", "auto"};
        // Naming a backend that this processor or build lacks would be refused, so the list of
        // engines tested depends on the machine.
        for (gf2::Backend backend : gf2::all_backends())
            if (gf2::backend_available(backend)) engines.emplace_back(gf2::backend_name(backend));
        for (const std::string& engine : engines) {
            const Result r = run(args(key, kIv, seed, n, engine, bytes));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, expect) << "n " << n << " engine " << engine;
        }
    }
}

TEST_F(QuadstreamFiles, ReproducibleAndChangedByEachInput) {
    const std::string seed = file("seed", "one seed");
    // The seeds differ only in the last letter, 'd' against 'e', which is a single bit. The IV
    // below likewise changes only its first digit.
    const std::string other_seed = file("seed2", "one seee");
    const std::string key = key_file("key", 160, 1);
    const std::string other_key = key_file("key2", 160, 2);
    const Result first = run(args(key, kIv, seed, 160, "fast", 64));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(run(args(key, kIv, seed, 160, "fast", 64)).out, first.out);
    // A shorter request must be a prefix of a longer one. 16 bytes end inside the first 160-bit
    // block, so the cut does not fall on a block border.
    EXPECT_EQ(run(args(key, kIv, seed, 160, "fast", 16)).out, first.out.substr(0, 16));
    EXPECT_NE(run(args(other_key, kIv, seed, 160, "fast", 64)).out, first.out);
    EXPECT_NE(run(args(key, "1123456789abcdef0123", seed, 160, "fast", 64)).out, first.out);
    EXPECT_NE(run(args(key, kIv, other_seed, 160, "fast", 64)).out, first.out);
}

TEST_F(QuadstreamFiles, XorEncryptsAndDecrypts) {
    const std::string seed = file("seed", "xor");
    const std::string key = key_file("key", 65, 3);
    std::string message(100000, '\0');
    std::mt19937 random(4);
    for (char& c : message) c = static_cast<char>(random());
    // There is no --bytes here, as the input decides the length, and no --engine, so the default
    // engine is compared with m4ri below.
    const mqkit::Arguments xor_args{"--key-file", key, "--iv", kIv, "--seed-file", seed, "--n", "65", "--xor"};
    const Result encrypted = run(xor_args, message);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    const Result keystream = run(args(key, kIv, seed, 65, "m4ri", 1000));
    ASSERT_EQ(encrypted.out.size(), message.size());
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(encrypted.out[i] ^ message[i], keystream.out[i]) << "byte " << i;
    EXPECT_EQ(run(xor_args, encrypted.out).out, message);
}

// A stream buffer that accepts nothing.
class FullDevice : public std::streambuf {
protected:
    // Both overrides are needed: single characters arrive through overflow and runs of them
    // through xsputn. End-of-file and a count of 0 are how a buffer reports failure to its stream.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(QuadstreamFiles, Refusals) {
    const std::string seed = file("seed", "s");
    const std::string key = key_file("key", 160, 5);
    struct Case {
        mqkit::Arguments args;
        int status;
        std::string message;
    };
    const std::string missing = (dir_ / "missing").string();
    // Each case spoils one argument of a valid command line. "1f" with n = 4 has the right length
    // of one byte but sets bit 4, so only the rule on surplus bits can refuse it. The unknown
    // engine is the only case here with status 2.
    const std::vector<Case> cases{
        {args(missing, kIv, seed, 160, "fast", 8), 1, "quadstream: the key file " + missing + " could not be opened (No such file or directory)\n"},
        {args(file("short", "0123\n"), kIv, seed, 160, "fast", 8), 1,
         "quadstream: the key file " + (dir_ / "short").string() + " must hold 40 hex digits (the 160-bit key), not 4 characters\n"},
        {args(file("letters", std::string(39, '0') + "g"), kIv, seed, 160, "fast", 8), 1,
         "quadstream: the key file " + (dir_ / "letters").string() + " holds a character that is not a hex digit\n"},
        {args(file("high", "1f"), kIv, seed, 4, "fast", 8), 1,
         "quadstream: the key file " + (dir_ / "high").string() + " sets bits beyond the 4-bit key\n"},
        {args(key, "0123", seed, 160, "fast", 8), 1, "quadstream: the IV must be 20 hex digits (80 bits), not 4 characters\n"},
        {args(key, std::string(21, '0'), seed, 160, "fast", 8), 1,
         "quadstream: the IV must be 20 hex digits (80 bits), not 21 characters\n"},
        {args(key, "0123456789abcdef012x", seed, 160, "fast", 8), 1, "quadstream: the IV holds a character that is not a hex digit\n"},
        {args(key, kIv, missing, 160, "fast", 8), 1, "quadstream: the seed file " + missing + " could not be opened (No such file or directory)\n"},
        {args(key, kIv, file("empty", ""), 160, "fast", 8), 1,
         "quadstream: the seed file " + (dir_ / "empty").string() + " is empty\n"},
        {args(key, kIv, dir_.string(), 160, "fast", 8), 1, "quadstream: the seed file " + dir_.string() + " could not be read (Is a directory)\n"},
        {args(key, kIv, seed, 160, "turbo", 8), 2,
         "quadstream: unknown engine \"turbo\" (m4ri, fast, auto, portable, avx2 or avx512)\n"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    // Usage errors name the problem and the help.
    for (const mqkit::Arguments& bad : std::vector<mqkit::Arguments>{
             {"--key-file", key, "--iv", kIv, "--seed-file", seed},
             {"--key-file", key, "--iv", kIv, "--seed-file", seed, "--bytes", "4", "--xor"},
             {"--key-file", key, "--iv", kIv, "--seed-file", seed, "--bytes", "4", "--n", "0"},
             {"--key-file", key, "--iv", kIv, "--bytes", "4"},
         }) {
        // In turn these lack both --bytes and --xor, give both, set n to 0 and leave out the seed
        // file. Only the pointer to the help is compared, not the wording before it.
        const Result r = run(bad);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("(see quadstream --help)"), std::string::npos) << r.err;
    }
    // Output that cannot be written.
    FullDevice full;
    std::ostream out(&full);
    std::istringstream in;
    std::ostringstream err;
    // The buffer refuses the bytes without giving a reason, so the message ends without one in
    // brackets; the built program writing to /dev/full does name it.
    EXPECT_EQ(mqkit::run_quadstream(args(key, kIv, seed, 160, "fast", 100), in, out, err), 1);
    EXPECT_EQ(err.str(), "quadstream: the output could not be written\n");
}

// Input whose reads fail: with a reason (as the program's descriptor buffer
// throws it) or without one.
class FailingInput : public std::streambuf {
public:
    explicit FailingInput(int error) : error_(error) {}

protected:
    // An error of 0 selects an exception without an error number. The read functions of
    // std::istream catch what a buffer throws and only set badbit unless exceptions() asks for
    // more, so code that wants the reason has to take care to keep it.
    int_type underflow() override {
        if (error_ != 0) throw std::system_error(error_, std::generic_category());
        throw std::runtime_error("no input");
    }

private:
    int error_;
};

TEST_F(QuadstreamFiles, FailedReadsOfStandardInputAreFailures) {
    const mqkit::Arguments xor_args{"--key-file", key_file("key", 160, 7), "--iv", kIv, "--seed-file", file("seed", "s"),
                                    "--xor"};
    for (const auto& [error, message] : std::vector<std::pair<int, std::string>>{
             {EIO, "quadstream: standard input could not be read (Input/output error)\n"},
             {0, "quadstream: standard input could not be read\n"}}) {
        FailingInput buffer(error);
        std::istream in(&buffer);
        std::ostringstream out, err;
        EXPECT_EQ(mqkit::run_quadstream(xor_args, in, out, err), 1);
        EXPECT_EQ(err.str(), message);
        EXPECT_EQ(out.str(), "");
    }
}

// The program itself, standard input opened from `input` (a file or a
// directory), standard output written to `output` (by default a file in
// `dir`): status, standard output and standard error.
Result run_program(const mqkit::Arguments& args, const std::string& input, const fs::path& dir,
                   const std::string& output = "") {
    const std::string out_path = output.empty() ? (dir / "stdout").string() : output;
    const std::string err_path = (dir / "stderr").string();
    // The child opens descriptors 0, 1 and 2 itself before the program starts. Opening a directory
    // read-only succeeds, so a directory as input makes the program's first read fail and not the
    // start.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{QUADSTREAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv only points into the strings of `words`, so it is filled after `words` has its final
    // size; a later insertion could move the strings and leave the pointers dangling. The list
    // must end in a null pointer.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QUADSTREAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number and not -1, so any value but 0 means that there is no
    // child to wait for.
    if (spawned != 0) return {-1, "", "cannot start " QUADSTREAM};
    int status = 0;
    waitpid(pid, &status, 0);
    auto read_back = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    // A program ended by a signal has no exit status and gives -1. A named output is not read
    // back: /dev/full delivers zero bytes without end, so reading it would never finish.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output.empty() ? read_back(out_path) : "",
            read_back(err_path)};
}

TEST_F(QuadstreamFiles, ProgramReadsStandardInputAndReportsWhyItCannot) {
    const std::string key = key_file("key", 65, 8), seed = file("seed", "program");
    const mqkit::Arguments xor_args{"--key-file", key, "--iv", kIv, "--seed-file", seed, "--n", "65", "--xor"};
    const fs::path directory = dir_ / "a directory";
    fs::create_directory(directory);
    const Result refused = run_program(xor_args, directory.string(), dir_);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "quadstream: standard input could not be read (Is a directory)\n");
    EXPECT_EQ(refused.out, "");
    // Several reads of the buffer, XORed as the entry does.
    std::string message(200000, '\0');
    std::mt19937 random(9);
    for (char& c : message) c = static_cast<char>(random());
    const Result encrypted = run_program(xor_args, file("message", message), dir_);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // The run in process gives the expected bytes, so a difference would come from the way the
    // program itself handles its standard input and output.
    EXPECT_EQ(encrypted.out, run(xor_args, message).out);
}

// --n and --bytes by the toolkit's number rule: digits only, within the
// option's range, never wrapped; refused as a usage error.
TEST_F(QuadstreamFiles, NumbersOutsideTheRuleAreUsageErrors) {
    const std::string seed = file("seed", "s");
    const std::string key = key_file("key", 160, 5);
    struct Case {
        std::string option, text, message;
    };
    const std::vector<Case> cases{
        {"--bytes", "99999999999999999999", "is beyond 18446744073709551615"},
        {"--bytes", "18446744073709551616", "is beyond 18446744073709551615"},
        {"--bytes", "-1", "is not a whole number"},
        {"--bytes", "abc", "is not a whole number"},
        {"--bytes", "+4", "is not a whole number"},
        {"--bytes", " 4", "is not a whole number"},
        {"--bytes", "4k", "is not a whole number"},
        {"--bytes", "", "is not a whole number"},
        {"--n", "0", "is below 1"},
        {"--n", "513", "is beyond 512"},
        {"--n", "4294967457", "is beyond 512"},  // 161 after a 32-bit wrap
        {"--n", "-160", "is not a whole number"},
        {"--n", "1.5", "is not a whole number"},
    };
    for (const Case& c : cases) {
        // The value of --bytes stands last, so back() can replace it. For --n the option is
        // appended, and the valid --bytes 4 remains, so that only the number under test is wrong.
        mqkit::Arguments line{"--key-file", key, "--iv", kIv, "--seed-file", seed, "--bytes", "4"};
        if (c.option == "--bytes") line.back() = c.text;
        else line.insert(line.end(), {c.option, c.text});
        const Result r = run(line);
        EXPECT_EQ(r.status, 2) << c.option << " " << c.text;
        EXPECT_EQ(r.err, "quadstream: " + c.option + ": \"" + c.text + "\" " + c.message + " (see quadstream --help)\n");
        EXPECT_EQ(r.out, "");
    }
    // The ends of the ranges are taken.
    const Result none = run(args(key, kIv, seed, 160, "m4ri", 0));
    // Zero bytes is a valid request that yields nothing and succeeds. With n = 1 a block is a
    // single bit, so the 3 bytes below take 24 blocks.
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
    const Result one_bit = run(args(key_file("key1", 1, 6), kIv, seed, 1, "m4ri", 3));
    EXPECT_EQ(one_bit.status, 0) << one_bit.err;
    EXPECT_EQ(one_bit.out.size(), 3u);
}

TEST(Quadstream, HelpAndVersion) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only short fragments are looked for, so the rest of the help can be reworded without
    // touching this test.
    for (const char* part : {"not for protecting", "fast or auto (the best backend)", "an empty one is refused",
                             "Exit status: 0 done; 1 ", "engine this processor or build lacks",
                             "; 2 a command line"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(run({"--version"}).status, 0);
}

}  // namespace

TEST_F(QuadstreamFiles, ProgramSaysWhyItsOutputCannotBeWritten) {
    const mqkit::Arguments keystream_args = args(key_file("key", 160, 10), kIv, file("seed", "full"), 160, "fast", 100);
    const std::string empty = file("empty input", "");
    const Result full = run_program(keystream_args, empty, dir_, "/dev/full");
    EXPECT_EQ(full.status, 1);
    // The reason in brackets comes from the system's error for the failed write, which exists only
    // with a real descriptor.
    EXPECT_EQ(full.err, "quadstream: the output could not be written (No space left on device)\n");
    // More than the buffer holds: the write inside the loop fails, not the last flush.
    const Result longer = run_program(args(key_file("key", 160, 10), kIv, file("seed", "full"), 160, "fast", 1 << 20),
                                      empty, dir_, "/dev/full");
    EXPECT_EQ(longer.status, 1);
    EXPECT_EQ(longer.err, "quadstream: the output could not be written (No space left on device)\n");
    // A readable output is written whole, as the entry writes it.
    const Result written = run_program(keystream_args, empty, dir_);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, run(keystream_args).out);
}
