// verify_lrs: a UOV signature against an LRS public key. The driver defines
// and fills the inputs of the LRS verification module.

#include <string>

#include "sigtools/driver_support.hpp"
#include "keyfiles/formats.hpp"
#include "sigtools/help_texts.hpp"
#include "sigtools/limits.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/programs.hpp"
#include "sigtools/signverilrs.hpp"

// The pointers own nothing. During a verification they refer to storage held by the locals of
// run_verify_lrs, and outside it they are null.
int n = 0;
int oilvariables = 0;
int*** matrix_PK = nullptr;
int* message = nullptr;
int* hashvalue = nullptr;
int* conn_poly_array = nullptr;

namespace mqkit::sigtools {

namespace {

const std::string kHelp = std::string(
    "usage: verify_lrs [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]\n"
    "\n"
    "Verifies a UOV signature against an LRS public key, whose first rows continue\n"
    "by a linear recurrence: evaluates every polynomial at the signature, taking\n"
    "the sums over those rows from the recurrence, and compares each value with\n"
    "its hash value. Prints \"Signature Authenticated\" or \"Signature\n"
    "Authentication Failed\" and writes a report of the hash values it computed.\n"
    "\n") + std::string(help::kRoot) +
    "  reads   lrsuov/data/PublicKeyLRS.txt, or PUBLIC_KEY_FILE\n"
    "          lrsuov/data/SignatureandHash_LRS.txt, or SIGNATURE_AND_HASH_FILE\n"
    "  writes  lrsuov_output/Signature Verification.txt, the report (its path is\n"
    "          told on standard error); it lists every computed value, also after\n"
    "          a mismatch\n"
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
    "     or n below 2*o - 2 (or 0 with polynomials); or a command line it does\n"
    "     not take\n"
    "  3  verified, but the report could not be written\n"
    "\n" + std::string(help::kOptions);

}  // namespace

int run_verify_lrs(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    // Declared outside the functions below because loading, checking and verifying are separate
    // steps that share this data by reference; the locals last until run_verifier has returned.
    keyfiles::LrsKey lrs;
    keyfiles::SignatureAndHash values;
    mq::PolynomialSet<int>::Pointers pointers;
    const Verifier verifier{
        {"verify_lrs", kHelp},
        paths::kLrsPublicKey,
        paths::kLrsSignatureAndHash,
        paths::kLrsReport,
        [&](const std::string& key_path, const std::string& values_path, keyfiles::NoticeWriter& notices) {
            // Passes on the sizes found in the key, the number of polynomials first and the number
            // of variables second, matching the hash values and the signature entries that go with
            // it.
            const auto counts = [](const keyfiles::LrsKey& k) { return keyfiles::ValueCounts{k.key.count, k.key.n}; };
            return load_key_and_values(keyfiles::read_lrs_public_key, counts, key_path, values_path, notices, lrs,
                                       values);
        },
        [&] {
            // An empty text means that the sizes can be used. With o = 8 the limit is 2*8 - 2 =
            // 14, so a key with n = 13 is refused with a message that starts "n = 13, o = 8: ".
            const std::string problem = lrs_parameters_problem(lrs.key.n, lrs.key.count);
            if (problem.empty()) return problem;
            return "n = " + std::to_string(lrs.key.n) + ", o = " + std::to_string(lrs.key.count) + ": " + problem;
        },
        [&] {
            // Taken after loading, since the addresses must be those of the filled key. The table
            // is kept in the outer variable because matrix_PK points into it for the whole
            // verification.
            pointers = lrs.key.pointers();
            // The module takes its input from globals and not from parameters, so the assignments
            // from here to conn_poly_array must come before the call.
            n = lrs.key.n;
            oilvariables = lrs.key.count;
            matrix_PK = pointers.matrices.data();
            message = values.signature.data();
            hashvalue = values.hash.data();
            conn_poly_array = lrs.connection.data();
            signverification_LRS();
            // Cleared as soon as the verification is over, so that no global keeps an address into
            // locals that end with run_verify_lrs. The two counts are plain numbers and keep their
            // values.
            matrix_PK = nullptr;  // the key goes with this call
            message = hashvalue = conn_poly_array = nullptr;
            // Read after the call, which leaves its verdict in this global; run_verifier gets it
            // as an ordinary return value.
            return result;
        },
        [](int verdict) { print_signatureverification(verdict); }};
    return run_verifier(verifier, args, out, err);
}

}  // namespace mqkit::sigtools
