#pragma once
// The decryption module: the decryption side of the cipher and the decryption
// result file. It shares with the encryption side only the read-only material
// of the context and the ciphertext.

#include <m4ri/m4ri.h>

#include <fstream>
#include <ostream>

#include "quad/context.hpp"

extern mzd_t* vec_IS_decryption;         // 1 x n, internal state of the decryption side
extern mzd_t* vec_keystream_decryption;  // 1 x (n*L) when complete
extern mzd_t* vec_message_decrypted;     // 1 x (n*L)

// Output stream of the decryption result file; attached by
// print_decrypted_message.
extern std::ofstream myfile_de;

// Wrappers over the functions of mqkit::quad on process_context.
void preprocessing_decryption();          // vec_IS_decryption = initial state
void keystream_generation_decryption();   // as keystream_generation, on this side's variables
void decryption();                        // vec_message_decrypted = vec_keystream_decryption + vec_ciphertext

// Writes the decrypted message to the decryption result file and flushes it;
// the stream stays attached. The caller checks myfile_de afterwards.
void print_decrypted_message();

namespace mqkit::quad {

// keystream + ciphertext as a new vector; null when either is missing or
// not 1 x n*L.
mzd_t* decrypt(const Context& context, const mzd_t* keystream, const mzd_t* ciphertext);

// The decryption result file's text: the decrypted message as a bit block.
void write_decryption_file(std::ostream& out, const mzd_t* decrypted);

// Frees the decryption side's vectors.
void release_decryption_data();

}  // namespace mqkit::quad
