// Key generation and signing with every secret marked undefined for Valgrind's
// memcheck: each random byte the key generator and the signer draw, and so
// everything computed from them. Memcheck reports any branch and any memory
// address that depends on an undefined byte, so under
//   valgrind --error-exitcode=1 sign_constant_time
// a clean run is the check that no secret steers the processor. The only
// declared exception is the signer's branch on its public verdict "singular".
// Each kernel set the processor runs is checked, over GF(256) and GF(16); the signatures are verified
// (after the public key and the signature are declared public) so that a run
// that checks nothing cannot pass.
//
// The private key files too: a key written by write_key_files is read back
// with every row of values marked secret as the reader gets it, then checked
// and used to sign; and files that fail late (tests/sign/damaged_keys.hpp)
// are read the same way. So nothing after a row is read (the key's assembly,
// its checks, the signer, and every way out of a failed reading, wipes and
// messages included) branches on or indexes by a value of the key. The text
// itself is parsed and written by branches on its characters: a decimal
// file's lengths show its values' sizes anyway.

#include <valgrind/memcheck.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keyfiles/line_reader.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/key_files.hpp"
#include "sign/scheme.hpp"
#include "tests/sign/damaged_keys.hpp"

namespace {

using namespace mqkit::sign;

// SeededRandom whose bytes memcheck treats as secret.
class SecretRandom : public RandomSource {
public:
    explicit SecretRandom(std::uint64_t seed) : inner_(seed) {}
    bool fill(std::uint8_t* bytes, std::size_t count) override {
        const bool ok = inner_.fill(bytes, count);
        VALGRIND_MAKE_MEM_UNDEFINED(bytes, count);
        return ok;
    }

private:
    SeededRandom inner_;
};

bool check(const Parameters& p, std::uint64_t seed, const char* set) {
    SecretRandom random(seed);
    KeyPair pair = generate_key_pair(p, random);
    const Signer signer(pair.private_key);
    mqkit::mq::PolynomialSet<std::uint8_t>& pub = pair.public_key.p;
    VALGRIND_MAKE_MEM_DEFINED(pub.entries.data(), pub.entries.size());
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> message = {static_cast<std::uint8_t>(i), 'c', 't'};
        const std::vector<std::uint8_t> hash = message_hash(message, p.m(), p.field);
        std::vector<std::uint8_t> s = signer.sign(hash, random);
        VALGRIND_MAKE_MEM_DEFINED(s.data(), s.size());
        if (!verify(pair.public_key, s, hash)) {
            std::printf("FAILED %s GF(%d) %s v1=%d o1=%d o2=%d: signature %d does not verify\n", set, p.field,
                        structure_name(p.structure), p.v1(), p.o1(), p.o2(), i);
            return false;
        }
    }
    return true;
}

void mark_secret(const void* values, std::size_t bytes) { VALGRIND_MAKE_MEM_UNDEFINED(values, bytes); }

// Writes a key pair (public: the text is written by branches), reads its
// private key with the values marked secret, signs with it; then reads each
// damaged file, which must be refused.
bool check_files(const Parameters& p, std::uint64_t seed, const std::string& dir) {
    SeededRandom random(seed);
    const KeyPair pair = generate_key_pair(p, random);
    if (const Outcome written = write_key_files(dir, pair, true); !written) {
        std::printf("FAILED %s: %s\n", structure_name(p.structure), written.problem().c_str());
        return false;
    }
    const std::string path = dir + "/" + kPrivateKeyFile, bad = dir + "/bad.txt";
    mqkit::keyfiles::hooks::set_secret_values_hook(mark_secret);
    bool ok = true;
    {
        const Checked<PrivateKey> key = read_private_key_file(path);
        SecretRandom secret_random(seed);
        const std::vector<std::uint8_t> hash = message_hash({'f', 'i', 'l', 'e'}, p.m());
        std::vector<std::uint8_t> s = key ? Signer(*key).sign(hash, secret_random) : std::vector<std::uint8_t>{};
        VALGRIND_MAKE_MEM_DEFINED(s.data(), s.size());
        if (!key || !verify(pair.public_key, s, hash)) {
            std::printf("FAILED %s v1=%d o1=%d o2=%d: the key read back does not sign (%s)\n", structure_name(p.structure),
                        p.v1(), p.o1(), p.o2(), key.problem().c_str());
            ok = false;
        }
    }
    std::ifstream in(path);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* section = p.scheme() == Scheme::uov ? "d" : "linear";
    for (const mqkit::testing::DamagedKey& d : mqkit::testing::late_failures(good, section)) {
        std::ofstream(bad, std::ios::trunc) << d.text;
        if (read_private_key_file(bad).ok()) {
            std::printf("FAILED v1=%d o1=%d o2=%d: a file with %s was read\n", p.v1(), p.o1(), p.o2(), d.what);
            ok = false;
        }
    }
    mqkit::keyfiles::hooks::set_secret_values_hook(nullptr);
    return ok;
}

}  // namespace

int main() {
    const Parameters sizes[] = {
        Parameters::uov(Structure::plain, 68, 44), Parameters::uov(Structure::cyclic, 12, 7),
        Parameters::uov(Structure::recurrence, 13, 6),    Parameters::uov(Structure::plain, 1, 1),
        Parameters::rainbow(Structure::plain, 6, 5, 4), Parameters::rainbow(Structure::cyclic, 10, 17, 15),
        // GF(16): every structure.
        Parameters::uov(Structure::plain, 40, 24).over(16), Parameters::uov(Structure::cyclic, 12, 7).over(16),
        Parameters::uov(Structure::recurrence, 13, 6).over(16), Parameters::uov(Structure::seeded, 9, 5).over(16),
        Parameters::uov(Structure::cyclic_seeded, 9, 5).over(16), Parameters::uov(Structure::plain, 1, 1).over(16),
        Parameters::rainbow(Structure::plain, 6, 5, 4).over(16),
        Parameters::rainbow(Structure::cyclic_seeded, 10, 17, 15).over(16),
    };
    bool ok = true;
    int checked = 0;
    for (const ct::Backend& backend : ct::backends()) {
        if (!ct::use(backend.name)) {
            std::printf("set %s: not on this processor, skipped\n", backend.name);
            continue;
        }
        std::uint64_t seed = 1;
        for (const Parameters& p : sizes) ok = check(p, seed++, backend.name) && ok;
        std::printf("set %s: key generation and signing checked over GF(256) and GF(16)\n", backend.name);
        ++checked;
    }
    const std::string dir = std::filesystem::temp_directory_path() / ("mqkit_constant_time_" + std::to_string(getpid()));
    for (const Parameters& p : {Parameters::uov(Structure::plain, 24, 12), Parameters::rainbow(Structure::plain, 6, 5, 4)})
        ok = check_files(p, 77, dir) && ok;
    std::filesystem::remove_all(dir);
    std::printf("private key files read and refused with their values secret\n");
    return ok && checked > 0 ? 0 : 1;
}
