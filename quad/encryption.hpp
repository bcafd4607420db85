#pragma once
// The encryption module: the cipher's material and its set-up, the encryption
// side of the cipher and the encryption result file.

#include <m4ri/m4ri.h>

#include <fstream>

#include "quad/parameters.hpp"

// Number of n-bit keystream blocks of a run. Zero until the driver sets it.
extern int L;

// The four systems, D x n each: state update P, output Q, IV loading S0 / S1.
extern mzd_t* mat_P;
extern mzd_t* mat_Q;
extern mzd_t* mat_S0;
extern mzd_t* mat_S1;

extern mzd_t* vec_key;      // 1 x n, the starting state; never changed by the cipher
extern bool IV[80];         // the initialisation vector, one truth value per bit
extern mzd_t* vec_message;  // 1 x (n*L), the plaintext

extern mzd_t* vec_IS;          // 1 x n, internal state of the encryption side
extern mzd_t* vec_keystream;   // 1 x (n*L) when complete
extern mzd_t* vec_ciphertext;  // 1 x (n*L)

// Output stream of the encryption result file; attached by print_data.
extern std::ofstream myfile_en;

// Creates and fills mat_P, mat_Q, mat_S0, mat_S1 (D x n), vec_key
// (1 x n) and IV. Requires n >= 1 and D set. Matrices held from an earlier
// set-up in the same process are freed.
void initilize_quadraticSystem_key_IV();
// Creates and fills vec_message (1 x n*L). Requires n, L >= 1.
void initialize_message();

// The encryption side. Require the set-up.
void preprocessing();         // vec_IS = initial state from vec_key and IV
void keystream_generation();  // preprocessing, then L blocks into vec_keystream
void encryption();            // vec_ciphertext = vec_keystream + vec_message

// Writes key, message, keystream and ciphertext to the encryption
// result file and flushes it; the stream stays attached. The caller checks
// myfile_en afterwards: a failed open or write leaves it in a failed state.
void print_data();

namespace mqkit::quad {

// Gives `variable` the vector `replacement` and frees the one it held.
void replace_vector(mzd_t*& variable, mzd_t* replacement);

// The steps that both sides of the cipher share, on the state and keystream
// variables passed in (each side passes its own): the initial-state
// derivation (the state becomes a copy of vec_key, then 80 IV-loading steps
// and 80 mixing steps), and the keystream of L blocks from the derived state
// Q(x) || Q(P(x)) || ... with the state left at the last block's.
void derive_initial_state(mzd_t*& state);
void generate_blocks(mzd_t*& state, mzd_t*& keystream);

// Frees every matrix of this module and sets the variables to null (for the
// end of the program and for tests that run several set-ups).
void release_encryption_data();

}  // namespace mqkit::quad
