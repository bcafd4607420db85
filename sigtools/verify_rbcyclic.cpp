// Loads the Rainbow cyclic public key with its signature and hash values,
// verifies, and writes the report.

#include <iostream>
#include <string>

#include "sigtools/arrays.hpp"
#include "sigtools/driver_support.hpp"
#include "sigtools/evaluation.hpp"
#include "sigtools/loadkeysignhash.hpp"
#include "sigtools/paths.hpp"
#include "common/root_path.hpp"
#include "sigtools/signvericyclic.hpp"

int o1 = 0;
int o2 = 0;
int v1 = 0;
int v2 = 0;
int m = 0;
int n = 0;

namespace {

std::string first_value_out_of_range() {
    using mqkit::sigtools::out_of_range;
    for (int k = 0; k < m; ++k)
        for (int r = 0; r <= n; ++r) {
            const std::string name = "matrix_PK[" + std::to_string(k) + "][" + std::to_string(r) + "]";
            if (std::string problem = out_of_range(name, matrix_PK[k][r], n + 1); !problem.empty()) return problem;
        }
    if (std::string problem = out_of_range("hashvalue", hashvalue, m); !problem.empty()) return problem;
    return out_of_range("signature", signature, n);
}

}  // namespace

int main() {
    using namespace mqkit::sigtools;
    load_key_sign_hash();
    std::cout.flush();
    if (!public_key_status().usable()) {
        std::cerr << "\nverify_rbcyclic: the public key, signature and hash files cannot be used "
                     "(see the messages above)\n";
        return kInputsUnusable;
    }
    if (const std::string problem = rbcyclic_parameters_problem(n, m, o1, v1, v2); !problem.empty()) {
        std::cerr << "verify_rbcyclic: n = " << n << ", m = " << m << ", o1 = " << o1 << ", v1 = " << v1
                  << ", v2 = " << v2 << ": " << problem << "\n";
        return kInputsUnusable;
    }
    if (const std::string problem = first_value_out_of_range(); !problem.empty()) {
        std::cerr << "verify_rbcyclic: " << problem << "\n";
        return kInputsUnusable;
    }
    make_parent_directory(mqkit::root_path(paths::kRainbowReport));
    signverificationcyclic();
    print_signatureverification(result);
    return finish_verification(result);
}
