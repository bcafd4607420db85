// A program of a user of the installed toolkit: a UOV key pair from a seed, a
// signature of a message, verification on the best vector backend, and the
// public map evaluated twice (product table, vector engine).
#include <cstdio>
#include <vector>

#include "engine/engine.hpp"
#include "sign/scheme.hpp"

int main() {
    using namespace mqkit;
    const sign::Parameters params = sign::Parameters::uov(*mq::structure_named("cyclic"), 24, 12);
    sign::SeededRandom random(7);
    const sign::KeyPair pair = sign::generate_key_pair(params, random);
    const std::vector<std::uint8_t> message{'m', 'q', 'k', 'i', 't'};
    const std::vector<std::uint8_t> hash = sign::message_hash(message, params.m());
    const std::vector<std::uint8_t> signature = sign::Signer(pair.private_key).sign(hash, random);
    sign::PublicVerifier verifier(pair.public_key);
    const bool good = verifier.verify(signature, hash) && verifier.evaluate(signature) == sign::evaluate(pair.public_key.p, signature);
    std::printf("%s on %s\n", good ? "verified" : "NOT verified", std::string(engine::best_backend().name()).c_str());
    return good ? 0 : 1;
}
