// Key generation and signing with every secret marked undefined for Valgrind's
// memcheck: each random byte the key generator and the signer draw, and so
// everything computed from them. Memcheck reports any branch and any memory
// address that depends on an undefined byte, so under
//   valgrind --error-exitcode=1 sign_constant_time
// a clean run is the check that no secret steers the processor. The only
// declared exception is the signer's branch on its public verdict "singular".
// Each kernel set the processor runs is checked; the signatures are verified
// (after the public key and the signature are declared public) so that a run
// that checks nothing cannot pass.

#include <valgrind/memcheck.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sign/ct_gf256.hpp"
#include "sign/scheme.hpp"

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
        const std::vector<std::uint8_t> hash = message_hash(message, p.m());
        std::vector<std::uint8_t> s = signer.sign(hash, random);
        VALGRIND_MAKE_MEM_DEFINED(s.data(), s.size());
        if (!verify(pair.public_key, s, hash)) {
            std::printf("FAILED %s %s v1=%d o1=%d o2=%d: signature %d does not verify\n", set, structure_name(p.structure),
                        p.v1(), p.o1(), p.o2(), i);
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const Parameters sizes[] = {
        Parameters::uov(Structure::plain, 68, 44), Parameters::uov(Structure::cyclic, 12, 7),
        Parameters::uov(Structure::recurrence, 13, 6),    Parameters::uov(Structure::plain, 1, 1),
        Parameters::rainbow(Structure::plain, 6, 5, 4), Parameters::rainbow(Structure::cyclic, 10, 17, 15),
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
        std::printf("set %s: key generation and signing checked\n", backend.name);
        ++checked;
    }
    return ok && checked > 0 ? 0 : 1;
}
