#include "quad/encryption.hpp"

#include <cstdlib>

#include "quad/bitblock.hpp"
#include "quad/polyeval.hpp"

int L = 0;

mzd_t* mat_P = nullptr;
mzd_t* mat_Q = nullptr;
mzd_t* mat_S0 = nullptr;
mzd_t* mat_S1 = nullptr;

mzd_t* vec_key = nullptr;
bool IV[80] = {};
mzd_t* vec_message = nullptr;

mzd_t* vec_IS = nullptr;
mzd_t* vec_keystream = nullptr;
mzd_t* vec_ciphertext = nullptr;

std::ofstream myfile_en;

namespace mqkit::quad {

void replace_vector(mzd_t*& variable, mzd_t* replacement) {
    mzd_t* previous = variable;
    variable = replacement;
    if (previous != nullptr && previous != replacement) mzd_free(previous);
}

void derive_initial_state(mzd_t*& state) {
    replace_vector(state, mzd_copy(nullptr, vec_key));
    for (int i = 0; i < 80; ++i) {
        replace_vector(state, polynomial_evaluation(IV[i] ? mat_S1 : mat_S0, state));
    }
    for (int i = 0; i < 80; ++i) {
        replace_vector(state, polynomial_evaluation(mat_P, state));
    }
}

void generate_blocks(mzd_t*& state, mzd_t*& keystream) {
    replace_vector(keystream, polynomial_evaluation(mat_Q, state));
    for (int t = 1; t < L; ++t) {
        replace_vector(state, polynomial_evaluation(mat_P, state));
        mzd_t* block = polynomial_evaluation(mat_Q, state);
        replace_vector(keystream, mzd_concat(nullptr, keystream, block));
        mzd_free(block);
    }
}

void release_encryption_data() {
    for (mzd_t** variable : {&mat_P, &mat_Q, &mat_S0, &mat_S1, &vec_key, &vec_message, &vec_IS, &vec_keystream,
                             &vec_ciphertext}) {
        replace_vector(*variable, nullptr);
    }
}

}  // namespace mqkit::quad

using mqkit::quad::replace_vector;

void initilize_quadraticSystem_key_IV() {
    // Derived from the parameters on every call (not kept from the first).
    const int rows = D;
    const int cols = n;
    replace_vector(mat_P, mzd_init(rows, cols));
    replace_vector(mat_Q, mzd_init(rows, cols));
    replace_vector(mat_S0, mzd_init(rows, cols));
    replace_vector(mat_S1, mzd_init(rows, cols));
    replace_vector(vec_key, mzd_init(1, cols));
    mzd_randomize(mat_P);
    mzd_randomize(mat_Q);
    mzd_randomize(mat_S0);
    mzd_randomize(mat_S1);
    mzd_randomize(vec_key);
    for (int i = 0; i < 80; ++i) IV[i] = (std::rand() & 1) != 0;
}

void initialize_message() {
    const int message_size = n * L;
    replace_vector(vec_message, mzd_init(1, message_size));
    mzd_randomize(vec_message);
}

void preprocessing() { mqkit::quad::derive_initial_state(vec_IS); }

void keystream_generation() {
    preprocessing();
    mqkit::quad::generate_blocks(vec_IS, vec_keystream);
}

void encryption() { replace_vector(vec_ciphertext, mzd_add(nullptr, vec_keystream, vec_message)); }

void print_data() {
    using mqkit::quad::print_bit_block;
    mqkit::quad::attach_result_file(myfile_en, mqkit::quad::encryption_file_path());
    myfile_en << "\t\t\t********Implementation of Encryption of Quad Stream Cipher using GF2 ********\n\n";
    myfile_en << "Key\n(";
    print_bit_block(myfile_en, vec_key);
    myfile_en << ")" << "\n\n";
    myfile_en << "Message\n(";
    print_bit_block(myfile_en, vec_message);
    myfile_en << ")" << "\n\n";
    myfile_en << "Keystream vector\n(";
    print_bit_block(myfile_en, vec_keystream);
    myfile_en << ")" << "\n\n";
    myfile_en << "Ciphertext is\n(";
    print_bit_block(myfile_en, vec_ciphertext);
    myfile_en << ")" << "\n\n";
    myfile_en.flush();
}
