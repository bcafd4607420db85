/*
 * Walks one state buffer through the cipher's schedule by way of the context's evaluator; start()
 * or resume() must come before next_block(), since the constructor leaves the state zero.
 */
#include "quad/keystream.hpp"

#include <algorithm>

namespace mqkit::quad {

Keystream::Keystream(const Context& context)
    : context_(context), current_(static_cast<std::size_t>(state_words(context.n))), next_(current_.size()) {}

void Keystream::start() {
    const mzd_t* key = context_.key;
    std::copy_n(mzd_row(key, 0), current_.size(), current_.begin());
    // Clears the bits beyond the key's last column; a 70-bit key keeps 6 bits here.
    if (!current_.empty()) current_.back() &= key->high_bitmask;
    std::uint64_t* state = current_.data();
    for (int i = 0; i < 80; ++i) context_.evaluate(context_.iv[i] ? System::S1 : System::S0, state, state);
    for (int i = 0; i < 80; ++i) context_.evaluate(System::P, state, state);
    fresh_ = true;
}

void Keystream::resume(const std::uint64_t* state) {
    std::copy_n(state, current_.size(), current_.begin());
    fresh_ = true;
}

void Keystream::next_block(std::uint64_t* block) {
    // The update waits for the next request, so state() still shows the last block's state.
    if (!fresh_) {
        context_.evaluate(System::P, current_.data(), next_.data());
        current_.swap(next_);
    }
    context_.evaluate(System::Q, current_.data(), block);
    fresh_ = false;
}

}  // namespace mqkit::quad
