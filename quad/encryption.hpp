#pragma once
// The encryption module: the set-up of the cipher's material, the encryption
// side of the cipher and the encryption result file.

#include <m4ri/m4ri.h>

#include <fstream>
#include <ostream>

#include "quad/context.hpp"
#include "quad/parameters.hpp"

// The process-wide names: references into mqkit::quad::process_context.
extern int& L;         // keystream blocks of a run; zero until the driver sets it
extern mzd_t*& mat_P;  // the four D x n systems: state update P, output Q,
extern mzd_t*& mat_Q;  // IV loading S0 / S1
extern mzd_t*& mat_S0;
extern mzd_t*& mat_S1;
extern mzd_t*& vec_key;  // 1 x n, the starting state; never changed by the cipher
extern bool (&IV)[80];   // the initialisation vector, one truth value per bit

// The encryption side's vectors.
extern mzd_t* vec_message;     // 1 x (n*L), the plaintext
extern mzd_t* vec_IS;          // 1 x n, internal state of the encryption side
extern mzd_t* vec_keystream;   // 1 x (n*L) when complete
extern mzd_t* vec_ciphertext;  // 1 x (n*L)

// Output stream of the encryption result file; attached by print_data.
extern std::ofstream myfile_en;

// Wrappers over the functions of mqkit::quad on process_context.
void initilize_quadraticSystem_key_IV();  // draw_systems_key_iv; requires n >= 1
void initialize_message();                // vec_message = draw_message; requires n, L >= 1
void preprocessing();                     // vec_IS = initial state
void keystream_generation();              // preprocessing, then L blocks into vec_keystream
void encryption();                        // vec_ciphertext = vec_keystream + vec_message

// Writes key, message, keystream and ciphertext to the encryption result file
// and flushes it; the stream stays attached. The caller checks myfile_en
// afterwards: a failed open or write leaves it in a failed state.
void print_data();

namespace mqkit::quad {

// Draws the four D x n systems, the 1 x n key and the 80 IV bits, in this
// order (the systems P, Q, S0, S1 and the key with M4RI's generator, the IV
// bits with rand()); matrices held before are freed. Requires context.n >= 1.
void draw_systems_key_iv(Context& context);

// Draws a new key and new IV bits for the systems held (as the end of
// draw_systems_key_iv does). Requires the key drawn once before.
void draw_key_iv(Context& context);

// A random message of n*L bits as a new vector. Requires n, L >= 1.
mzd_t* draw_message(const Context& context);

// keystream + message as a new vector; null when either is missing or not
// 1 x n*L.
mzd_t* encrypt(const Context& context, const mzd_t* keystream, const mzd_t* message);

// The encryption result file's text: the context's key, then the message,
// the keystream and the ciphertext as bit blocks.
void write_encryption_file(std::ostream& out, const Context& context, const mzd_t* message, const mzd_t* keystream,
                           const mzd_t* ciphertext);

// Frees the encryption side's vectors and the matrices of process_context
// (for tests that run several set-ups; the program frees them at exit).
void release_encryption_data();

}  // namespace mqkit::quad
