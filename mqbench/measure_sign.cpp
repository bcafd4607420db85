#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "measurement/statistics.hpp"
#include "mqbench/measure.hpp"
#include "engine/engine.hpp"
#include "mqbench/summary.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/random.hpp"
#include "sign/scheme.hpp"

namespace mqkit::mqbench {

namespace {

constexpr int kHashes = 64;

// Verification on the engine's backend of the kernel set that signs (their
// names are one), or the best one where the engine has no such backend.
const engine::Backend& verifying_backend() {
    const std::string_view set = sign::ct::kernels_name();
    return engine::backend_present(set) ? engine::backend_named(set) : engine::best_backend();
}

}  // namespace

std::vector<Row> measure_sign(const SignConfig& config, long long reps, long long warmup, long long keygen_reps,
                              std::uint64_t seed) {
    if (config.variant) return measure_variant_sign(config, reps, warmup, keygen_reps, seed);
    const sign::Parameters& p = config.params;
    const std::string where = parameters_label(p) + " " + std::string(name(sign_structure(p)));
    // The system generator's stream (AES-256-CTR), keyed from the seed: key generation costs
    // what it costs in mqkeygen, and every run of a seed draws the same keys.
    sign::CounterRandom random(seed);

    // With warm-up runs, one unmeasured key first: the first key of a
    // configuration pays the page faults of its fresh arrays.
    if (warmup > 0) sign::generate_key_pair(p, random);
    // Each key is destroyed outside the timed span; the first one signs.
    sign::KeyPair pair;
    std::vector<std::uint64_t> keygen_ticks(static_cast<std::size_t>(keygen_reps));
    for (long long i = 0; i < keygen_reps; ++i) {
        const std::uint64_t start = rdtsc();
        sign::KeyPair drawn = sign::generate_key_pair(p, random);
        keygen_ticks[static_cast<std::size_t>(i)] = rdtsc() - start;
        if (drawn.public_key.p.count != p.m()) throw std::runtime_error(where + ": key generation failed");
        if (i == 0) pair = std::move(drawn);
    }
    const Summary keygen = summarize(keygen_ticks);

    const sign::Signer signer(pair.private_key);
    // The key packed once here.
    sign::PublicVerifier verifier(pair.public_key, verifying_backend());
    std::vector<std::vector<std::uint8_t>> hashes(kHashes, std::vector<std::uint8_t>(p.m()));
    std::vector<std::vector<std::uint8_t>> signatures(kHashes);
    for (int i = 0; i < kHashes; ++i) {
        if (!random.fill(hashes[i].data(), hashes[i].size())) throw std::runtime_error(where + ": no random bytes");
        if (p.field == 16)
            for (std::uint8_t& h : hashes[i]) h &= 0x0F;
        signatures[i] = signer.sign(hashes[i], random);
        // A wrong signature would make the timings meaningless.
        if (!verifier.verify(signatures[i], hashes[i]))
            throw std::runtime_error(where + ": signature " + std::to_string(i) + " of seed " + std::to_string(seed) +
                                     " does not verify");
    }
    std::vector<std::uint8_t> signature;
    bool failed = false;
    const Summary signing = timed(reps, warmup, [&](long long i) {
        signature = signer.sign(hashes[static_cast<std::size_t>(i % kHashes)], random);
        failed |= signature.empty();
    });
    if (failed) throw std::runtime_error(where + ": signing failed");
    bool all = true;
    const Summary verifying = timed(reps, warmup, [&](long long i) {
        const std::size_t k = static_cast<std::size_t>(i % kHashes);
        all &= verifier.verify(signatures[k], hashes[k]);
    });
    if (!all) throw std::runtime_error(where + ": a signature did not verify");

    const std::pair<const char*, Summary> measured[] = {{"keygen", keygen}, {"sign", signing}, {"verify", verifying}};
    std::vector<Row> rows;
    for (const auto& [operation, summary] : measured) {
        Row row;
        row.command = "sign";
        row.operation = operation;
        row.field = p.field;
        row.scheme = name(p.scheme() == sign::Scheme::rainbow ? Scheme::rainbow : Scheme::uov);
        row.form = name(sign_structure(p));
        // What ran: the signer's kernel set, or the engine's backend that verified.
        row.engine = row.operation == "verify" ? std::string(verifier.backend_name()) : sign::ct::kernels_name();
        put_sizes(row, p.scheme() == sign::Scheme::rainbow, p.v1(), p.o1(), p.o2());
        row.n = p.n();
        row.m = p.m();
        const bool keys = row.operation == "keygen";
        row.reps = keys ? keygen_reps : reps;
        row.warmup = keys ? (warmup > 0 ? 1 : 0) : warmup;
        put_ticks(row, summary);
        row.key_bytes = static_cast<std::uint64_t>(sign::public_key_bytes(p));
        row.seed = seed;
        row.config = config.index;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace mqkit::mqbench
