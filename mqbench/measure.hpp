#pragma once
// The measurements behind mqbench's rows, and the evaluations of `eval`. Keys,
// signatures and the cipher's material are drawn from the C library's
// generators (the signing library's seeded generator for `sign`), seeded with
// the run's seed before each configuration, so a configuration's key depends
// on the seed alone, not on the shard it ran in.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mqbench/grid.hpp"
#include "mqbench/results.hpp"
#include "mqbench/summary.hpp"

namespace mqkit::mqbench {

// A row's size columns: v and o of UOV, or v1, o1 and o2 of Rainbow.
inline void put_sizes(Row& row, bool rainbow, int v, int o1, int o2) {
    if (rainbow) {
        row.v1 = v;
        row.o1 = o1;
        row.o2 = o2;
    } else {
        row.v = v;
        row.o = o1;
    }
}

// A row's tick columns from the summary of its measured runs.
inline void put_ticks(Row& row, const Summary& summary) {
    row.median = summary.median;
    row.q1 = summary.q1;
    row.q3 = summary.q3;
    row.min = summary.min;
}

// Bytes of the key the form stores (one per field element), the same for
// every engine: entries the structure generates are not stored.
std::uint64_t stored_key_bytes(mq::Form form, const mq::Shape& shape);
// The same in bytes of `field`'s keys (GF(16): two elements a byte).
std::uint64_t stored_key_bytes(Field field, mq::Form form, const mq::Shape& shape);

// Bytes a verify configuration holds: the key's arrays, their row pointers
// and the verifier's working memory.
std::uint64_t verify_bytes(const VerifyConfig& config);

// `warmup` unmeasured verifications, then `reps` measured one by one over
// 64 signatures in turn.
Row measure_verify(const VerifyConfig& config, long long reps, long long warmup, std::uint64_t seed);

// Bytes of the cipher's four systems, key and keystream, and the engine's
// tables where the engine is not m4ri.
std::uint64_t quad_bytes(int n, int L, const QuadEngine& engine);

// The cipher's core with the engine plugged into its context; each measured
// run derives the state from key and IV and produces the L blocks, as the
// cipher's keystream step does.
Row measure_quad(const QuadConfig& config, long long reps, long long warmup, std::uint64_t seed);

// `keygen_reps` key pairs drawn one by one, then with the first: `reps`
// signatures over 64 hashes in turn and `reps` verifications of 64 of its
// signatures, each after `warmup` unmeasured runs; rows keygen, sign, verify.
// Keys, hashes and the signer's vinegar values come from a generator seeded
// with `seed` alone. A signature that does not verify is an error.
std::vector<Row> measure_sign(const SignConfig& config, long long reps, long long warmup, long long keygen_reps,
                              std::uint64_t seed);

// A standard UOV variant's rows (config.variant), keys, 32-byte messages and
// salts from the system generator's stream keyed by `seed`: sign's keygen
// (crypto_sign_keypair's work), sign (a pkc-skc key expanded at every
// signature, the others loaded once), verify (the key prepared once, the
// message's hash included) and, for a key with a seed, verify-expanding
// (uov::verify_expanding at every verification); measure_sign hands a
// variant's configuration here.
std::vector<Row> measure_variant_sign(const SignConfig& config, long long reps, long long warmup,
                                      long long keygen_reps, std::uint64_t seed);
// verify's row of a standard key: the engine's evaluation of P at 64 random
// points, and for a pkc key the set-up (VerifyingKey: expanded and packed)
// and the expanding median (whole verifications); measure_verify hands a
// variant's configuration here.
Row measure_variant_verify(const VerifyConfig& config, long long reps, long long warmup, std::uint64_t seed);
std::uint64_t variant_verify_bytes(const uov::Variant& variant);

// One key of `config` from `seed`, then `points` signatures: one line per
// point, "SIGNATURE HASH" in hex (two digits per field element).
struct Evaluation {
    std::vector<std::string> lines;
    // The key as full coefficient rows: per polynomial the n(n+1)/2 quadratic
    // coefficients in monomial order, then the n linear ones; no constant.
    std::vector<std::vector<int>> rows;
};
Evaluation evaluate_points(const VerifyConfig& config, std::uint64_t seed, int points, bool with_rows);

}  // namespace mqkit::mqbench
