#pragma once
// Plain, bit-by-bit reference versions of the cipher's steps for the tests of
// quad/, written term by term from the cipher's definition and sharing no code with the
// modules under test.

#include <m4ri/m4ri.h>

#include <string>
#include <vector>

#include "quad/context.hpp"

namespace quadtest {

using Bits = std::vector<int>;

inline Bits bits_of(const mzd_t* vector) {
    Bits bits(static_cast<std::size_t>(vector->ncols));
    for (rci_t i = 0; i < vector->ncols; ++i) bits[static_cast<std::size_t>(i)] = mzd_read_bit(vector, 0, i);
    return bits;
}

inline mzd_t* vector_of(const Bits& bits) {
    mzd_t* vector = mzd_init(1, static_cast<rci_t>(bits.size()));
    for (std::size_t i = 0; i < bits.size(); ++i) mzd_write_bit(vector, 0, static_cast<rci_t>(i), bits[i]);
    return vector;
}

// Index of the monomial x_j x_k (j <= k) among nv variables.
inline long long monomial_index(long long nv, long long j, long long k) { return j * nv - j * (j - 1) / 2 + (k - j); }

// The monomial vector built bit by bit.
inline Bits plain_monomials(const Bits& state) {
    const long long nv = static_cast<long long>(state.size());
    Bits monomials;
    for (long long j = 0; j < nv; ++j)
        for (long long k = j; k < nv; ++k) monomials.push_back(state[j] & state[k]);
    monomials.push_back(1);
    return monomials;
}

// f_c(state) for every column c of `system`, term by term.
inline Bits plain_evaluation(const mzd_t* system, const Bits& state) {
    const long long nv = static_cast<long long>(state.size());
    const rci_t constant_row = system->nrows - 1;
    Bits result(static_cast<std::size_t>(system->ncols));
    for (rci_t c = 0; c < system->ncols; ++c) {
        int value = mzd_read_bit(system, constant_row, c);
        for (long long j = 0; j < nv; ++j)
            for (long long k = j; k < nv; ++k)
                if (state[j] && state[k]) value ^= mzd_read_bit(system, static_cast<rci_t>(monomial_index(nv, j, k)), c);
        result[static_cast<std::size_t>(c)] = value;
    }
    return result;
}

// The initial state from the context's key, IV and systems, by the plain
// evaluation.
inline Bits plain_initial_state(const mqkit::quad::Context& context) {
    Bits state = bits_of(context.key);
    for (int i = 0; i < 80; ++i) state = plain_evaluation(context.iv[i] ? context.S1 : context.S0, state);
    for (int i = 0; i < 80; ++i) state = plain_evaluation(context.P, state);
    return state;
}

// The keystream Q(x0) || Q(P(x0)) || ... of `blocks` blocks; `last_state`
// receives the state of the last block.
inline Bits plain_keystream(const mqkit::quad::Context& context, int blocks, Bits* last_state = nullptr) {
    Bits state = plain_initial_state(context);
    Bits keystream;
    for (int t = 0; t < blocks; ++t) {
        if (t > 0) state = plain_evaluation(context.P, state);
        const Bits block = plain_evaluation(context.Q, state);
        keystream.insert(keystream.end(), block.begin(), block.end());
    }
    if (last_state != nullptr) *last_state = state;
    return keystream;
}

// The bit block, formed as lines of 120 bits joined by " \n ", each line
// being groups of four joined by single blanks.
inline std::string plain_bit_block(const Bits& bits) {
    std::string text;
    for (std::size_t line = 0; line * 120 < bits.size(); ++line) {
        if (line > 0) text += " \n ";
        for (std::size_t group = line * 120; group < bits.size() && group < line * 120 + 120; group += 4) {
            if (group > line * 120) text += ' ';
            for (std::size_t i = group; i < bits.size() && i < group + 4; ++i) text += static_cast<char>('0' + bits[i]);
        }
    }
    return text;
}

inline Bits xor_bits(const Bits& a, const Bits& b) {
    Bits c(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) c[i] = a[i] ^ b[i];
    return c;
}

}  // namespace quadtest
