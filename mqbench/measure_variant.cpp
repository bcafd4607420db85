// The standard UOV's keys (uov/scheme.hpp) in mqbench's rows: sign --variant's
// key generation, signing and verification, and verify --variant's
// evaluation beside the toolkit's forms.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mqbench/measure.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/random.hpp"
#include "uov/scheme.hpp"

namespace mqkit::mqbench {

namespace {

constexpr int kMessages = 64;
constexpr std::size_t kMessageBytes = 32;
constexpr long long kSetups = 15;  // set-ups measured per pkc key, as for the seeded forms

// Keys, messages, salts and points from the system generator's stream keyed
// by the seed, so that a seed gives the same keys in every run and shard.
class Draws {
public:
    Draws(const uov::Variant& variant, std::uint64_t seed) : variant_(variant), random_(seed) {}

    void fill(std::uint8_t* out, std::size_t size) {
        if (!random_.fill(out, size)) throw std::runtime_error(std::string(variant_.name) + ": no random bytes");
    }
    uov::Bytes bytes(std::size_t size) {
        uov::Bytes out(size);
        fill(out.data(), size);
        return out;
    }
    uov::Salt salt() {
        uov::Salt s;
        fill(s.data(), s.size());
        return s;
    }

    // What crypto_sign_keypair makes: sk_seed drawn, the key's parts, both keys encoded.
    struct Pair {
        uov::Bytes public_key;
        SecretBytes secret_key;
    };
    Pair key_pair() {
        SecretBytes sk_seed(uov::kSkSeedBytes);
        fill(sk_seed.data(), sk_seed.size());
        const uov::KeyMaterial key = uov::expand_secret_seed(variant_, sk_seed);
        return {uov::public_key_bytes(key), uov::secret_key_bytes(key)};
    }

private:
    const uov::Variant& variant_;
    sign::CounterRandom random_;
};

// 64 messages of 32 bytes and their signatures.
struct Signed {
    std::vector<uov::Bytes> messages, signatures;
};

Signed signed_messages(const uov::Variant& variant, const Draws::Pair& pair, Draws& draws) {
    const uov::SigningKey signer(variant, pair.secret_key);
    Signed s;
    for (int i = 0; i < kMessages; ++i) {
        s.messages.push_back(draws.bytes(kMessageBytes));
        std::optional<uov::Bytes> signature = signer.sign(s.messages.back(), draws.salt());
        if (!signature) throw std::runtime_error(std::string(variant.name) + ": signing failed");
        s.signatures.push_back(std::move(*signature));
    }
    return s;
}

bool seeded(const uov::Variant& variant) { return variant.format != uov::Format::classic; }


// The columns every row of a variant has.
Row variant_row(const uov::Variant& variant, const std::string& command, long long config, std::uint64_t seed) {
    Row row;
    row.command = command;
    row.field = variant.q;
    row.scheme = name(Scheme::uov);
    row.form = uov::format_word(variant.format);
    row.variant = variant.name;
    put_sizes(row, false, variant.v(), variant.o(), 0);
    row.n = variant.n;
    row.m = variant.m;
    row.key_bytes = variant.public_key_bytes();
    row.seed = seed;
    row.config = config;
    return row;
}

}  // namespace

std::vector<Row> measure_variant_sign(const SignConfig& config, long long reps, long long warmup,
                                      long long keygen_reps, std::uint64_t seed) {
    const uov::Variant& variant = *config.variant;
    const std::string where = variant.name;
    Draws draws(variant, seed);

    // As for the toolkit's keys: one unmeasured key first, each key released outside the span.
    if (warmup > 0) draws.key_pair();
    Draws::Pair pair;
    std::vector<std::uint64_t> keygen_ticks(static_cast<std::size_t>(keygen_reps));
    for (long long i = 0; i < keygen_reps; ++i) {
        const std::uint64_t start = rdtsc();
        Draws::Pair drawn = draws.key_pair();
        keygen_ticks[static_cast<std::size_t>(i)] = rdtsc() - start;
        if (i == 0) pair = std::move(drawn);
    }
    const Summary keygen = summarize(keygen_ticks);

    const Signed s = signed_messages(variant, pair, draws);
    uov::VerifyingKey verifier(variant, pair.public_key);
    for (int i = 0; i < kMessages; ++i)
        if (!verifier.verify(s.messages[i], s.signatures[i]))
            throw std::runtime_error(where + ": signature " + std::to_string(i) + " of seed " + std::to_string(seed) +
                                     " does not verify");

    // A pkc-skc key is its 32-byte sk_seed: signing with it expands it every
    // time; the others sign with the key loaded once.
    const uov::SigningKey loaded(variant, pair.secret_key);
    bool failed = false;
    const Summary signing = timed(reps, warmup, [&](long long i) {
        const uov::Bytes& message = s.messages[static_cast<std::size_t>(i % kMessages)];
        const uov::Salt salt = draws.salt();
        if (variant.format == uov::Format::pkc_skc)
            failed |= !uov::SigningKey(variant, pair.secret_key).sign(message, salt);
        else
            failed |= !loaded.sign(message, salt);
    });
    if (failed) throw std::runtime_error(where + ": signing failed");
    bool all = true;
    const Summary verifying = timed(reps, warmup, [&](long long i) {
        const std::size_t k = static_cast<std::size_t>(i % kMessages);
        all &= verifier.verify(s.messages[k], s.signatures[k]);
    });
    Summary expanding;
    if (seeded(variant))
        expanding = timed(reps, warmup, [&](long long i) {
            const std::size_t k = static_cast<std::size_t>(i % kMessages);
            all &= uov::verify_expanding(variant, pair.public_key, s.messages[k], s.signatures[k]);
        });
    if (!all) throw std::runtime_error(where + ": a signature did not verify");

    // The secret-key work and the expanding walk run on the signer's kernel set (its GF(16) or GF(256) half).
    const std::string kernels = sign::ct::kernels_name();
    const std::pair<Summary, std::string> measured[] = {
        {keygen, kernels},
        {signing, kernels},
        {verifying, verifier.backend_name()},
        {expanding, kernels},
    };
    std::vector<Row> rows;
    const std::vector<std::string> operations = operations_of("sign", variant.name);
    for (std::size_t k = 0; k < operations.size(); ++k) {
        Row row = variant_row(variant, "sign", config.index, seed);
        row.operation = operations[k];
        row.engine = measured[k].second;
        const bool keys = row.operation == "keygen";
        row.reps = keys ? keygen_reps : reps;
        row.warmup = keys ? (warmup > 0 ? 1 : 0) : warmup;
        put_ticks(row, measured[k].first);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::uint64_t variant_verify_bytes(const uov::Variant& variant) {
    // The key's parts, the expanded key and its packed copy.
    return 3 * static_cast<std::uint64_t>(variant.expanded_public_bytes()) + variant.expanded_secret_bytes();
}

Row measure_variant_verify(const VerifyConfig& config, long long reps, long long warmup, std::uint64_t seed) {
    const uov::Variant& variant = *config.variant;
    const std::string where = variant.name;
    Draws draws(variant, seed);
    const Draws::Pair pair = draws.key_pair();
    uov::VerifyingKey verifier(variant, pair.public_key);
    std::vector<uov::Bytes> points;
    for (int i = 0; i < kMessages; ++i) points.push_back(draws.bytes(variant.bytes_of(variant.n)));
    // The engine against the plain walk of the expanded key, once.
    if (verifier.evaluate(points[0]) !=
        uov::evaluate_plain(variant, uov::expanded_public_key(variant, pair.public_key), points[0]))
        throw std::runtime_error(where + ": the engine's evaluation differs from the plain one");
    uov::Bytes value;
    const Summary summary = timed(reps, warmup, [&](long long i) {
        value = verifier.evaluate(points[static_cast<std::size_t>(i % kMessages)]);
        asm volatile("" : : "r"(value.data()) : "memory");  // the values count as read
    });

    Row row = variant_row(variant, "verify", config.index, seed);
    row.engine = verifier.backend_name();
    row.reps = reps;
    row.warmup = warmup;
    put_ticks(row, summary);
    if (seeded(variant)) {
        row.setup_ticks = timed(kSetups, 1, [&](long long) {
                              const uov::VerifyingKey key(variant, pair.public_key);
                              asm volatile("" : : "r"(&key) : "memory");
                          }).median;
        row.setup_bytes = variant.expanded_public_bytes();
        const Signed s = signed_messages(variant, pair, draws);
        bool all = true;
        row.expanding_median = timed(reps, warmup, [&](long long i) {
                                   const std::size_t k = static_cast<std::size_t>(i % kMessages);
                                   all &= uov::verify_expanding(variant, pair.public_key, s.messages[k],
                                                                s.signatures[k]);
                               }).median;
        if (!all) throw std::runtime_error(where + ": a signature did not verify");
    }
    return row;
}

}  // namespace mqkit::mqbench
