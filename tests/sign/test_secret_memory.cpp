// Freed heap memory holds no secret after key generation, signing, and
// writing and loading a private key file. This program replaces operator new and delete: while a window is
// open, every block given back is copied aside as it is released, and when
// the window closes the copies are searched for the secrets of the work done
// in it: runs of t's rows and of c, the central map's vinegar x oil
// coefficients (by polynomial and across the polynomials, as the batched
// layouts hold them), the file arrays' int forms, the key file's text, and
// the signing point x = t*s + c (vinegar and oil parts). And the programs
// that hold a private key leave no core dump.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "field/gf256_rule.hpp"
#include "keyfiles/formats.hpp"
#include "sign/key_files.hpp"
#include "tests/sign/damaged_keys.hpp"
#include "sign/programs.hpp"
#include "sign/scheme.hpp"

namespace {

struct Freed {
    unsigned char* bytes;
    std::size_t size;
};

// Kept with malloc alone, so that keeping a block allocates nothing through new.
Freed* freed = nullptr;
std::size_t freed_count = 0, freed_capacity = 0;
bool watching = false;

void keep(void* p) {
    if (!watching || p == nullptr) return;
    const std::size_t size = malloc_usable_size(p);
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, p, size);
    if (freed_count == freed_capacity) {
        freed_capacity = freed_capacity ? 2 * freed_capacity : 1024;
        freed = static_cast<Freed*>(std::realloc(freed, freed_capacity * sizeof(Freed)));
        if (freed == nullptr) std::abort();
    }
    freed[freed_count++] = {copy, size};
}

void forget_all() {
    for (std::size_t i = 0; i < freed_count; ++i) std::free(freed[i].bytes);
    freed_count = 0;
}

// Inside a window a new block starts zeroed, so that what a released block
// holds was written in the window, not left there by an earlier owner.
void* allocate(std::size_t size, std::size_t alignment) {
    void* p = nullptr;
    if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size ? size : 1) != 0)
        throw std::bad_alloc();
    if (watching) std::memset(p, 0, malloc_usable_size(p));
    return p;
}

