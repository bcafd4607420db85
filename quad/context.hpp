#pragma once
// The cipher's material as one value, and the steps of the cipher that both
// sides share, taking that value as an argument.
//
// The process-wide names of the program (`n`, `L`, `mat_P`, `vec_key`, `IV`,
// ...) are references into one Context, `process_context`, and its functions
// (`preprocessing`, `keystream_generation`, ...) are thin wrappers over the
// functions that take a context. Tests and benchmarks build contexts of their
// own. The set-up, encryption and the encryption file are in encryption.hpp,
// decryption and its file in decryption.hpp.

#include <m4ri/m4ri.h>

#include <cstdint>
#include <memory>

namespace mqkit::quad {

// The four systems of a context: state update, output, IV loading for a 0 bit
// and for a 1 bit.
enum class System { P, Q, S0, S1 };

struct Context;

// Forms of the four systems that an evaluator prepared from them (the GF(2)
// engine's tables, quad/engine_choice.hpp); dropped with the systems.
struct Prepared {
    virtual ~Prepared() = default;
};

// State words: the n bits of a state (or of a block) in ceil(n/64) 64-bit
// words, bit i at bit i % 64 of word i / 64, the bits from n on zero.
int state_words(int n);

// How a context evaluates one of its systems at a state: the n output bits
// into `out`, both in state words (`out` may be `state`). The system is named
// rather than passed so that an evaluator may keep prepared forms of the four
// systems.
using Evaluator = void (*)(const Context& context, System which, const std::uint64_t* state, std::uint64_t* out);

// The evaluator of polyeval: polynomial_evaluation, the monomial vector times
// the system with M4RI.
void evaluate_with_m4ri(const Context& context, System which, const std::uint64_t* state, std::uint64_t* out);

// Owns its matrices (null until drawn). Move-only.
struct Context {
    int n = 0;  // state bits, variables, polynomials per system, bits per block
    int L = 0;  // keystream blocks of a run
    mzd_t* P = nullptr;   // D x n each, D = n(n+1)/2 + 1: row r is monomial r,
    mzd_t* Q = nullptr;   // column c polynomial c, the constants in the last row
    mzd_t* S0 = nullptr;
    mzd_t* S1 = nullptr;
    mzd_t* key = nullptr;  // 1 x n, the starting state; the cipher never changes it
    bool iv[80] = {};
    Evaluator evaluator = &evaluate_with_m4ri;
    std::unique_ptr<Prepared> prepared;

    constexpr Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Context(Context&& other) noexcept;
    Context& operator=(Context&& other) noexcept;
    ~Context();

    const mzd_t* system(System which) const;

    // Every evaluation of the cipher goes through here.
    void evaluate(System which, const std::uint64_t* state, std::uint64_t* out) const {
        evaluator(*this, which, state, out);
    }

    // Frees the matrices and sets them to null and drops the prepared forms;
    // n, L, iv and the evaluator stay.
    void release();
};

// The context behind the process-wide names.
extern Context process_context;

// Gives `variable` the vector `replacement` and frees the one it held.
void replace_vector(mzd_t*& variable, mzd_t* replacement);

// The cipher's schedule (quad/keystream.hpp) with M4RI vectors at its ends,
// for `preprocessing` and `keystream_generation`: the state becomes the key after 80 IV-loading steps
// (S0 or S1 by the IV bit) and 80 mixing steps (P). Requires the drawn
// material; the state's old vector is freed.
void derive_initial_state(const Context& context, mzd_t*& state);

// The keystream of L blocks from the derived state, Q(x) || Q(P(x)) || ...,
// as a new 1 x nL vector (the old one freed), with the state left at the last
// block's (not advanced after it).
void generate_blocks(const Context& context, mzd_t*& state, mzd_t*& keystream);

}  // namespace mqkit::quad
