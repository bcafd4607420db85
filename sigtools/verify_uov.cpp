// Verifies a UOV signature against a public key of coefficient rows.
// Usage: verify_uov [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]

#include <iostream>
#include <string>

#include "sigtools/arrays.hpp"
#include "sigtools/driver_support.hpp"
#include "sigtools/evaluation.hpp"
#include "sigtools/key_files.hpp"
#include "sigtools/paths.hpp"
#include "common/root_path.hpp"
#include "sigtools/signveri.hpp"

// These are the inputs of signverification, which takes no arguments; main fills them just before
// the call.
int n = 0;
int oilvariables = 0;
int** matrix_MPK = nullptr;
int* message = nullptr;
int* hashvalue = nullptr;

int main(int argc, char** argv) {
    using namespace mqkit::sigtools;
    // argc counts the program name, so 3 means both files were given and 4 is one too many.
    if (argc > 3) {
        std::cerr << "usage: verify_uov [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]\n";
        return kInputsUnusable;
    }
    const std::string key_path = argc > 1 ? argv[1] : mqkit::root_path(paths::kUovPublicKey);
    const std::string values_path = argc > 2 ? argv[2] : mqkit::root_path(paths::kUovSignatureAndHash);
    LoadStatus status;
    RowKey key = read_uov_public_key(key_path, std::cout, status);
    SignatureAndHash values;
    // key.o and key.n are meaningful only after a successful key load, hence the status test
    // before they are used as sizes.
    if (status.usable()) values = read_signature_and_hash(values_path, key.o, key.n, std::cout, status);
    std::cout.flush();
    if (!status.usable()) {
        std::cerr << "verify_uov: the public key, signature and hash files cannot be used "
                     "(see the messages above)\n";
        return kInputsUnusable;
    }
    // The whole coefficient array is checked, then o hash values and n signature values. A later
    // check is skipped once one has failed, which keeps the first message.
    std::string problem = out_of_range("matrix_MPK", key.coefficients.data(), static_cast<long long>(key.coefficients.size()));
    if (problem.empty()) problem = out_of_range("hashvalue", values.hash.data(), key.o);
    if (problem.empty()) problem = out_of_range("message", values.signature.data(), key.n);
    if (!problem.empty()) {
        std::cerr << "verify_uov: " << problem << "\n";
        return kInputsUnusable;
    }
    // rows holds only pointers into key, one per coefficient row. Both must stay alive and
    // unresized while matrix_MPK is in use.
    std::vector<int*> rows = key.pointers();
    n = key.n;
    oilvariables = key.o;
    matrix_MPK = rows.data();
    message = values.signature.data();
    hashvalue = values.hash.data();
    make_parent_directory(mqkit::root_path(paths::kUovReport));
    // This call sets result, which the report and the exit status then use, so the order of these
    // three calls matters.
    signverification();
    print_signatureverification(result);
    return finish_verification(result);
}
