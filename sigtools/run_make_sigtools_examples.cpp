// make_sigtools_examples: valid example inputs for every signature tool below
// the root: keys with the structure each verification relies on, a random
// signature and the key's values at it as hash values.

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "common/root_path.hpp"
#include "keyfiles/text.hpp"
#include "sigtools/driver_support.hpp"
#include "sigtools/examples.hpp"
#include "sigtools/help_texts.hpp"
#include "sigtools/paths.hpp"
#include "sigtools/programs.hpp"

namespace mqkit::sigtools {

namespace {

constexpr std::string_view kName = "make_sigtools_examples";

const std::string kHelp = std::string(
    "usage: make_sigtools_examples [SEED]\n"
    "\n"
    "Writes example inputs for every signature tool: random public keys with the\n"
    "structure each verification relies on (Rainbow cyclic v1 = 10, o1 = o2 = 8;\n"
    "UOV and LRS o = 8, n = 24), a random signature for each, and as hash values\n"
    "the key's polynomials evaluated at that signature, so that every verifier\n"
    "authenticates them. They are not real signatures: no private key made them.\n"
    "The three private keys (o = 4, v = 8) hold random values in the private key\n"
    "format. SEED, a whole number from 0 to 4294967295, writes the same files\n"
    "again; without it the clock seeds. The seed and the root are printed first.\n"
    "\n") + std::string(help::kRoot) +
    "  writes  rainbow/data/PublicKeycyclic.txt\n"
    "          rainbow/data/SignatureandHash_cyclic.txt\n"
    "          uov/data/PublicKeyUOV.txt\n"
    "          uov/data/SignatureandHash_UOV.txt\n"
    "          lrsuov/data/PublicKeyLRS.txt\n"
    "          lrsuov/data/SignatureandHash_LRS.txt\n"
    "          data/Private Key Cyclic.txt\n"
    "          data/Private Key LRS.txt\n"
    "          data/Private Key UOV.txt\n"
    "          (each path is printed once it is written)\n"
    "  reads   nothing\n"
    "\n"
    "Exit status:\n"
    "  0  every file written\n"
    "  2  a file could not be written, or a command line it does not take\n"
    "\n" + std::string(help::kOptions);

// Sizes of the examples.
constexpr int kRainbowV1 = 10, kRainbowO1 = 8, kRainbowO2 = 8;
constexpr int kUovO = 8, kUovN = 24;
// verify_lrs refuses n below 2*o - 2, which is 14 for o = 8, so n = 24 keeps the example usable.
constexpr int kLrsO = 8, kLrsN = 24;
constexpr int kPrivateO = 4, kPrivateV = 8;

// A seed: digits only, at most 4294967295.
bool read_seed(const std::string& text, unsigned& seed) {
    // 4294967295 has ten digits, so longer text is refused at once and the sum below stays within
    // 9999999999, which fits in 64 bits. Leading zeros count towards the length: 00000000001 is
    // refused.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Ten digits can still be too large: 4294967296 gets through the loop, and without this test
    // the cast would turn it into seed 0. `seed` is assigned after the last test, so a refused
    // text leaves the caller's value alone.
    if (value > 4294967295ULL) return false;
    seed = static_cast<unsigned>(value);
    return true;
}

// Writes `path` through a temporary name in its folder, renamed into place
// once whole: a write that fails (a full disk) leaves no cut-short file that
// looks complete, and the temporary file goes. `write` writes a file to the
// path it is given; a failure is told as "PROGRAM: cannot write PATH (REASON)",
// with the final name.
bool write_whole(const std::string& path, std::ostream& err,
                 const std::function<keyfiles::Outcome(const std::string& to)>& write) {
    const std::filesystem::path final_path(path);
    // Appended, not "." + name: GCC 12 warns falsely on a literal plus a string.
    std::string name(1, '.');
    name.append(final_path.filename().string()).append(".partial-").append(std::to_string(std::random_device{}()));
    const std::string temporary = (final_path.parent_path() / name).string();
    std::error_code failed;
    errno = 0;
    // The writer's own problem names the temporary file: the final one is told below.
    if (write(temporary)) std::filesystem::rename(temporary, final_path, failed);
    else failed = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    if (!failed) return true;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    err << kName << ": cannot write " << path << " (" << failed.message() << ")\n";
    return false;
}

// The signature is drawn first and the hash values are computed from it, so they match by
// construction and no equation has to be solved.
keyfiles::SignatureAndHash true_values(const mq::PolynomialSet<int>& key, std::mt19937& rng) {
    keyfiles::SignatureAndHash values{{}, random_elements(rng, key.n)};
    values.hash = matrix_values(key, values.signature);
    return values;
}

}  // namespace

int run_make_sigtools_examples(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    const CommandLine line = read_command_line(args, {kName, kHelp}, 1, out, err);
    if (line.status) return *line.status;
    unsigned seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!line.operands.empty() && !read_seed(line.operands[0], seed)) {
        err << kName << ": the seed must be a whole number from 0 to 4294967295, not "
            << keyfiles::quoted(line.operands[0]) << " (see " << kName << " --help)\n";
        return kUsageError;
    }
    std::mt19937 rng(seed);
    out << "seed " << seed << ", root " << root_directory() << "\n";
    bool written = true;
    // Writes the file below the root by `write` (to the path it is given) and tells it.
    auto produce = [&](const char* below, const std::function<keyfiles::Outcome(const std::string&)>& write) {
        const std::string path = root_path(below);
        const bool ok = write_whole(path, err, write);
        written = written && ok;
        if (ok) out << "wrote " << path << "\n";
    };

