/*
 * Measures one evaluation of a public key at signatures drawn beforehand, and also returns such
 * evaluations as hex text with the key's coefficients. A field policy is chosen at run time, then
 * a bench draws the key and signatures from the seed and, if the configuration names a backend,
 * packs the key and builds an evaluator. From then on each evaluation goes either through that
 * evaluator on bytes or through the table form on ints. The timing entry fills a row from the
 * bench in a fixed order, because its later steps replace the evaluator. Configurations with a
 * variant are handed to the variant functions.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/pack_seeded.hpp"
#include "field/fields.hpp"
#include "measurement/statistics.hpp"
#include "mq/key_forms.hpp"
#include "mq/seeded_key_generator.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/summary.hpp"

namespace mqkit::mqbench {

namespace {

// Calls body.template operator()<F>() with the field policy of `field`.
template <class Body>
auto with_field(Field field, Body&& body) {
    // The return type is deduced from all three returns, so the body must give the same type for
    // every field policy. Any field other than these first two runs as Gf256.
    if (field == Field::gf31) return body.template operator()<Gf31>();
    if (field == Field::gf16) return body.template operator()<Gf16>();
    return body.template operator()<Gf256>();
}

constexpr int kSignatures = 64;
constexpr long long kSetups = 15;  // set-ups measured per seeded configuration

template <class F>
std::vector<std::vector<int>> draw_signatures(int count, int n) {
    std::vector<std::vector<int>> signatures(static_cast<std::size_t>(count), std::vector<int>(n));
    for (auto& s : signatures)
        for (int& x : s) x = F::random();
    return signatures;
}

// Two digits per element, high half first, whatever the field: 10 becomes "0a" and 31 becomes
// "1f". The text is therefore 2 * count characters long.
std::string hex(const int* values, int count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += digits[(values[i] >> 4) & 15];
        text += digits[values[i] & 15];
    }
    return text;
}

// One key of `config` drawn from `seed` (the table core's generator), its
// `count` signatures, and the evaluation of the configuration's engine.
template <class F>
class Bench {
public:
    Bench(const VerifyConfig& config, std::uint64_t seed, int count)
        : form_(mq::key_form<F>(config.form)), p_(config.shape), work_(form_, p_),
          hash_(static_cast<std::size_t>(p_.m) + 1), bytes_(static_cast<std::size_t>(p_.m) + 1) {
        // The generator is seeded before anything is drawn, and both branches draw the key first
        // and the signatures second, ahead of the return for a configuration without a backend.
        // Keep that order: it makes the draws for a seed independent of whether an engine is used.
        std::srand(static_cast<unsigned>(seed));
        key_.allocate(form_.layout, p_);
        if (mq::is_seeded(config.form)) {
            const mq::Seed key_seed = mq::draw_seed();
            mq::generate_seeded_form<F>(key_.arrays().MP, p_, config.form, config.expander, key_seed);
            signatures_ = draw_signatures<F>(count, p_.n);
            if (!config.engine.backend) return;
            packed_ = engine::pack_seeded(field(), config.form, config.expander, key_seed, key_.arrays(), p_);
        } else {
            form_.generate(key_.arrays(), p_);
            signatures_ = draw_signatures<F>(count, p_.n);
            if (!config.engine.backend) return;
            packed_ = engine::pack(field(), config.form, key_.arrays(), p_);
        }
        evaluator_ = std::make_unique<engine::Evaluator>(packed_, *config.engine.backend);
        // The evaluator takes bytes, so the int signatures are copied once here, outside the timed
        // calls. Elements of fields up to order 256 fit.
        for (const auto& s : signatures_) packed_signatures_.emplace_back(s.begin(), s.end());
    }

    static engine::Field field() {
        return F::order == 256 ? engine::Field::gf256 : F::order == 31 ? engine::Field::gf31 : engine::Field::gf16;
    }

    // A seeded key measured as a verifier holding only the packed key: the
    // seed expanded at every verification.
    void expand_each_time() {
        evaluator_ = std::make_unique<engine::Evaluator>(packed_, evaluator_->backend(), engine::Representation::compact);
    }
    // One set-up: the evaluator the measured verifications use, built anew.
    void set_up() {
        // The new evaluator is complete before the assignment frees the old one, so the old one
        // can still be asked for its backend. Pointers obtained earlier from evaluator() dangle
        // afterwards.
        evaluator_ = std::make_unique<engine::Evaluator>(packed_, evaluator_->backend());
        asm volatile("" : : "r"(evaluator_.get()) : "memory");
    }
    const engine::Evaluator* evaluator() const { return evaluator_.get(); }

    // Evaluates the key at signature i (modulo the count); the values stay in hash().
    void verify(std::size_t i) {
        // Callers may pass a running repetition number: with 64 signatures, i = 130 evaluates
        // signature 2.
        i %= signatures_.size();
        if (evaluator_) {
            (*evaluator_)(packed_signatures_[i].data(), bytes_.data());
            asm volatile("" : : "r"(bytes_.data()) : "memory");  // the values count as read
        } else {
            form_.verify(key_.arrays(), p_, signatures_[i].data(), hash_.data(), work_.data());
            asm volatile("" : : "r"(hash_.data()) : "memory");
        }
    }
    const std::vector<int>& signature(std::size_t i) const { return signatures_[i % signatures_.size()]; }
    std::vector<int> hash() const {
        // Must choose the same path as verify(), which fills only one of the two buffers. Both
        // have m + 1 elements, of which the first m are returned.
        if (evaluator_) return std::vector<int>(bytes_.begin(), bytes_.begin() + p_.m);
        return std::vector<int>(hash_.begin(), hash_.begin() + p_.m);
    }
    // The key's arrays as the engine holds them (ints, or packed with padding).
    std::uint64_t key_bytes() const {
        return evaluator_ ? packed_.key_bytes() : static_cast<std::uint64_t>(form_.key_ints(p_)) * sizeof(int);
    }
    const mq::KeyForm& form() const { return form_; }
    const mq::KeyArrays& arrays() const { return key_.arrays(); }

private:
    // Members are initialised in this order, not in that of the constructor's list: form_ and p_
    // must stay ahead of work_, hash_ and bytes_, whose sizes come from them. packed_ is kept
    // because every rebuild of the evaluator reads it.
    const mq::KeyForm& form_;
    mq::Shape p_;
    mq::Key key_;
    mq::Workspace work_;
    std::vector<std::vector<int>> signatures_;
    std::vector<int> hash_;
    engine::PackedKey packed_;
    std::unique_ptr<engine::Evaluator> evaluator_;
    std::vector<std::vector<std::uint8_t>> packed_signatures_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::uint64_t stored_key_bytes(mq::Form form, const mq::Shape& p) {
    const mq::FormRow* row = mq::form_row(form);
    return row != nullptr ? row->stored_bytes_of(p) : 0;
}

std::uint64_t stored_key_bytes(Field field, mq::Form form, const mq::Shape& p) {
    const std::uint64_t bytes = stored_key_bytes(form, p);
    if (field != Field::gf16) return bytes;
    // Two elements a byte; a seed stays 16 bytes.
    const std::uint64_t seed = mq::is_seeded(form) && p.m > 0 ? mq::kSeedBytes : 0;
    // Only the part after the seed is halved, rounding up for an odd count. A seeded key of 1001
    // bytes gives 16 + (985 + 1) / 2 = 509, and an unseeded one of 101 gives 51.
    return seed + (bytes - seed + 1) / 2;
}

std::uint64_t verify_bytes(const VerifyConfig& config) {
    if (config.variant) return variant_verify_bytes(*config.variant);
    return with_field(config.field, [&]<class F>() {
        const mq::KeyForm& form = mq::key_form<F>(config.form);
        const mq::Shape& p = config.shape;
        // Arrays indexed [k][i][j] need m pointers to matrices and m * n to their rows, together m
        // * (n + 1). For m = 2 and n = 3 that is 8 pointers.
        const std::uint64_t pointers = static_cast<std::uint64_t>(p.m) * (p.n + 1) * sizeof(int*);
        return static_cast<std::uint64_t>(form.key_ints(p) + form.workspace_ints(p)) * sizeof(int) + pointers;
    });
}

Row measure_verify(const VerifyConfig& config, long long reps, long long warmup, std::uint64_t seed) {
    if (config.variant) return measure_variant_verify(config, reps, warmup, seed);
    return with_field(config.field, [&]<class F>() {
        const mq::Shape& p = config.shape;
        Bench<F> bench(config, seed, kSignatures);
        const Summary summary =
            timed(reps, warmup, [&](long long i) { bench.verify(static_cast<std::size_t>(i)); });

        Row row;
        row.command = "verify";
        row.field = order(config.field);
        row.scheme = name(scheme_of(p));
        row.form = form_label(config.form, config.expander);
        row.engine = name(config.engine);
        put_sizes(row, p.is_rainbow(), p.v, p.is_rainbow() ? p.o1 : p.m, p.o2);
        row.n = p.n;
        row.m = p.m;
        row.reps = reps;
        row.warmup = warmup;
        put_ticks(row, summary);
        row.field_ops = bench.form().operations(p);
        // Left unset when the form counts no operations, which avoids a division by zero.
        if (*row.field_ops > 0) row.ticks_per_op = summary.median / static_cast<double>(*row.field_ops);
        row.key_bytes = stored_key_bytes(config.field, config.form, p);
        row.work_bytes = bench.key_bytes();
        // This pointer is valid only until the first set_up() below, so the representation and
        // evaluated bytes are read before it.
        if (const engine::Evaluator* evaluator = bench.evaluator()) {
            row.representation = engine::representation_word(evaluator->representation());
            if (mq::is_seeded(config.form)) {
                row.setup_bytes = evaluator->evaluated_bytes();
                row.setup_ticks = timed(kSetups, 1, [&](long long) { bench.set_up(); }).median;
                // Has to follow the main timing and the set-ups: it switches the bench to the
                // compact representation, and nothing switches it back.
                bench.expand_each_time();
                row.expanding_median =
                    timed(reps, warmup, [&](long long i) { bench.verify(static_cast<std::size_t>(i)); }).median;
            }
        }
        row.seed = seed;
        row.config = config.index;
        return row;
    });
}

Evaluation evaluate_points(const VerifyConfig& config, std::uint64_t seed, int points, bool with_rows) {
    return with_field(config.field, [&]<class F>() {
        const mq::Shape& p = config.shape;
        // At least one signature is drawn even for 0 points, so the modulo in the bench never has
        // a zero divisor.
        Bench<F> bench(config, seed, std::max(points, 1));
        Evaluation result;
        for (int i = 0; i < points; ++i) {
            bench.verify(static_cast<std::size_t>(i));
            const std::vector<int> hash = bench.hash();
            result.lines.push_back(hex(bench.signature(static_cast<std::size_t>(i)).data(), p.n) + " " +
                                   hex(hash.data(), p.m));
        }
        if (with_rows) {
            const mq::KeyArrays& a = bench.arrays();
            // Rows start at zero, so in the matrix forms each monomial the loops below do not
            // reach, the linear ones included, stays 0.
            result.rows.assign(static_cast<std::size_t>(p.m), std::vector<int>(static_cast<std::size_t>(p.D), 0));
            for (int k = 0; k < p.m; ++k) {
                std::vector<int>& row = result.rows[static_cast<std::size_t>(k)];
                if (bench.form().layout == mq::Layout::rows) {
                    row.assign(a.MPK[k], a.MPK[k] + p.D);
                    continue;
                }
                // Matrix forms: x_i*x_j from the upper triangle; no linear terms.
                for (int i = 0; i < p.n; ++i)
                    for (int j = i; j < p.n; ++j)
                        row[static_cast<std::size_t>(monomial_index(i, j, p.n))] = a.MP[k][i][j];
            }
        }
        return result;
    });
}

}  // namespace mqkit::mqbench
