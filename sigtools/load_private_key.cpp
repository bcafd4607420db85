// Asks which private key to load, loads it and says what was loaded.

#include <iostream>
#include <string>

#include "sigtools/arrays.hpp"
#include "sigtools/driver_support.hpp"
#include "sigtools/loadprivatekey.hpp"

// The loader assigns these four from the key file, and the range check below uses them as array
// sizes.
int oilvariables = 0;
int vinegarvariables = 0;
int n = 0;
int D = 0;

namespace {

// Call it after a usable load: when the loader rejects the counts, oilvariables may be nonzero
// while the arrays are null. Stops at the first problem and returns "" when there is none.
std::string first_value_out_of_range() {
    using mqkit::sigtools::out_of_range;
    // `count` rows of `length` values each; a matrix_MF row holds D of them.
    struct Rows { const char* name; int** rows; int count; int length; };
    const Rows all[] = {{"matrix_MF", matrix_MF, oilvariables, D},
                        {"coeffc", coeffc, oilvariables, vinegarvariables},
                        {"coeffd", coeffd, oilvariables, oilvariables},
                        {"coefft", coefft, n, n}};
    for (const Rows& array : all)
        for (int i = 0; i < array.count; ++i)
            if (std::string problem = out_of_range(std::string(array.name) + "[" + std::to_string(i) + "]",
                                                   array.rows[i], array.length);
                !problem.empty())
                return problem;
    // coeffe and coeffv are single rows, so their names take no index.
    if (std::string problem = out_of_range("coeffe", coeffe, oilvariables); !problem.empty()) return problem;
    return out_of_range("coeffv", coeffv, n);
}

}  // namespace

int main() {
    using namespace mqkit::sigtools;
    load_privatekey();
    // Puts the loader's prompts and notices ahead of the messages on standard error.
    std::cout.flush();
    // Must come before the range check, which follows the array pointers.
    if (!private_key_status().usable()) {
        std::cerr << "\nload_private_key: no usable private key was loaded\n";
        return kInputsUnusable;
    }
    if (const std::string problem = first_value_out_of_range(); !problem.empty()) {
        std::cerr << "load_private_key: " << problem << "\n";
        return kInputsUnusable;
    }
    // `a` is the menu choice, 1 to 3.
    std::cout << "\nPrivate key " << a << " loaded: o = " << oilvariables << ", v = " << vinegarvariables
              << ", n = " << n << ", D = " << D << "\n";
    return 0;
}
