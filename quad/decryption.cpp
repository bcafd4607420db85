/*
 * Recomputes the keystream from the shared key, IV and systems into vectors of its own, then adds
 * it to the ciphertext. The steps run in the order keystream_generation_decryption, decryption,
 * print_decrypted_message, once the material is drawn and vec_ciphertext exists.
 */
#include "quad/decryption.hpp"

#include "quad/bitblock.hpp"
#include "quad/encryption.hpp"
#include "quad/parameters.hpp"

using mqkit::quad::process_context;
using mqkit::quad::replace_vector;

mzd_t* vec_IS_decryption = nullptr;
mzd_t* vec_keystream_decryption = nullptr;
mzd_t* vec_message_decrypted = nullptr;

std::ofstream myfile_de;

namespace mqkit::quad {

namespace {

// The vectors live until the program ends.
struct FreedAtExit {
    // release_decryption_data leaves null pointers, so an earlier explicit call and this one do
    // not free a vector twice.
    ~FreedAtExit() { release_decryption_data(); }
} freed_at_exit;

}  // namespace

mzd_t* decrypt(const Context& context, const mzd_t* keystream, const mzd_t* ciphertext) {
    // The same addition as encryption: the keystream cancels out.
    return encrypt(context, keystream, ciphertext);
}

void write_decryption_file(std::ostream& out, const mzd_t* decrypted) {
    out << "\t\t\t********Implementation of Decryption of Quad Stream Cipher using GF2 ********\n\n";
    out << "Message after decryption\n(";
    print_bit_block(out, decrypted);
    out << ")" << "\n\n";
}

void release_decryption_data() {
    for (mzd_t** variable : {&vec_IS_decryption, &vec_keystream_decryption, &vec_message_decrypted}) {
        replace_vector(*variable, nullptr);
    }
}

}  // namespace mqkit::quad

void preprocessing_decryption() { mqkit::quad::derive_initial_state(process_context, vec_IS_decryption); }

void keystream_generation_decryption() {
    // Starts again from the key and IV, so a repeated call gives the same keystream from its first
    // block.
    preprocessing_decryption();
    mqkit::quad::generate_blocks(process_context, vec_IS_decryption, vec_keystream_decryption);
}

void decryption() {
    // When the shapes do not fit, decrypt returns null and the previous message is still freed;
    // printing needs a non-null vector.
    replace_vector(vec_message_decrypted,
                   mqkit::quad::decrypt(process_context, vec_keystream_decryption, vec_ciphertext));
}

void print_decrypted_message() {
    mqkit::quad::attach_result_file(myfile_de, mqkit::quad::decryption_file_path());
    mqkit::quad::write_decryption_file(myfile_de, vec_message_decrypted);
    myfile_de.flush();
}
