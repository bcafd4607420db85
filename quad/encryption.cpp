/*
 * Draws the cipher's material and carries a message through encryption to the result file. With n
 * and L set, the order is initilize_quadraticSystem_key_IV, initialize_message,
 * keystream_generation, encryption, print_data. The systems, key and IV live in process_context,
 * where the decryption side reads them too, while the message, state, keystream and ciphertext are
 * separate vectors held here.
 */
#include "quad/encryption.hpp"

#include <cstdlib>

#include <iostream>
#include <string>

#include "quad/bitblock.hpp"
#include "quad/engine_choice.hpp"

using mqkit::quad::process_context;
using mqkit::quad::replace_vector;

int& L = process_context.L;
// References to the pointers themselves, so a matrix replaced in the context is seen under these
// names at once.
mzd_t*& mat_P = process_context.P;
mzd_t*& mat_Q = process_context.Q;
mzd_t*& mat_S0 = process_context.S0;
mzd_t*& mat_S1 = process_context.S1;
mzd_t*& vec_key = process_context.key;
bool (&IV)[80] = process_context.iv;

mzd_t* vec_message = nullptr;
mzd_t* vec_IS = nullptr;
mzd_t* vec_keystream = nullptr;
mzd_t* vec_ciphertext = nullptr;

std::ofstream myfile_en;

namespace mqkit::quad {

namespace {

void release_encryption_vectors() {
    for (mzd_t** variable : {&vec_message, &vec_IS, &vec_keystream, &vec_ciphertext}) {
        replace_vector(*variable, nullptr);
    }
}

// The vectors live until the program ends (process_context frees the rest).
struct FreedAtExit {
    ~FreedAtExit() { release_encryption_vectors(); }
} freed_at_exit;

}  // namespace

void draw_systems_key_iv(Context& context) {
    context.prepared.reset();  // tables of the systems replaced here
    // One row per monomial: n = 4 gives 4 * 5 / 2 + 1 = 11 rows of 4 columns.
    const int rows = static_cast<int>(monomial_count(context.n));
    const int cols = context.n;
    for (mzd_t** system : {&context.P, &context.Q, &context.S0, &context.S1}) {
        replace_vector(*system, mzd_init(rows, cols));
    }
    replace_vector(context.key, mzd_init(1, cols));
    for (mzd_t* matrix : {context.P, context.Q, context.S0, context.S1}) mzd_randomize(matrix);
    draw_key_iv(context);
}

// Leaves the systems alone, so tables prepared from them stay valid. The key is filled in place
// and must already be allocated, as draw_systems_key_iv does.
void draw_key_iv(Context& context) {
    mzd_randomize(context.key);
    // The bits come from std::rand(), so they depend on the seed the program has set.
    for (bool& bit : context.iv) bit = (std::rand() & 1) != 0;
}

mzd_t* draw_message(const Context& context) {
    mzd_t* message = mzd_init(1, context.n * context.L);
    mzd_randomize(message);
    return message;
}

mzd_t* encrypt(const Context& context, const mzd_t* keystream, const mzd_t* message) {
    // mzd_add ends the process on a shape mismatch; refuse it here instead.
    const rci_t bits = context.n * context.L;
    // With n = 160 and L = 2, both vectors must be 1 x 320.
    for (const mzd_t* text : {keystream, message}) {
        if (text == nullptr || text->nrows != 1 || text->ncols != bits) return nullptr;
    }
    // Addition over GF(2) is XOR. The null destination makes mzd_add allocate the sum, which then
    // belongs to the caller.
    return mzd_add(nullptr, keystream, message);
}

void write_encryption_file(std::ostream& out, const Context& context, const mzd_t* message, const mzd_t* keystream,
                           const mzd_t* ciphertext) {
    out << "\t\t\t********Implementation of Encryption of Quad Stream Cipher using GF2 ********\n\n";
    out << "Key\n(";
    print_bit_block(out, context.key);
    out << ")" << "\n\n";
    out << "Message\n(";
    print_bit_block(out, message);
    out << ")" << "\n\n";
    out << "Keystream vector\n(";
    print_bit_block(out, keystream);
    out << ")" << "\n\n";
    out << "Ciphertext is\n(";
    print_bit_block(out, ciphertext);
    out << ")" << "\n\n";
}

// Also frees the systems and the key, so the material has to be drawn again before another run.
void release_encryption_data() {
    release_encryption_vectors();
    process_context.release();
}

}  // namespace mqkit::quad

void initilize_quadraticSystem_key_IV() {
    mqkit::quad::draw_systems_key_iv(process_context);
    // The engine's tables are built here, once per key, outside the measured
    // steps; MQKIT_QUAD_ENGINE unset keeps M4RI's product.
    const std::string engine = mqkit::quad::engine_from_environment();
    // Has to follow the draw, which drops earlier tables and fills the systems that new ones are
    // built from.
    const std::string problem = mqkit::quad::use_engine(process_context, engine, mqkit::MemoryBudget::of_this_machine());
    if (!problem.empty()) std::cerr << "quadcipher: MQKIT_QUAD_ENGINE: " << problem << "; M4RI's product is used\n";
}

void initialize_message() { replace_vector(vec_message, mqkit::quad::draw_message(process_context)); }

void preprocessing() { mqkit::quad::derive_initial_state(process_context, vec_IS); }

void keystream_generation() {
    // generate_blocks moves vec_IS on when L is above 1, so without a fresh derivation a second
    // call would begin at the last block's state.
    preprocessing();
    mqkit::quad::generate_blocks(process_context, vec_IS, vec_keystream);
}

// If L changed after the keystream or message was made, encrypt returns null and vec_ciphertext
// becomes null.
void encryption() { replace_vector(vec_ciphertext, mqkit::quad::encrypt(process_context, vec_keystream, vec_message)); }

void print_data() {
    // Opening truncates the file, so each call replaces the previous result.
    mqkit::quad::attach_result_file(myfile_en, mqkit::quad::encryption_file_path());
    mqkit::quad::write_encryption_file(myfile_en, process_context, vec_message, vec_keystream, vec_ciphertext);
    // The stream stays open, so the flush is what hands the text over now and lets a write error
    // show in the state of myfile_en.
    myfile_en.flush();
}
