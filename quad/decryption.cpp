#include "quad/decryption.hpp"

#include "quad/bitblock.hpp"
#include "quad/encryption.hpp"
#include "quad/parameters.hpp"

mzd_t* vec_IS_decryption = nullptr;
mzd_t* vec_keystream_decryption = nullptr;
mzd_t* vec_message_decrypted = nullptr;

std::ofstream myfile_de;

void preprocessing_decryption() { mqkit::quad::derive_initial_state(vec_IS_decryption); }

void keystream_generation_decryption() {
    preprocessing_decryption();
    mqkit::quad::generate_blocks(vec_IS_decryption, vec_keystream_decryption);
}

void decryption() {
    mqkit::quad::replace_vector(vec_message_decrypted, mzd_add(nullptr, vec_keystream_decryption, vec_ciphertext));
}

void print_decrypted_message() {
    mqkit::quad::attach_result_file(myfile_de, mqkit::quad::decryption_file_path());
    myfile_de << "\t\t\t********Implementation of Decryption of Quad Stream Cipher using GF2 ********\n\n";
    myfile_de << "Message after decryption\n(";
    mqkit::quad::print_bit_block(myfile_de, vec_message_decrypted);
    myfile_de << ")" << "\n\n";
    myfile_de.flush();
}

namespace mqkit::quad {

void release_decryption_data() {
    for (mzd_t** variable : {&vec_IS_decryption, &vec_keystream_decryption, &vec_message_decrypted}) {
        replace_vector(*variable, nullptr);
    }
}

}  // namespace mqkit::quad
