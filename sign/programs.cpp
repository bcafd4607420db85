#include "sign/programs.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "sign/key_files.hpp"
#include "sign/scheme.hpp"

namespace mqkit::sign {

namespace {

// Exit statuses besides 0 and kUsageError: the files could not be read or written.
constexpr int kFileError = 1;

const std::string kKeygenHelp =
    "usage: mqkeygen --scheme uov|rainbow [--structure plain|cyclic|lrs-recurrence] SIZES --out DIR [--seed N]\n"
    "\n"
    "Draws a key pair in GF(256) and writes DIR/private_key.txt (owner-only\n"
    "permissions) and DIR/public_key.txt. SIZES: --v V --o O for UOV, --v1 V1\n"
    "--o1 O1 --o2 O2 for Rainbow. Structures: plain and cyclic for both schemes,\n"
    "lrs-recurrence (or lrs: columns continued by a connection polynomial) for\n"
    "UOV (needs v >= o). The public key is in the format its verifier reads:\n"
    "verify_uov (UOV plain and cyclic, Rainbow plain), verify_lrs (UOV\n"
    "lrs-recurrence), verify_rbcyclic (Rainbow cyclic).\n"
    "\n"
    "  --seed N  deterministic keys from N, for tests and examples only: anyone\n"
    "            who knows N has the private key\n"
    "\n"
    "Exit status: 0 written; 1 a file could not be written; 2 a command line or\n"
    "sizes it does not take.\n"
    "Options: -h, --help  this text;  --version  the version\n";

const std::string kSignHelp =
    "usage: mqsign --key PRIVATE_KEY --message FILE --out DIR [--seed N]\n"
    "\n"
    "Signs FILE: its hash values are the first m bytes of SHAKE256 of its bytes;\n"
    "writes them with the signature to DIR/signature_and_hash.txt, the signature\n"
    "and hash value file the verifiers read.\n"
    "\n"
    "  --seed N  deterministic vinegar values from N, for tests and examples only\n"
    "\n"
    "Exit status: 0 written; 1 the key or message could not be read or the file\n"
    "not written; 2 a command line it does not take.\n"
    "Options: -h, --help  this text;  --version  the version\n";

// Parses args with app; nullopt to go on, else the exit status.
std::optional<int> parse(CLI::App& app, const Arguments& args, const char* program, std::ostream& err) {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        err << program << ": " << e.what() << " (see " << program << " --help)\n";
        return kUsageError;
    }
    return std::nullopt;
}

std::unique_ptr<RandomSource> random_source(const std::optional<std::uint64_t>& seed, const char* program,
                                            std::ostream& err) {
    if (!seed) return std::make_unique<SystemRandom>();
    err << program << ": --seed " << *seed
        << ": deterministic output for tests and examples only; not secret\n";
    return std::make_unique<SeededRandom>(*seed);
}

}  // namespace

int run_mqkeygen(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    if (const auto status = answer_help_or_version(args, "mqkeygen", kKeygenHelp, out)) return *status;
    if (args.empty()) {
        err << "mqkeygen: no arguments (see mqkeygen --help)\n";
        return kUsageError;
    }
    CLI::App app("mqkeygen");
    app.set_help_flag();
    std::string scheme_text, structure_text = "plain";
    app.add_option("--scheme", scheme_text)->required()->check(CLI::IsMember({"uov", "rainbow"}));
    app.add_option("--structure", structure_text)
        ->check(CLI::IsMember({"plain", "cyclic", "lrs", "lrs-recurrence"}));
    std::optional<int> v, o, v1, o1, o2;
    app.add_option("--v", v);
    app.add_option("--o", o);
    app.add_option("--v1", v1);
    app.add_option("--o1", o1);
    app.add_option("--o2", o2);
    std::string dir;
    app.add_option("--out", dir)->required();
    std::optional<std::uint64_t> seed;
    app.add_option("--seed", seed);
    if (const auto status = parse(app, args, "mqkeygen", err)) return *status;
    const Scheme scheme = scheme_text == "uov" ? Scheme::uov : Scheme::rainbow;
    const Structure structure = *mq::structure_named(structure_text);

    Parameters params;
    if (scheme == Scheme::uov) {
        if (!v || !o || v1 || o1 || o2) {
            err << "mqkeygen: UOV takes the sizes --v and --o\n";
            return kUsageError;
        }
        params = Parameters::uov(structure, *v, *o);
    } else {
        if (!v1 || !o1 || !o2 || v || o) {
            err << "mqkeygen: Rainbow takes the sizes --v1, --o1 and --o2\n";
            return kUsageError;
        }
        params = Parameters::rainbow(structure, *v1, *o1, *o2);
    }
    if (const std::string problem = parameters_problem(params); !problem.empty()) {
        err << "mqkeygen: " << scheme_name(scheme) << " " << structure_name(structure) << ": " << problem << "\n";
        return kUsageError;
    }
    const auto random = random_source(seed, "mqkeygen", err);
    const KeyPair pair = generate_key_pair(params, *random);
    if (pair.public_key.p.count == 0) {
        err << "mqkeygen: no random bytes could be had\n";
        return kFileError;
    }
    if (!write_key_files(dir, pair, err)) return kFileError;
    out << "mqkeygen: " << scheme_name(scheme) << " " << structure_name(structure) << " key pair, n = " << params.n()
        << ", m = " << params.m() << ": " << dir << "/" << kPrivateKeyFile << ", " << dir << "/" << kPublicKeyFile
        << "\n";
    return 0;
}

int run_mqsign(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    if (const auto status = answer_help_or_version(args, "mqsign", kSignHelp, out)) return *status;
    if (args.empty()) {
        err << "mqsign: no arguments (see mqsign --help)\n";
        return kUsageError;
    }
    CLI::App app("mqsign");
    app.set_help_flag();
    std::string key_path, message_path, dir;
    app.add_option("--key", key_path)->required();
    app.add_option("--message", message_path)->required();
    app.add_option("--out", dir)->required();
    std::optional<std::uint64_t> seed;
    app.add_option("--seed", seed);
    if (const auto status = parse(app, args, "mqsign", err)) return *status;

    std::string problem;
    const PrivateKey key = read_private_key_file(key_path, problem);
    if (!problem.empty()) {
        err << "mqsign: " << problem << "\n";
        return kFileError;
    }
    std::ifstream file(message_path, std::ios::binary);
    std::vector<std::uint8_t> message;
    if (file.is_open()) message.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        err << "mqsign: cannot read the message file " << message_path << "\n";
        return kFileError;
    }
    const std::vector<std::uint8_t> hash = message_hash(message, key.params.m());
    const auto random = random_source(seed, "mqsign", err);
    const Signer signer(key);
    const std::vector<std::uint8_t> signature = signer.sign(hash, *random);
    if (hash.empty() || signature.empty()) {
        err << "mqsign: no random bytes could be had\n";
        return kFileError;
    }
    if (!write_signature_file(dir, hash, signature, err)) return kFileError;
    out << "mqsign: " << dir << "/" << kSignatureFile << "\n";
    return 0;
}

}  // namespace mqkit::sign
