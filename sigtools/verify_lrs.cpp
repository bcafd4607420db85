// Verifies a UOV signature against an LRS public key.
// Usage: verify_lrs [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]

#include <iostream>
#include <string>

#include "sigtools/arrays.hpp"
#include "sigtools/driver_support.hpp"
#include "sigtools/evaluation.hpp"
#include "sigtools/key_files.hpp"
#include "sigtools/paths.hpp"
#include "common/root_path.hpp"
#include "sigtools/signverilrs.hpp"

// signverification_LRS reads its input through these globals. They stay empty until every check in
// main has passed.
int n = 0;
int oilvariables = 0;
int*** matrix_PK = nullptr;
int* message = nullptr;
int* hashvalue = nullptr;
int* conn_poly_array = nullptr;

int main(int argc, char** argv) {
    using namespace mqkit::sigtools;
    if (argc > 3) {
        std::cerr << "usage: verify_lrs [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]\n";
        return kInputsUnusable;
    }
    const std::string key_path = argc > 1 ? argv[1] : mqkit::root_path(paths::kLrsPublicKey);
    const std::string values_path = argc > 2 ? argv[2] : mqkit::root_path(paths::kLrsSignatureAndHash);
    LoadStatus status;
    LrsKey lrs = read_lrs_public_key(key_path, std::cout, status);
    const int o = lrs.key.count;
    SignatureAndHash values;
    // The second file is read only after a usable key, because the key supplies the o and n that
    // size its contents.
    if (status.usable()) values = read_signature_and_hash(values_path, o, lrs.key.n, std::cout, status);
    // Flushing here puts the loaders' messages on std::cout ahead of the error line that refers to
    // them.
    std::cout.flush();
    if (!status.usable()) {
        std::cerr << "verify_lrs: the public key, signature and hash files cannot be used "
                     "(see the messages above)\n";
        return kInputsUnusable;
    }
    // The verification would answer bad parameters with result 0, just like a mismatch, so they
    // are reported here with their reason.
    if (const std::string problem = lrs_parameters_problem(lrs.key.n, o); !problem.empty()) {
        std::cerr << "verify_lrs: n = " << lrs.key.n << ", o = " << o << ": " << problem << "\n";
        return kInputsUnusable;
    }
    std::string problem = out_of_range("matrix_PK", lrs.key.entries.data(), static_cast<long long>(lrs.key.entries.size()));
    // Each check runs only while problem is empty, so the first array with a bad entry is the one
    // reported.
    if (problem.empty()) problem = out_of_range("conn_poly_array", lrs.connection.data(), o);
    if (problem.empty()) problem = out_of_range("hashvalue", values.hash.data(), o);
    if (problem.empty()) problem = out_of_range("message", values.signature.data(), lrs.key.n);
    if (!problem.empty()) {
        std::cerr << "verify_lrs: " << problem << "\n";
        return kInputsUnusable;
    }
    // The globals set below borrow from pointers, lrs and values. These locals last until main
    // returns, so they outlive both the verification and the report.
    MatrixKey::Pointers pointers = lrs.key.pointers();
    n = lrs.key.n;
    oilvariables = o;
    matrix_PK = pointers.matrices.data();
    message = values.signature.data();
    hashvalue = values.hash.data();
    conn_poly_array = lrs.connection.data();
    // The directory has to exist before print_signatureverification opens the report.
    make_parent_directory(mqkit::root_path(paths::kLrsReport));
    signverification_LRS();
    print_signatureverification(result);
    return finish_verification(result);
}
