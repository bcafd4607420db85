/*
 * Loads the private key file picked from a menu into global arrays. The file is first parsed into
 * a PrivateKey of flat vectors, then the arrays are allocated to its counts and filled from it.
 * `status` describes the latest attempt, whereas the arrays may belong to an earlier one, so
 * callers check private_key_status() before using them.
 */
#include "sigtools/loadprivatekey.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "common/root_path.hpp"
#include "keyfiles/formats.hpp"
#include "keyfiles/text.hpp"
#include "sigtools/arrays.hpp"
#include "sigtools/paths.hpp"

int** matrix_MF = nullptr;
int** coeffc = nullptr;
int** coeffd = nullptr;
int* coeffe = nullptr;
int** coefft = nullptr;
int* coeffv = nullptr;
int a = 0;

namespace mqkit::sigtools {
namespace {

keyfiles::LoadStatus status;
// Row counts of the arrays now held, to release them.
int held_o = 0;
int held_n = 0;

// Relies on held_o and held_n because oilvariables already has the new count when a second load
// gets here: after a key with o = 5, loading one with o = 3 must still release 5 rows.
void release_private_key() {
    delete_matrix(matrix_MF, held_o);
    delete_matrix(coeffc, held_o);
    delete_matrix(coeffd, held_o);
    delete[] coeffe;
    delete_matrix(coefft, held_n);
    delete[] coeffv;
    // Back to the state at program start, so that a later release does not free the same arrays
    // twice.
    matrix_MF = coeffc = coeffd = coefft = nullptr;
    coeffe = coeffv = nullptr;
    held_o = held_n = 0;
}

// initialize's work; false (and nothing held) when the counts cannot size arrays.
bool allocate_private_key(int o, int v) {
    release_private_key();
    if (!keyfiles::private_key_counts_usable(o, v)) {
        // oilvariables and vinegarvariables are not reset here, so nonzero counts there do not
        // mean that arrays exist.
        n = 0;
        D = 0;
        return false;
    }
    n = o + v;
    D = static_cast<int>(keyfiles::private_row_length(o, v));
    matrix_MF = new_matrix(o, D);
    coeffc = new_matrix(o, v);
    coeffd = new_matrix(o, o);
    coeffe = new int[o]();
    coefft = new_matrix(n, n);
    coeffv = new int[n]();
    held_o = o;
    held_n = n;
    return true;
}

// `from` holds the rows one after another: with length 4, row 2 starts at element 8. The cast
// makes the offset a size_t product, not an int one.
void copy_rows(const std::vector<int>& from, int** to, int rows, int length) {
    for (int i = 0; i < rows; ++i) std::copy_n(from.data() + static_cast<std::size_t>(i) * length, length, to[i]);
}

// Indexed by the menu choice minus 1, so the order must match the prompt.
const char* const kMenuFiles[] = {paths::kPrivateKeyCyclic, paths::kPrivateKeyLrs, paths::kPrivateKeyUov};

// Reads the menu until a valid choice; false at the end of input.
bool read_menu_choice(std::istream& in, keyfiles::NoticeWriter& notices) {
    for (;;) {
        notices.text("Press 1 for generating signature by using private key for cyclic UOV,2 for LRS UOV "
                     "and 3 for UOV: ");
        std::string word;
        // Reads by word, not by line: after "4 2" the 4 is refused and the 2 is taken at the next
        // prompt.
        if (!(in >> word)) {
            notices.text("\nNo menu choice: standard input ended\n");
            return false;
        }
        // A word that does not start with a number is no choice.
        const bool numeric = (word[0] >= '0' && word[0] <= '9') ||
                             (word.size() > 1 && (word[0] == '-' || word[0] == '+') && word[1] >= '0' &&
                              word[1] <= '9');
        if (numeric) {
            // Set before the range test, so a refused number stays in `a` if the input then ends.
            a = keyfiles::line_value(word);
            if (a >= 1 && a <= 3) return true;
        }
        notices.text("\nPress valid value\n");
    }
}

}  // namespace

void load_privatekey_from(std::istream& in, keyfiles::NoticeWriter& notices) {
    status = keyfiles::LoadStatus{};
    if (!read_menu_choice(in, notices)) {
        status.menu_ended = true;
        return;
    }
    const keyfiles::Loaded<keyfiles::PrivateKey> loaded = keyfiles::read_private_key(root_path(kMenuFiles[a - 1]));
    notices.write(loaded.notices);
    status = loaded.notices.status;
    // The arrays and counts of an earlier load stay in place, although the status now reports the
    // missing file.
    if (status.files_missing > 0) return;
    const keyfiles::PrivateKey& key = loaded.value;
    oilvariables = key.o;
    vinegarvariables = key.v;
    // By now the old arrays are gone, even when the new counts are refused.
    if (!allocate_private_key(oilvariables, vinegarvariables)) return;
    // Other problems in the file do not prevent the copying; they show in the status.
    copy_rows(key.mf, matrix_MF, key.o, D);
    copy_rows(key.coeffc, coeffc, key.o, key.v);
    copy_rows(key.coeffd, coeffd, key.o, key.o);
    std::copy(key.coeffe.begin(), key.coeffe.end(), coeffe);
    copy_rows(key.coefft, coefft, n, n);
    std::copy(key.coeffv.begin(), key.coeffv.end(), coeffv);
}

const keyfiles::LoadStatus& private_key_status() { return status; }

}  // namespace mqkit::sigtools

void load_privatekey() {
    mqkit::keyfiles::NoticeWriter notices(std::cout, std::cerr);
    mqkit::sigtools::load_privatekey_from(std::cin, notices);
}

// Replaces the arrays and sets n and D, but leaves oilvariables and vinegarvariables to the
// caller.
void initialize(int o, int v) { mqkit::sigtools::allocate_private_key(o, v); }
