#include "quad/context.hpp"

#include <utility>

namespace mqkit::quad {

// Constant-initialised, so the process-wide references into it are bound
// before any other initialisation runs.
constinit Context process_context;

Context::Context(Context&& other) noexcept
    : n(other.n), L(other.L), P(std::exchange(other.P, nullptr)), Q(std::exchange(other.Q, nullptr)),
      S0(std::exchange(other.S0, nullptr)), S1(std::exchange(other.S1, nullptr)),
      key(std::exchange(other.key, nullptr)), evaluator(other.evaluator), prepared(std::move(other.prepared)) {
    for (int i = 0; i < 80; ++i) iv[i] = other.iv[i];
}

Context& Context::operator=(Context&& other) noexcept {
    if (this != &other) {
        release();
        n = other.n;
        L = other.L;
        P = std::exchange(other.P, nullptr);
        Q = std::exchange(other.Q, nullptr);
        S0 = std::exchange(other.S0, nullptr);
        S1 = std::exchange(other.S1, nullptr);
        key = std::exchange(other.key, nullptr);
        for (int i = 0; i < 80; ++i) iv[i] = other.iv[i];
        evaluator = other.evaluator;
        prepared = std::move(other.prepared);
    }
    return *this;
}

Context::~Context() { release(); }

const mzd_t* Context::system(System which) const {
    switch (which) {
        case System::P: return P;
        case System::Q: return Q;
        case System::S0: return S0;
        case System::S1: return S1;
    }
    return nullptr;
}

void Context::release() {
    prepared.reset();
    for (mzd_t** matrix : {&P, &Q, &S0, &S1, &key}) replace_vector(*matrix, nullptr);
}

void replace_vector(mzd_t*& variable, mzd_t* replacement) {
    mzd_t* previous = variable;
    variable = replacement;
    if (previous != nullptr && previous != replacement) mzd_free(previous);
}

void derive_initial_state(const Context& context, mzd_t*& state) {
    replace_vector(state, mzd_copy(nullptr, context.key));
    for (int i = 0; i < 80; ++i) {
        replace_vector(state, context.evaluate(context.iv[i] ? System::S1 : System::S0, state));
    }
    for (int i = 0; i < 80; ++i) {
        replace_vector(state, context.evaluate(System::P, state));
    }
}

void generate_blocks(const Context& context, mzd_t*& state, mzd_t*& keystream) {
    replace_vector(keystream, context.evaluate(System::Q, state));
    for (int t = 1; t < context.L; ++t) {
        replace_vector(state, context.evaluate(System::P, state));
        mzd_t* block = context.evaluate(System::Q, state);
        replace_vector(keystream, mzd_concat(nullptr, keystream, block));
        mzd_free(block);
    }
}

}  // namespace mqkit::quad
