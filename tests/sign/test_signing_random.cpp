// Where the signer's vinegar values come from. Two UOV signatures of
// different hash values with the same vinegar values differ by T^-1(0, d): a
// vector of the secret oil space, at which every public quadratic form
// vanishes; about m such differences give an equivalent private key. So a
// random source that repeats itself (one --seed twice, a generator copied by
// fork) must never repeat vinegar values for another hash, and the system
// generator must not repeat itself across fork at all.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "field/gf256_rule.hpp"
#include "sign/key_files.hpp"
#include "sign/scheme.hpp"
#include "tests/support/run_program.hpp"

namespace mqkit::sign {
namespace {

// How many of the public key's homogeneous quadratic forms vanish at d.
int vanishing_forms(const PublicKey& key, const std::vector<std::uint8_t>& d) {
    const mq::PolynomialSet<std::uint8_t>& p = key.p;
    int vanishing = 0;
    for (int k = 0; k < p.count; ++k) {
        int value = 0;
        for (int i = 0; i < p.n; ++i)
            for (int j = i; j < p.n; ++j) value ^= gf256::product(p.at(k, i, j), gf256::product(d[i], d[j]));
        vanishing += value == 0;
    }
    return vanishing;
}

std::vector<std::uint8_t> difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<std::uint8_t> d(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] ^ b[i];
    return d;
}

std::vector<std::uint8_t> hash_of(int message, int m) {
    return message_hash({static_cast<std::uint8_t>(message), 'v', 'i', 'n'}, m);
}

const Parameters kSizes[] = {Parameters::uov(Structure::plain, 56, 28), Parameters::uov(Structure::cyclic, 24, 16),
                             Parameters::uov(Structure::recurrence, 13, 6)};

// Every signature as mqsign --seed N makes it: a generator of seed N for it alone.
TEST(SigningRandom, OneSeedTwoMessagesShareNoVinegar) {
    for (const Parameters& p : kSizes) {
        SeededRandom key_random(11);
        const KeyPair pair = generate_key_pair(p, key_random);
        const Signer signer(pair.private_key);
        const auto sign_with_seed = [&](int message) {
            SeededRandom random(5);
            const std::vector<std::uint8_t> s = signer.sign(hash_of(message, p.m()), random);
            EXPECT_TRUE(verify(pair.public_key, s, hash_of(message, p.m())));
            return s;
        };
        const std::vector<std::uint8_t> first = sign_with_seed(0);
        EXPECT_EQ(sign_with_seed(0), first) << "a seed makes signing repeatable";
        for (int message = 1; message <= 4; ++message) {
            const std::vector<std::uint8_t> other = sign_with_seed(message);
            // A vector outside the oil space: each form vanishes there with
            // probability 1/256, all m with 256^-m.
            EXPECT_LT(vanishing_forms(pair.public_key, difference(first, other)), p.m())
                << "v=" << p.v1() << " o=" << p.o1() << " message " << message;
        }
    }
}

// The same through the programs: mqsign --seed 5 on two messages.
TEST(SigningRandom, MqsignOneSeedTwoMessagesShareNoVinegar) {
    const std::string base = testing::make_temp_dir();
    const auto run = [](const char* program, const std::vector<std::string>& args) {
        return testing::run_program(program, "", {}, args, 120);
    };
    ASSERT_EQ(run(MQKEYGEN, {"--scheme", "uov", "--v", "56", "--o", "28", "--out", base + "/keys", "--seed", "21"}).status, 0);
    const auto read = read_public_key_file(base + "/keys/public_key.txt");
    ASSERT_TRUE(read.ok()) << read.problem();
    const PublicKey& key = *read;
    const auto signature = [&](const std::string& message, const std::string& out) {
        const std::string path = base + "/" + message;
        if (!std::filesystem::exists(path)) std::ofstream(path) << message << "\n";
        EXPECT_EQ(run(MQSIGN, {"--key", base + "/keys/private_key.txt", "--message", path, "--out", base + "/" + out,
                               "--seed", "5"}).status, 0);
        const auto s = read_signature_file(base + "/" + out + "/" + kSignatureFile, key.p.count, key.p.n);
        EXPECT_TRUE(s.ok()) << out << s.problem();
        return s.ok() ? *s : std::vector<std::uint8_t>();
    };
    const std::vector<std::uint8_t> a = signature("a.msg", "a"), b = signature("b.msg", "b");
    ASSERT_EQ(a.size(), static_cast<std::size_t>(key.p.n));
    ASSERT_EQ(b.size(), a.size());
    EXPECT_EQ(signature("a.msg", "a-again"), a) << "--seed makes mqsign repeatable";
    EXPECT_LT(vanishing_forms(key, difference(a, b)), key.p.count);
}

// Reads `count` bytes the child wrote to `fd`.
std::vector<std::uint8_t> read_all(int fd, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes.data() + done, count - done);
        if (got <= 0) return {};
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// Runs `child` in a forked process; what it returns comes back through a pipe.
template <class Child>
std::vector<std::uint8_t> in_child(std::size_t count, Child child) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_ends[0]);
        const std::vector<std::uint8_t> bytes = child();
        const bool written = bytes.size() == count &&
                             ::write(pipe_ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::vector<std::uint8_t> bytes = read_all(pipe_ends[0], count);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return bytes;
}

TEST(SigningRandom, SystemGeneratorForkedNeverRepeats) {
    SystemRandom random;
    std::vector<std::uint8_t> before(64), parent(64);
    ASSERT_TRUE(random.fill(before.data(), before.size()));  // keyed in the parent
    const std::vector<std::uint8_t> child = in_child(parent.size(), [&] {
        std::vector<std::uint8_t> bytes(64);
        return random.fill(bytes.data(), bytes.size()) ? bytes : std::vector<std::uint8_t>();
    });
    ASSERT_TRUE(random.fill(parent.data(), parent.size()));
    ASSERT_EQ(child.size(), parent.size());
    EXPECT_NE(child, parent);
}

TEST(SigningRandom, ForkedSignerSharesNoVinegar) {
    const Parameters p = Parameters::uov(Structure::plain, 56, 28);
    SystemRandom random;
    const KeyPair pair = generate_key_pair(p, random);
    const Signer signer(pair.private_key);
    const std::vector<std::uint8_t> child =
        in_child(static_cast<std::size_t>(p.n()), [&] { return signer.sign(hash_of(1, p.m()), random); });
    const std::vector<std::uint8_t> parent = signer.sign(hash_of(2, p.m()), random);
    ASSERT_TRUE(verify(pair.public_key, child, hash_of(1, p.m())));
    ASSERT_TRUE(verify(pair.public_key, parent, hash_of(2, p.m())));
    EXPECT_LT(vanishing_forms(pair.public_key, difference(child, parent)), p.m());
}

}  // namespace
}  // namespace mqkit::sign
