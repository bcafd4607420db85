// verify_rbcyclic: loads the Rainbow cyclic public key with its signature and
// hash values, verifies, and writes the report. The driver defines the
// parameters that the loader assigns.

#include <string>

#include "sigtools/driver_support.hpp"
#include "sigtools/help_texts.hpp"
#include "sigtools/limits.hpp"
#include "sigtools/loadkeysignhash.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/programs.hpp"
#include "sigtools/signvericyclic.hpp"

// All six read 0 until load_key_sign_hash_from has assigned them, so the parameter check and the
// verification depend on a load having come first.
int o1 = 0;
int o2 = 0;
int v1 = 0;
int v2 = 0;
int m = 0;
int n = 0;

namespace mqkit::sigtools {

namespace {

const std::string kHelp = std::string(
    "usage: verify_rbcyclic [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]\n"
    "\n"
    "Verifies a Rainbow signature against a public key with two cyclic blocks:\n"
    "evaluates the polynomials at the signature in order, carrying column sums\n"
    "from one polynomial to the next, and compares each value with its hash\n"
    "value. Prints \"Signature Authenticated\" or \"Signature Authentication\n"
    "Failed\" and writes a report of the hash values it computed.\n"
    "\n") + std::string(help::kRoot) +
    "  reads   rainbow/data/PublicKeycyclic.txt, or PUBLIC_KEY_FILE\n"
    "          rainbow/data/SignatureandHash_cyclic.txt, or SIGNATURE_AND_HASH_FILE\n"
    "  writes  rainbow/rainbow_cyclic_output/Signature Verification.txt, the report\n"
    "          (its path is told on standard error). The evaluation stops at the\n"
    "          first value that differs from its hash value: the report lists the\n"
    "          values computed up to it, and the rest read 0.\n"
    "The file formats are described in sigtools/README.md.\n"
    "\n" + std::string(help::kReportOptions) +
    "\n" + std::string(help::kMessages) +
    "\n"
    "Exit status:\n"
    "  0  authenticated\n"
    "  1  not authenticated\n"
    "  2  the inputs cannot be used: a file missing, cut short or malformed (a key\n"
    "     line not where it belongs, a value that is not a whole number, a list\n"
    "     line with more or fewer values than its row), a value outside 0 to 255,\n"
    "     or parameters outside 1 <= v1 < v2 < n and 1 <= o1 < m; or a command\n"
    "     line it does not take\n"
    "  3  verified, but the report could not be written\n"
    "\n" + std::string(help::kOptions);

}  // namespace

int run_verify_rbcyclic(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    // These functions capture nothing, unlike those of the LRS and UOV drivers: the key, signature
    // and hash values stay with the loading module, and the steps meet through globals. That makes
    // their order matter: load, check the parameters, verify, report.
    const Verifier verifier{
        {"verify_rbcyclic", kHelp},
        paths::kRainbowPublicKey,
        paths::kRainbowSignatureAndHash,
        paths::kRainbowReport,
        [](const std::string& key_path, const std::string& values_path, keyfiles::NoticeWriter& notices) {
            // The loader returns nothing itself, so the status is asked for straight afterwards,
            // while it still describes this load.
            load_key_sign_hash_from(key_path, values_path, notices);
            return public_key_status();
        },
        [] {
            // An empty text means that the parameters fit 1 <= v1 < v2 < n and 1 <= o1 < m. For
            // example v1 = 10, v2 = 18, n = 26 with o1 = 8, m = 16 passes, while v2 = 10 fails
            // because v1 < v2 no longer holds.
            const std::string problem = rbcyclic_parameters_problem(n, m, o1, v1, v2);
            if (problem.empty()) return problem;
            // Puts all five numbers in front of the problem, because a limit ties several of them
            // together and the reader needs to see which one is out of line.
            return "n = " + std::to_string(n) + ", m = " + std::to_string(m) + ", o1 = " + std::to_string(o1) +
                   ", v1 = " + std::to_string(v1) + ", v2 = " + std::to_string(v2) + ": " + problem;
        },
        [] {
            // Must run before `result` is read. It stops at the first value that differs from its
            // hash value, so a failed verification can leave later values at 0 in the report.
            signverificationcyclic();
            return result;
        },
        [](int verdict) { print_signatureverification(verdict); }};
    return run_verifier(verifier, args, out, err);
}

}  // namespace mqkit::sigtools
