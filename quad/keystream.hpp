#pragma once
// The cipher's schedule, once, for every evaluator and every program:
//   state = key; 80 times state = S_IV[i](state); 80 times state = P(state);
//   then block t = Q(x_t), x_(t+1) = P(x_t).
// It runs on state words (quad/context.hpp) and evaluates through the
// context's seam only, so that M4RI's product and the GF(2) engine run the
// same steps and a step costs what the evaluator costs.

#include <cstdint>
#include <vector>

#include "quad/context.hpp"

namespace mqkit::quad {

class Keystream {
public:
    // Keeps a reference to `context`, whose n, systems, key, IV and evaluator
    // serve every step; the context must outlive the keystream.
    explicit Keystream(const Context& context);

    // The state derived from the context's key and IV: 160 evaluations.
    void start();
    // Goes on from `state` (state words) as if start() had derived it.
    void resume(const std::uint64_t* state);
    // The next block into `block` (state words): one evaluation for the
    // first block after start() or resume(), two for every later one.
    void next_block(std::uint64_t* block);
    // The state of the last block given out (the derived state before the
    // first block).
    const std::uint64_t* state() const { return current_.data(); }
    int words() const { return static_cast<int>(current_.size()); }

private:
    const Context& context_;
    std::vector<std::uint64_t> current_, next_;
    bool fresh_ = true;  // the next block is Q(current_) without an update
};

}  // namespace mqkit::quad
