// verify_uov: a UOV signature against a public key of coefficient rows. The
// driver defines and fills the inputs of the plain verification module.

#include <string>
#include <vector>

#include "sigtools/driver_support.hpp"
#include "keyfiles/formats.hpp"
#include "sigtools/help_texts.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/programs.hpp"
#include "sigtools/signveri.hpp"

// Inputs of the module in signveri.cpp, which declares them extern through its header. The three
// pointers borrow from the locals of run_verify_uov and are null except while signverification
// runs.
int n = 0;
int oilvariables = 0;
int** matrix_MPK = nullptr;
int* message = nullptr;
int* hashvalue = nullptr;

namespace mqkit::sigtools {

namespace {

const std::string kHelp = std::string(
    "usage: verify_uov [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]\n"
    "\n"
    "Verifies a UOV signature against a public key of coefficient rows: evaluates\n"
    "every polynomial of the key at the signature and compares each value with its\n"
    "hash value. Prints \"Signature Authenticated\" or \"Signature Authentication\n"
    "Failed\" and writes a report of the hash values it computed.\n"
    "\n") + std::string(help::kRoot) +
    "  reads   uov/data/PublicKeyUOV.txt, or PUBLIC_KEY_FILE\n"
    "          uov/data/SignatureandHash_UOV.txt, or SIGNATURE_AND_HASH_FILE\n"
    "  writes  uov_output/Signature Verification.txt, the report (its path is told\n"
    "          on standard error); it lists every computed value, also after a\n"
    "          mismatch\n"
    "The file formats are described in sigtools/README.md.\n"
    "\n" + std::string(help::kReportOptions) +
    "\n" + std::string(help::kMessages) +
    "\n"
    "Exit status:\n"
    "  0  authenticated\n"
    "  1  not authenticated\n"
    "  2  the inputs cannot be used: a file missing, cut short or malformed (a key\n"
    "     line not where it belongs, a value that is not a whole number, a list\n"
    "     line with more or fewer values than its row), or a value outside 0 to\n"
    "     255; or a command line it does not take\n"
    "  3  verified, but the report could not be written\n"
    "\n" + std::string(help::kOptions);

}  // namespace

int run_verify_uov(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    // The key and values own the numbers, and `rows` holds one pointer per coefficient row. All
    // three are shared by the steps below and have to outlast them.
    keyfiles::RowKey key;
    keyfiles::SignatureAndHash values;
    std::vector<int*> rows;
    // The parameter check in the middle returns an empty text, meaning no problem: this module
    // sets no further limits on o and n once the files have been read.
    const Verifier verifier{
        {"verify_uov", kHelp},
        paths::kUovPublicKey,
        paths::kUovSignatureAndHash,
        paths::kUovReport,
        [&](const std::string& key_path, const std::string& values_path, keyfiles::NoticeWriter& notices) {
            // Gives the number of polynomials and then of variables, so that the hash values and
            // the signature are matched with the key just read.
            const auto counts = [](const keyfiles::RowKey& k) { return keyfiles::ValueCounts{k.o, k.n}; };
            return load_key_and_values(keyfiles::read_uov_public_key, counts, key_path, values_path, notices, key,
                                       values);
        },
        [] { return std::string(); },
        [&] {
            // Built after loading, when the rows have their final addresses. For n = 24 each
            // pointer leads to 25*26/2 = 325 coefficients.
            rows = key.pointers();
            n = key.n;
            oilvariables = key.o;
            matrix_MPK = rows.data();
            message = values.signature.data();
            hashvalue = values.hash.data();
            signverification();
            // oilvariables is not reset with the pointers, because print_signatureverification
            // still reads it to decide how many values to list. The computed values themselves
            // belong to the module and outlast this function.
            matrix_MPK = nullptr;  // the key goes with this call
            message = hashvalue = nullptr;
            return result;
        },
        [](int verdict) { print_signatureverification(verdict); }};
    return run_verifier(verifier, args, out, err);
}

}  // namespace mqkit::sigtools
