#include "sigtools/loadprivatekey.hpp"

#include <iostream>
#include <string>

#include "sigtools/arrays.hpp"
#include "sigtools/paths.hpp"
#include "common/root_path.hpp"

int** matrix_MF = nullptr;
int** coeffc = nullptr;
int** coeffd = nullptr;
int* coeffe = nullptr;
int** coefft = nullptr;
int* coeffv = nullptr;
int a = 0;

namespace mqkit::sigtools {
namespace {

LoadStatus status;
// Row counts of the arrays now held, to release them.
int held_o = 0;
int held_n = 0;

void release_private_key() {
    delete_matrix(matrix_MF, held_o);
    delete_matrix(coeffc, held_o);
    delete_matrix(coeffd, held_o);
    delete[] coeffe;
    delete_matrix(coefft, held_n);
    delete[] coeffv;
    matrix_MF = coeffc = coeffd = coefft = nullptr;
    coeffe = coeffv = nullptr;
    held_o = held_n = 0;
}

bool counts_usable(long long o, long long v) {
    if (!count_usable(o) || !count_usable(v)) return false;
    const long long nn = o + v;
    const long long d = v * (2 * o + v + 1) / 2;
    return o * d + o * v + o * o + o + nn * nn + nn <= kMaxEntries;
}

// initialize's work; false (and nothing held) when the counts cannot size arrays.
bool allocate_private_key(int o, int v) {
    release_private_key();
    if (!counts_usable(o, v)) {
        n = 0;
        D = 0;
        return false;
    }
    n = o + v;
    D = v * (2 * o + v + 1) / 2;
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

const char* const kMenuFiles[] = {paths::kPrivateKeyCyclic, paths::kPrivateKeyLrs,
                                  paths::kPrivateKeyUov};

// Reads the menu until a valid choice; false at the end of input.
bool read_menu_choice(std::istream& in, std::ostream& out) {
    for (;;) {
        out << "Press 1 for generating signature by using private key for cyclic UOV,2 for LRS UOV "
               "and 3 for UOV: ";
        std::string word;
        if (!(in >> word)) {
            out << "\nNo menu choice: standard input ended\n";
            return false;
        }
        // A word that does not start with a number is no choice.
        const bool numeric = (word[0] >= '0' && word[0] <= '9') ||
                             (word.size() > 1 && (word[0] == '-' || word[0] == '+') &&
                              word[1] >= '0' && word[1] <= '9');
        if (numeric) {
            a = line_value(word);
            if (a >= 1 && a <= 3) return true;
        }
        out << "\nPress valid value\n";
    }
}

}  // namespace

void load_privatekey_from(std::istream& in, std::ostream& out) {
    status = LoadStatus{};
    if (!read_menu_choice(in, out)) {
        status.menu_ended = true;
        return;
    }
    KeyFile file(root_path(kMenuFiles[a - 1]), out, status);
    if (!file.is_open()) {
        out << "Unable to open file";
        ++status.files_missing;
        return;
    }
    oilvariables = file.read_parameter("o", "Error Number of Oil Variables not present\n");
    vinegarvariables = file.read_parameter("v", "Error Number of Vinegar Variables not present\n");
    if (!allocate_private_key(oilvariables, vinegarvariables)) {
        status.counts_rejected = true;
        out << "Counts o = " << oilvariables << " and v = " << vinegarvariables
            << " cannot be used: no private key is loaded\n";
        return;
    }
    const int o = oilvariables;
    const int v = vinegarvariables;
    if (file.read_key("MF", "Matrix MF not present\n"))
        for (int i = 0; i < o; ++i) file.read_list(matrix_MF[i], D);
    if (file.read_key("c", "Coeffc not present\n"))
        for (int i = 0; i < o; ++i) file.read_list(coeffc[i], v);
    if (file.read_key("d", "Coeffd not present\n"))
        for (int i = 0; i < o; ++i) file.read_list(coeffd[i], o);
    if (file.read_key("e", "Coeffe not present\n")) file.read_list(coeffe, o);
    if (file.read_key("t", "Coefft not present\n"))
        for (int i = 0; i < n; ++i) file.read_list(coefft[i], n);
    if (file.read_key("v", "Coeffv not present\n")) file.read_list(coeffv, n);
}

const LoadStatus& private_key_status() { return status; }

}  // namespace mqkit::sigtools

void load_privatekey() { mqkit::sigtools::load_privatekey_from(std::cin, std::cout); }

void initialize(int o, int v) { mqkit::sigtools::allocate_private_key(o, v); }