void release(void* p) {
    keep(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace mqkit::sign {
namespace {

struct Needle {
    std::string what;
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> as_ints(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> ints(bytes.size() * sizeof(int));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int value = bytes[i];
        std::memcpy(&ints[i * sizeof(int)], &value, sizeof value);
    }
    return ints;
}

// Secrets of a private key: t's rows over the oil columns, c, and per
// polynomial and vinegar variable the vinegar x oil coefficients; the same
// coefficient across the polynomials of its layer; int forms of t and F.
std::vector<Needle> key_needles(const PrivateKey& key) {
    const Parameters& p = key.params;
    const int n = p.n(), v = p.v1();
    std::vector<Needle> needles;
    for (int i = 0; i < v; ++i) {
        std::vector<unsigned char> row(key.t.begin() + static_cast<long>(i) * n + v, key.t.begin() + static_cast<long>(i + 1) * n);
        needles.push_back({"t row " + std::to_string(i) + " (ints)", as_ints(row)});
        needles.push_back({"t row " + std::to_string(i), std::move(row)});
    }
    needles.push_back({"c", std::vector<unsigned char>(key.c.begin(), key.c.end())});
    for (int k = 0; k < p.o1(); ++k)
        for (int i = 0; i < v; i += 3) {
            std::vector<unsigned char> row;
            for (int j = v; j < p.v2(); ++j) row.push_back(key.f.at(k, i, j));
            needles.push_back({"F_" + std::to_string(k) + " row " + std::to_string(i) + " (ints)", as_ints(row)});
            needles.push_back({"F_" + std::to_string(k) + " row " + std::to_string(i), std::move(row)});
        }
    for (int i = 0; i < v; i += 3)
        for (int j = v; j < p.v2(); j += 2) {
            std::vector<unsigned char> lane;
            for (int k = 0; k < p.o1(); ++k) lane.push_back(key.f.at(k, i, j));
            needles.push_back({"F[" + std::to_string(i) + "][" + std::to_string(j) + "] across the polynomials",
                               std::move(lane)});
        }
    return needles;
}

// The point x = t*s + c the signature s came from.
std::vector<Needle> point_needles(const PrivateKey& key, const std::vector<std::uint8_t>& s, int index) {
    const int n = key.params.n(), v = key.params.v1();
    std::vector<unsigned char> x(n);
    for (int i = 0; i < n; ++i) {
        int xi = key.c[i];
        for (int j = 0; j < n; ++j) xi ^= gf256::product(key.t[static_cast<std::size_t>(i) * n + j], s[j]);
        x[i] = static_cast<unsigned char>(xi);
    }
    const std::string which = "signature " + std::to_string(index) + "'s point, ";
    return {{which + "vinegar values", std::vector<unsigned char>(x.begin(), x.begin() + v)},
            {which + "oil values", std::vector<unsigned char>(x.begin() + v, x.end())}};
}

// Closes the window and reports every needle found in a block released in it.
void expect_none_released(const std::vector<Needle>& needles, const std::string& window) {
    watching = false;
    ASSERT_GT(freed_count, 0u) << window << ": no block was released at all";
    for (const Needle& needle : needles) {
        ASSERT_GE(needle.bytes.size(), 8u) << needle.what;
        for (std::size_t b = 0; b < freed_count; ++b)
            if (memmem(freed[b].bytes, freed[b].size, needle.bytes.data(), needle.bytes.size()) != nullptr) {
                ADD_FAILURE() << window << ": a released block of " << freed[b].size << " bytes holds " << needle.what;
                break;
            }
    }
    forget_all();
}

struct Case {
    const char* label;
    Parameters params;
};

const Case kCases[] = {
    {"UOV(24,12) plain", Parameters::uov(Structure::plain, 24, 12)},
    {"UOV(24,12) lrs-recurrence", Parameters::uov(Structure::recurrence, 24, 12)},
    {"Rainbow(12,10,8) cyclic", Parameters::rainbow(Structure::cyclic, 12, 10, 8)},
};

TEST(SignSecretMemory, KeyGenerationReleasesNoSecret) {
    for (const Case& c : kCases) {
        SeededRandom random(31);
        watching = true;
        const KeyPair pair = generate_key_pair(c.params, random);
        {
            // A copy that is assigned over and destroyed.
            PrivateKey copy = pair.private_key;
            PrivateKey other;
            other = std::move(copy);
            copy = other;
        }
        watching = false;
        ASSERT_EQ(pair.public_key.p.count, c.params.m()) << c.label;
        expect_none_released(key_needles(pair.private_key), std::string(c.label) + " key generation");
    }
}

TEST(SignSecretMemory, SigningReleasesNoSecret) {
    for (const Case& c : kCases) {
        SeededRandom random(32);
        const KeyPair pair = generate_key_pair(c.params, random);
        std::vector<std::vector<std::uint8_t>> hashes, signatures;
        for (int i = 0; i < 3; ++i) hashes.push_back(message_hash({static_cast<std::uint8_t>(i)}, c.params.m()));
        signatures.reserve(hashes.size());
        watching = true;
        {
            const Signer signer(pair.private_key);
            for (const auto& hash : hashes) signatures.push_back(signer.sign(hash, random));
        }
        watching = false;
        std::vector<Needle> needles = key_needles(pair.private_key);
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            ASSERT_TRUE(verify(pair.public_key, signatures[i], hashes[i])) << c.label;
            for (Needle& needle : point_needles(pair.private_key, signatures[i], static_cast<int>(i)))
                needles.push_back(std::move(needle));
        }
        expect_none_released(needles, std::string(c.label) + " signing");
    }
}

// The private key's secrets and its file's text: each line of values, 24
// characters from its middle.
std::vector<Needle> key_file_needles(const PrivateKey& key, const std::string& path) {
    std::vector<Needle> needles = key_needles(key);
    std::ifstream file(path);
    int line_number = 0;
    for (std::string line; std::getline(file, line);)
        if (++line_number, line.size() >= 48)
            needles.push_back({"line " + std::to_string(line_number) + " of the file",
                               std::vector<unsigned char>(line.begin() + 12, line.begin() + 36)});
    return needles;
}

TEST(SignSecretMemory, KeyWriteAndLoadReleaseNoSecret) {
    const std::string dir = std::filesystem::temp_directory_path() / ("mqkit_secret_memory_" + std::to_string(getpid()));
    const std::string path = dir + "/" + kPrivateKeyFile;
    for (const Case& c : kCases) {
        SeededRandom random(33);
        const KeyPair pair = generate_key_pair(c.params, random);
        watching = true;
        const Outcome written = write_key_files(dir, pair, true);
        watching = false;
        ASSERT_TRUE(written) << written.problem();
        std::string problem;
        expect_none_released(key_file_needles(pair.private_key, path), std::string(c.label) + " key write");
        watching = true;
        {
            const Checked<PrivateKey> loaded = read_private_key_file(path);
            problem = loaded.problem();
        }
        watching = false;
        ASSERT_EQ(problem, "") << c.label;
        expect_none_released(key_file_needles(pair.private_key, path), std::string(c.label) + " key load");
    }
    std::filesystem::remove_all(dir);
}

// A private key file that fails late, after most of its secrets were read:
// every way out of the readers wipes what they held, and no message copies
// the file's text.
TEST(SignSecretMemory, FailedKeyLoadsReleaseNoSecret) {
    const std::string dir = std::filesystem::temp_directory_path() / ("mqkit_secret_failures_" + std::to_string(getpid()));
    const std::string path = dir + "/" + kPrivateKeyFile, bad = dir + "/bad.txt";
    for (const Case& c : kCases) {
        SeededRandom random(34);
        const KeyPair pair = generate_key_pair(c.params, random);
        ASSERT_TRUE(write_key_files(dir, pair, true));
        std::string problem;
        std::ifstream in(path);
        const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool uov = c.params.scheme() == Scheme::uov;
        for (const mqkit::testing::DamagedKey& d : mqkit::testing::late_failures(good, uov ? "d" : "linear")) {
            std::ofstream(bad, std::ios::trunc) << d.text;
            watching = true;
            {
                const Checked<PrivateKey> loaded = read_private_key_file(bad);
                problem = loaded.problem();
            }
            watching = false;
            EXPECT_NE(problem, "") << c.label << ": " << d.what;
            expect_none_released(key_file_needles(pair.private_key, path), std::string(c.label) + " key load with " + d.what);
            if (!uov) continue;
            // The drivers' lenient reader of the same file.
            watching = true;
            { const auto lenient = mqkit::keyfiles::read_private_key(bad); }
            watching = false;
            expect_none_released(key_file_needles(pair.private_key, path),
                                 std::string(c.label) + " drivers' key load with " + d.what);
        }
    }
    std::filesystem::remove_all(dir);
}

// mqkeygen and mqsign make their process non-dumpable before anything else,
// so that no crash writes the key to a core file.
TEST(SignSecretMemory, KeyProgramsLeaveNoCoreDump) {
    for (const auto& [program, run] : {std::pair{"mqkeygen", &run_mqkeygen}, std::pair{"mqsign", &run_mqsign}}) {
        ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(run({"--help"}, in, out, err), 0) << program;
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0) << program;
    }
}

}  // namespace
}  // namespace mqkit::sign