    const keyfiles::RainbowKey rainbow{kRainbowO1, kRainbowO2, kRainbowV1, kRainbowV1 + kRainbowO1,
                                       kRainbowO1 + kRainbowO2, kRainbowV1 + kRainbowO1 + kRainbowO2,
                                       random_rbcyclic_key(rng, kRainbowV1, kRainbowO1, kRainbowO2)};
    produce(paths::kRainbowPublicKey, [&](const std::string& to) {
        return keyfiles::write_rbcyclic_public_key(to, rainbow, rainbow.key);
    });
    const keyfiles::SignatureAndHash rainbow_values = true_values(rainbow.key, rng);
    produce(paths::kRainbowSignatureAndHash, [&](const std::string& to) {
        return keyfiles::write_signature_and_hash(to, rainbow_values);
    });

    const keyfiles::RowKey uov = random_row_key(rng, kUovO, kUovN);
    produce(paths::kUovPublicKey,
            [&](const std::string& to) { return keyfiles::write_uov_public_key(to, uov); });
    keyfiles::SignatureAndHash uov_values{{}, random_elements(rng, kUovN)};
    for (int i = 0; i < kUovO; ++i) uov_values.hash.push_back(row_value(uov, i, uov_values.signature));
    produce(paths::kUovSignatureAndHash, [&](const std::string& to) {
        return keyfiles::write_signature_and_hash(to, uov_values);
    });

    const keyfiles::LrsKey lrs = random_lrs_key(rng, kLrsO, kLrsN);
    produce(paths::kLrsPublicKey, [&](const std::string& to) {
        return keyfiles::write_lrs_public_key(to, lrs.key, lrs.connection);
    });
    const keyfiles::SignatureAndHash lrs_values = true_values(lrs.key, rng);
    produce(paths::kLrsSignatureAndHash, [&](const std::string& to) {
        return keyfiles::write_signature_and_hash(to, lrs_values);
    });

    for (const char* below : {paths::kPrivateKeyCyclic, paths::kPrivateKeyLrs, paths::kPrivateKeyUov}) {
        const keyfiles::PrivateKey key = random_private_key(rng, kPrivateO, kPrivateV);
        produce(below, [&](const std::string& to) { return keyfiles::write_private_key(to, key); });
    }
    out.flush();
    return written ? 0 : kInputsUnusable;
}

}  // namespace mqkit::sigtools
