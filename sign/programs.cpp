/*
 * Runs the three command-line programs, which make keys, sign and verify, each as a function that
 * takes the arguments and streams and returns the exit status. After require_arguments and the
 * CLI11 parse, a run goes one of two ways: keys of the standard UOV are handed to the standard_*
 * functions, and the toolkit's own keys are worked through here. Readers and writers give back a
 * value or a problem, which is printed on err after the program's name, while results go to out.
 * The order of steps matters: the output folder is checked before a toolkit key pair is drawn or a
 * toolkit signature made, and such a signature is verified before it is written.
 */
#include "sign/programs.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "common/command_line.hpp"
#include "common/numbers.hpp"
#include "sign/hash.hpp"
#include "sign/compact_keys.hpp"
#include "sign/key_files.hpp"
#include "sign/scheme.hpp"
#include "sign/standard_programs.hpp"
#include "uov/variants.hpp"

namespace mqkit::sign {

namespace {

// Exit statuses besides 0: mqkeygen's and mqsign's files could not be
// written, or mqsign's signature did not check; mqverify's signature is not
// valid; a key, message or signature file that mqsign or mqverify cannot read
// or use is told as a command line that cannot be used is.
constexpr int kFileError = 1;
constexpr int kInvalid = 1;
constexpr int kUnusableInput = kUsageError;

// The standard's variant names, wrapped for the help texts.
std::string standard_variant_lines() {
    std::string text, line;
    for (const uov::Variant& v : uov::variants()) {
        const std::string word = std::string(v.name) + ",";
        // The count of 60 leaves out the space that joins the word to the line, so a finished line
        // can be 61 characters long. The word that does not fit starts the next line.
        if (line.size() + word.size() > 60) {
            // The twelve spaces line the next row up with the option descriptions in the help text
            // that this string is put into.
            text += line + "\n            ";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Every word was added with a comma after it, and the last word is still in line, so this
    // drops the comma that would end the list. It needs at least one variant: pop_back on an empty
    // string is undefined.
    line.pop_back();
    return text + line;
}

// Not a compile-time constant: standard_variant_lines runs when this string is initialised, before
// the programs' functions use it, so uov::variants() has to work during static initialisation.
const std::string kKeygenHelp =
    "usage: mqkeygen --scheme uov|rainbow [--structure plain|cyclic|lrs-recurrence|seeded|cyclic-seeded]\n"
    "                [--expander aes128ctr|shake256] [--field 256|16] SIZES --out DIR [--seed N] [--force]\n"
    "                [--compact]\n"
    "       mqkeygen --variant VARIANT --out DIR [--seed N] [--force]\n"
    "\n"
    "Draws a key pair in GF(256) (or GF(16)) and writes DIR/private_key.txt (owner-only\n"
    "permissions) and DIR/public_key.txt. SIZES: --v V --o O for UOV, --v1 V1\n"
    "--o1 O1 --o2 O2 for Rainbow. Structures: plain and cyclic for both schemes,\n"
    "lrs-recurrence (or lrs: columns continued by a connection polynomial) for\n"
    "UOV (needs v >= o); seeded (every polynomial's vinegar region expanded from\n"
    "a public 16-byte seed) and cyclic-seeded (each layer's cyclic run from the\n"
    "seed, the others rotated) for both. The public key is in the format its\n"
    "verifier reads: verify_uov (UOV plain and cyclic, Rainbow plain), verify_lrs\n"
    "(UOV lrs-recurrence), verify_rbcyclic (Rainbow cyclic), and the seeded key\n"
    "file (the seed and the rest of the key) for the seeded structures; mqverify\n"
    "reads them all. DIR, when made here, is owner-only.\n"
    "\n"
    "Keys below the sizes for real use are for tests: a hash of fewer than 128\n"
    "bits (m < 16, over GF(16) m < 32: a signature of any message is found by\n"
    "trying about 2^(8m), over GF(16) 2^(4m), vectors) or, for UOV, v <= o (Kipnis and Shamir's attack then finds the oil\n"
    "space). mqkeygen makes them and says so once on standard error. Rainbow keys\n"
    "serve historical comparison only: Rainbow was broken in 2022 (a key\n"
    "recovery of its level-I parameters in about 53 hours on a laptop).\n"
    "\n"
    "  --expander E  how the seeded structures expand their seed: aes128ctr\n"
    "                (AES-128 in counter mode, the default) or shake256\n"
    "  --field F     the field: 256 (GF(256), the default) or 16 (GF(16) =\n"
    "                GF(2)[x]/(x^4 + x + 1): the files hold values 0 to 15 and end\n"
    "                with the lines \"field\" and \"16\")\n"
    "  --seed N  deterministic keys from N (0 to 18446744073709551615), for tests\n"
    "            and examples only: anyone who knows N has the private key\n"
    "  --force   replace a key pair already in DIR (kept otherwise); one with a\n"
    "            read-only file is kept all the same\n"
    "  --compact also write DIR/public_key.mqk: the public key in the toolkit's\n"
    "            binary format, only the bytes its structure does not determine\n"
    "            (a header, the stored bytes, a SHAKE256 digest); mqverify and\n"
    "            mqsign --public-key read it\n"
    "\n"
    "  --variant V  a key pair of the standard UOV instead: DIR/secret_key.bin\n"
    "            (owner-only) and DIR/public_key.bin, the standard's bytes. V, in\n"
    "            any case: " + standard_variant_lines() + "\n"
    "            A name without -r3 is round 2's set, with -r3 round 3's; only\n"
    "            round 2 is held to published known-answer digests. --seed N\n"
    "            makes sk_seed from N: anyone who knows N has the secret key\n"
    "\n"
    "Exit status: 0 written; 1 a file could not be written, or a key pair is\n"
    "already there; 2 a command line or sizes it does not take.\n"
    "Options: -h, --help  this text;  --version  the version\n";

const std::string kSignHelp =
    "usage: mqsign --key PRIVATE_KEY --message FILE --out DIR [--public-key PUBLIC_KEY] [--seed N]\n"
    "              [--force]\n"
    "       mqsign --key DIR/secret_key.bin [--variant VARIANT] --message FILE --out DIR\n"
    "              [--public-key PUBLIC_KEY] [--seed N] [--force]\n"
    "\n"
    "Signs FILE: its hash values are the first m bytes of SHAKE256 of its bytes\n"
    "(read as it streams; FILE must be a regular file); writes them with the\n"
    "signature to DIR/signature_and_hash.txt, the signature and hash value file\n"
    "the verifiers read. Each signature is checked with the public key before it\n"
    "is written, so that a damaged private key or one of another pair writes\n"
    "nothing: PUBLIC_KEY, by default public_key.txt beside PRIVATE_KEY.\n"
    "\n"
    "  --seed N  repeatable signatures from N (0 to 18446744073709551615), for\n"
    "            tests and examples only. The vinegar values are SHAKE256 of the\n"
    "            hash, bytes of the generator (the system's, or N's), a digest of\n"
    "            the private key and a counter: one N never gives two messages the\n"
    "            same ones, which would give away the private key\n"
    "  --force   replace a signature file already in DIR (kept otherwise), keeping\n"
    "            its permissions; a read-only one is kept all the same\n"
    "\n"
    "A secret key of the standard UOV (mqkeygen --variant) signs as the standard\n"
    "does (s and a 16-byte salt, from SHAKE256 of FILE's bytes and the salt) and\n"
    "writes DIR/signature.bin, s || salt, once the public key (public_key.bin\n"
    "beside the secret key, or PUBLIC_KEY) has checked it. The variant is told\n"
    "by the key's size; a 32-byte pkc-skc secret key names no set, so --variant\n"
    "names it. --seed N then draws the salt from N.\n"
    "\n"
    "Exit status: 0 written; 1 the signature did not check with the public key\n"
    "(or the keys are not of one size), or the file was not written (or is already\n"
    "there); 2 a command line it does not take, or a key or message file that\n"
    "cannot be read or used.\n"
    "Options: -h, --help  this text;  --version  the version\n";

// The statuses named at the end are what run_mqverify returns: kInvalid for a signature that does
// not check, kUnusableInput for files it cannot use. Change the text and the constants together.
const std::string kVerifyHelp =
    "usage: mqverify --key PUBLIC_KEY --message FILE --signature SIGNATURE_FILE [--variant VARIANT]\n"
    "\n"
    "Checks a signature of FILE: hashes FILE itself (the first m bytes of\n"
    "SHAKE256 of its bytes, read as it streams) and evaluates the public key at\n"
    "the signature of SIGNATURE_FILE (the signature and hash value file mqsign\n"
    "writes). The hash values stored in SIGNATURE_FILE are not used: FILE's own\n"
    "hash must match. PUBLIC_KEY: any public key mqkeygen writes.\n"
    "\n"
    "A public key of the standard UOV (DIR/public_key.bin of mqkeygen --variant)\n"
    "checks the standard's signature (SIGNATURE_FILE holds s || salt, as mqsign\n"
    "writes signature.bin). The variant is told by the sizes of the key and the\n"
    "signature, or named with --variant where they name several.\n"
    "\n"
    "Exit status: 0 valid; 1 invalid; 2 a command line it does not take, or a\n"
    "key, message or signature file that cannot be used.\n"
    "Options: -h, --help  this text;  --version  the version\n";

// A numeric option by the shared rule; false with the message on `err`.
template <class T>
bool number(const std::optional<std::string>& text, const char* option, std::uint64_t high, std::optional<T>& value,
            const char* program, std::ostream& err) {
    // An option that was not given is no error: value stays empty, and the caller tells "absent"
    // from "0" by that.
    if (!text) return true;
    std::string problem;
    // The range is 0 to high, both ends for the caller to rely on: a size is refused here above
    // kMaxVariables, before any arithmetic is done with it.
    const std::optional<std::uint64_t> read = option_number(option, *text, 0, high, problem);
    if (!read) {
        err << program << ": " << problem << "\n";
        return false;
    }
    // The cast loses nothing as long as high fits T, which each caller has to see to:
    // kMaxVariables goes with int and UINT64_MAX with std::uint64_t.
    value = static_cast<T>(*read);
    return true;
}

std::unique_ptr<RandomSource> random_source(const std::optional<std::uint64_t>& seed, const char* program,
                                            std::ostream& err) {
    // Without --seed the bytes come from the system. The caller owns the source and must keep it
    // for as long as anything holds a reference to it, as WatchedRandom does.
    if (!seed) return std::make_unique<SystemRandom>();
    // The warning is given where the seeded source is made, so no caller of this function can use
    // a seed without saying so.
    err << program << ": --seed " << *seed
        << ": deterministic output for tests and examples only; not secret\n";
    return std::make_unique<SeededRandom>(*seed);
}

// Notes whether the source it passes on ever failed.
class WatchedRandom : public RandomSource {
public:
    // Keeps a reference, not a copy: the wrapped source must outlive this object.
    explicit WatchedRandom(RandomSource& source) : source_(source) {}
    bool fill(std::uint8_t* bytes, std::size_t count) override {
        const bool ok = source_.fill(bytes, count);
        // Once set, the flag stays set: a fill that fails and a later one that succeeds still
        // leave failed() true.
        failed_ = failed_ || !ok;
        return ok;
    }
    bool failed() const { return failed_; }

private:
    RandomSource& source_;
    bool failed_ = false;
};

// No core dump of a process that holds a private key: a crash would
// otherwise write the key to disk.
void keep_out_of_core_dumps() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

// Below the sizes the help calls real: why, or "" (the text's rule).
std::string test_size_reasons(const Parameters& p) {
    constexpr int kRealHashBits = 128;
    // A hash value is one field element, so it counts 4 bits over GF(16) and 8 over GF(256). With
    // m = 16 that is 64 bits over GF(16), which is reported, and 128 over GF(256), which is not.
    const int bits = (p.field == 16 ? 4 : 8) * p.m();
    std::string reasons;
    if (bits < kRealHashBits)
        reasons = "a hash of " + std::to_string(bits) + " bits, fewer than " + std::to_string(kRealHashBits);
    // For UOV, v1 and o1 hold the sizes given as --v and --o. Both reasons can apply at once and
    // are then joined with "; ". Equality counts as too small: v = 20 with o = 20 is reported.
    if (p.scheme() == Scheme::uov && p.v1() <= p.o1()) reasons += (reasons.empty() ? "" : "; ") + std::string("v <= o");
    return reasons;
}

// Takes the sizes from the polynomial set itself, so the same text serves a public key's P and a
// private key's F.
std::string key_sizes(const mq::PolynomialSet<std::uint8_t>& p) {
    return "n = " + std::to_string(p.n) + ", m = " + std::to_string(p.count);
}

}  // namespace

int run_mqkeygen(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    // Comes before anything else, so that the setting is in force by the time a key is in memory.
    keep_out_of_core_dumps();
    // A status here means the run is already over, with help or version printed or the arguments
    // refused; an empty optional means carry on.
    if (const auto status = require_arguments(args, "mqkeygen", kKeygenHelp, out, err)) return *status;
    // The standard's keys get a parser of their own that knows just these four options, so
    // --scheme, the sizes and the other toolkit options are not declared beside --variant.
    if (names_standard_variant(args)) {
        CLI::App app("mqkeygen");
        // Called without a name, this takes away CLI11's built-in help option; the help text is
        // the one passed to require_arguments.
        app.set_help_flag();
        std::string variant, dir;
        std::optional<std::string> seed_text;
        bool force = false;
        app.add_option("--variant", variant)->required();
        app.add_option("--out", dir)->required();
        app.add_option("--seed", seed_text);
        app.add_flag("--force", force);
        if (const auto status = parse_command_line(app, args, "mqkeygen", out, err)) return *status;
        std::optional<std::uint64_t> seed;
        if (!number(seed_text, "--seed", UINT64_MAX, seed, "mqkeygen", err)) return kUsageError;
        // standard_keygen is given the seed itself, so random_source, which prints this warning
        // elsewhere, is not called on this path.
        if (seed)
            err << "mqkeygen: --seed " << *seed << ": deterministic output for tests and examples only; not secret\n";
        return standard_keygen(variant, dir, seed, force, out, err);
    }
    CLI::App app("mqkeygen");
    app.set_help_flag();
    std::string scheme_text, structure_text = "plain";
    app.add_option("--scheme", scheme_text)->required()->check(CLI::IsMember({"uov", "rainbow"}));
    // The signer's structures by their words, "lrs" as the recurrence.
    std::vector<std::string> structure_words;
    // The accepted words come from the tables in mq, so a structure that gets its signer flag
    // there is accepted here with no change. Rows without the flag are left out of all three
    // passes.
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer) structure_words.emplace_back(row.word);
    for (const mq::StructureRow& row : mq::structures())
        if (row.signer && row.alias != nullptr) structure_words.emplace_back(row.alias);
    // A plain form's word ("standard", "alternative") names the plain structure.
    for (const mq::FormRow& row : mq::forms())
        if (const mq::StructureRow* s = mq::structure_of_form_word(row.word); s != nullptr && s->signer)
            structure_words.emplace_back(row.word);
    // This check is what lets the lookup further down dereference its result: a word outside the
    // list does not get past the parse.
    app.add_option("--structure", structure_text)->check(CLI::IsMember(structure_words));
    std::optional<std::string> expander_text;
    app.add_option("--expander", expander_text)
        ->check(CLI::IsMember({mq::expander_word(mq::Expander::aes128ctr), mq::expander_word(mq::Expander::shake256)}));
    std::string field_text = "256";
    app.add_option("--field", field_text)->check(CLI::IsMember({"256", "16"}));
    // The sizes are read as text and not as int, so that number() applies one rule and one wording
    // to every numeric option. The optionals keep apart a size left out and a size given.
    std::optional<std::string> v_text, o_text, v1_text, o1_text, o2_text, seed_text;
    app.add_option("--v", v_text);
    app.add_option("--o", o_text);
    app.add_option("--v1", v1_text);
    app.add_option("--o1", o1_text);
    app.add_option("--o2", o2_text);
    std::string dir;
    app.add_option("--out", dir)->required();
    app.add_option("--seed", seed_text);
    bool force = false, compact = false;
    app.add_flag("--force", force);
    app.add_flag("--compact", compact);
    if (const auto status = parse_command_line(app, args, "mqkeygen", out, err)) return *status;
    std::optional<int> v, o, v1, o1, o2;
    std::optional<std::uint64_t> seed;
    const auto size = [&](const std::optional<std::string>& text, const char* option, std::optional<int>& value) {
        return number(text, option, kMaxVariables, value, "mqkeygen", err);
    };
    // The chain stops at the first value that fails, so one message is printed even when several
    // options are wrong.
    if (!size(v_text, "--v", v) || !size(o_text, "--o", o) || !size(v1_text, "--v1", v1) ||
        !size(o1_text, "--o1", o1) || !size(o2_text, "--o2", o2) ||
        !number(seed_text, "--seed", UINT64_MAX, seed, "mqkeygen", err))
        return kUsageError;
    // The parser let through "uov" and "rainbow" only, so anything else is Rainbow here.
    const Scheme scheme = scheme_text == "uov" ? Scheme::uov : Scheme::rainbow;
    const char* meant = mq::alias_for(mq::structures(), structure_text);
    // A match among the form words takes the place of what the alias lookup found. Either way the
    // user is told which structure the word was taken for.
    if (const mq::StructureRow* row = mq::structure_of_form_word(structure_text)) meant = row->word;
    if (meant != nullptr) {
        err << "mqkeygen: --structure: " << structure_text << " is taken as " << meant << "\n";
        // From here on the text is the structure's own word, the one structure_named is asked for.
        structure_text = meant;
    }
    const Structure structure = *mq::structure_named(structure_text);
    // An expander for a structure without a seed is refused rather than ignored, so that nobody
    // believes it had an effect.
    if (expander_text && !mq::is_seeded(structure)) {
        err << "mqkeygen: --expander is for the structures seeded and cyclic-seeded\n";
        return kUsageError;
    }

    Parameters params;
    if (scheme == Scheme::uov) {
        // Exactly the two UOV sizes must be given: a missing one and a stray Rainbow one are both
        // refused. This asks only whether they were given, so --v 0 passes here and is left to
        // parameters_problem.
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
    // Without --expander the default already in params stands.
    if (expander_text) params.expander = *mq::expander_named(*expander_text);
    params.field = field_text == "16" ? 16 : 256;
    // Has to come before generate_key_pair, which answers parameters it does not take with an
    // empty pair; below, an empty pair is reported as a lack of random bytes.
    if (const std::string problem = parameters_problem(params); !problem.empty()) {
        err << "mqkeygen: " << scheme_name(scheme) << " " << structure_name(structure) << ": " << problem << "\n";
        return kUsageError;
    }
    // Only a warning: small keys are still made, and the exit status does not change.
    if (const std::string reasons = test_size_reasons(params); !reasons.empty())
        err << "mqkeygen: warning: a key for tests only (" << reasons << "); see mqkeygen --help\n";
    const auto tell = [&](const std::vector<std::string>& notes) {
        for (const std::string& note : notes) err << "mqkeygen: " << note << "\n";
    };
    tell(tidy_key_folder(dir));
    // Asked before the key pair is generated, so a refused run draws no keys.
    std::string kept = key_pair_kept(dir, kToolkitPair, force);
    // The compact key is replaced with the pair (or, without --compact, removed):
    // never left beside a pair it does not belong to.
    if (kept.empty()) kept = file_kept(dir, kCompactPublicKeyFile, force);
    if (!kept.empty()) {
        err << "mqkeygen: " << kept << "\n";
        return kFileError;
    }
    const std::string compact_path = (std::filesystem::path(dir) / kCompactPublicKeyFile).string();
    const auto random = random_source(seed, "mqkeygen", err);
    const KeyPair pair = generate_key_pair(params, *random);
    // An empty polynomial set is the only sign of failure generate_key_pair gives. With the
    // parameters checked above, it means that a draw failed or that the seed could not be
    // expanded.
    if (pair.public_key.p.count == 0) {
        err << "mqkeygen: no random bytes could be had\n";
        return kFileError;
    }
    std::vector<std::string> notes;
    // The lambda runs at once. It puts a failure's problem after the notes gathered on the way, so
    // that tell prints them all in order before the run ends.
    const bool written = [&] {
        const Outcome outcome = write_key_files(dir, pair, force, &notes);
        if (!outcome) notes.push_back(outcome.problem());
        return outcome.ok();
    }();
    tell(notes);
    if (!written) return kFileError;
    if (compact) {
        // The pair is already on disk by now. If the compact file fails, the status is kFileError
        // but the two key files stay.
        if (const Outcome outcome = write_compact_key_file(dir, pair.public_key, force); !outcome) {
            err << "mqkeygen: " << outcome.problem() << "\n";
            return kFileError;
        }
    } else if (force && ::unlink(compact_path.c_str()) == 0) {
        // unlink returns 0 only when it removed a file, so a folder that had no compact key gives
        // no message.
        err << "mqkeygen: removed " << compact_path << ", the replaced pair's compact public key\n";
    }
    out << "mqkeygen: " << scheme_name(scheme) << " " << structure_name(structure);
    if (mq::is_seeded(structure))
        out << " (" << mq::expander_word(params.expander) << ")";
    // The field is named only when it is not the default, so a GF(256) key's line has no mention
    // of it.
    if (params.field != 256) out << " GF(" << params.field << ")";
    out << " key pair, n = " << params.n()
        << ", m = " << params.m() << ": " << dir << "/" << kPrivateKeyFile << ", " << dir << "/" << kPublicKeyFile;
    if (compact) out << ", " << compact_path;
    out << "\n";
    return 0;
}

int run_mqsign(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    keep_out_of_core_dumps();
    if (const auto status = require_arguments(args, "mqsign", kSignHelp, out, err)) return *status;
    CLI::App app("mqsign");
    app.set_help_flag();
    std::string key_path, message_path, dir, public_path;
    app.add_option("--key", key_path)->required();
    app.add_option("--message", message_path)->required();
    app.add_option("--out", dir)->required();
    app.add_option("--public-key", public_path);
    std::optional<std::string> seed_text, variant;
    app.add_option("--seed", seed_text);
    app.add_option("--variant", variant);
    bool force = false;
    app.add_flag("--force", force);
    if (const auto status = parse_command_line(app, args, "mqsign", out, err)) return *status;
    std::optional<std::uint64_t> seed;
    if (!number(seed_text, "--seed", UINT64_MAX, seed, "mqsign", err)) return kUsageError;
    // Before anything is read: a signature already there is kept.
    const bool standard = variant || standard_file(key_path, true);
    // The two kinds of signature go to files of different names, so the kind of key has to be
    // settled before this check can ask about the right one.
    if (const std::string present = file_kept(dir, standard ? kStandardSignatureFile : kSignatureFile, force);
        !present.empty()) {
        err << "mqsign: " << present << "\n";
        return kFileError;
    }
    if (standard) {
        // The source lives in this block and is passed by reference; it is destroyed only after
        // standard_sign has returned.
        const auto random = random_source(seed, "mqsign", err);
        return standard_sign(key_path, variant, message_path, dir, public_path, force, *random, out, err);
    }

    const Checked<PrivateKey> key_read = read_private_key_file(key_path);
    if (!key_read) {
        err << "mqsign: " << key_read.problem() << "\n";
        return kUnusableInput;
    }
    // Refers to the key inside key_read, which has to stay in scope; the key's large matrices are
    // not copied.
    const PrivateKey& key = *key_read;
    // For keys/private_key.txt this gives keys/public_key.txt. A bare file name has an empty
    // parent path, and the default is then public_key.txt in the current directory.
    if (public_path.empty()) public_path = (std::filesystem::path(key_path).parent_path() / kPublicKeyFile).string();
    const Checked<PublicKey> public_read = read_public_key_file(public_path);
    if (!public_read) {
        err << "mqsign: " << public_read.problem()
            << " (each signature is checked with the public key; --public-key names it)\n";
        return kUnusableInput;
    }
    const PublicKey& public_key = *public_read;
    std::string problem;
    // Must come before signing and verifying: the signature will have the private key's n values
    // and the hash its m, and verify evaluates the public key on both.
    if (public_key.p.n != key.params.n() || public_key.p.count != key.params.m()) {
        err << "mqsign: the public key " << public_path << " (" << key_sizes(public_key.p)
            << ") is not of the private key's sizes (" << key_sizes(key.f) << ")\n";
        return kFileError;
    }
    // Equal n and m say nothing about the field, since a GF(16) key and a GF(256) key can have the
    // same sizes.
    if (public_key.params.field != key.params.field) {
        err << "mqsign: the public key " << public_path << " is of GF(" << public_key.params.field
            << "), the private key of GF(" << key.params.field << ")\n";
        return kFileError;
    }
    // The private key decides how many values are made and over which field. A failure is told
    // through problem, not by the returned vector.
    const std::vector<std::uint8_t> hash = message_file_hash(message_path, key.params.m(), problem, key.params.field);
    if (!problem.empty()) {
        err << "mqsign: " << problem << "\n";
        return kUnusableInput;
    }
    // Made only after the keys and the message have been read, so a run that ends on a bad input
    // does not print the --seed warning first.
    const auto random = random_source(seed, "mqsign", err);
    // sign() gives just an empty vector on failure. The wrapper remembers whether the source
    // failed, and draws how many attempts were made, so that the message can name the cause.
    WatchedRandom watched(*random);
    const Signer signer(key);
    int draws = 0;
    const std::vector<std::uint8_t> signature = signer.sign(hash, watched, &draws);
    if (signature.empty()) {
        // Fewer draws than the bound: a draw's bytes could not be had (SHAKE256 failed).
        err << (watched.failed() || draws < kMaxVinegarDraws ? "mqsign: no random bytes could be had\n"
                                 : "mqsign: " + key_path + ": every vinegar draw gave a singular system: the key "
                                   "cannot sign\n");
        return kFileError;
    }
    // Equal sizes and field do not make the two keys a pair; only a signature that checks shows
    // that they fit. It comes before the write, so a failure leaves the output folder as it was.
    if (!verify(public_key, signature, hash)) {
        err << "mqsign: the signature does not verify with the public key " << public_path
            << ": the private key is damaged or not that key's pair; nothing written\n";
        return kFileError;
    }
    std::vector<std::string> notes;
    const Outcome written = write_signature_file(dir, hash, signature, force, &notes);
    // The problem joins the notes and the loop prints them all, so notes made before a failed
    // write are not lost.
    if (!written) notes.push_back(written.problem());
    for (const std::string& note : notes) err << "mqsign: " << note << "\n";
    if (!written) return kFileError;
    out << "mqsign: " << dir << "/" << kSignatureFile << "\n";
    return 0;
}

int run_mqverify(const Arguments& args, std::istream&, std::ostream& out, std::ostream& err) {
    // Unlike the other two programs, this one does not turn core dumps off first: it reads no
    // private key.
    if (const auto status = require_arguments(args, "mqverify", kVerifyHelp, out, err)) return *status;
    CLI::App app("mqverify");
    app.set_help_flag();
    std::string key_path, message_path, signature_path;
    app.add_option("--key", key_path)->required();
    app.add_option("--message", message_path)->required();
    app.add_option("--signature", signature_path)->required();
    std::optional<std::string> variant;
    app.add_option("--variant", variant);
    if (const auto status = parse_command_line(app, args, "mqverify", out, err)) return *status;
    // Where mqsign passes true for a secret key, this passes false, since the key here is a public
    // one. Naming a variant chooses the standard's path whatever the file looks like.
    if (variant || standard_file(key_path, false))
        return standard_verify(key_path, variant, message_path, signature_path, out, err);

    const Checked<PublicKey> key_read = read_public_key_file(key_path);
    if (!key_read) {
        err << "mqverify: " << key_read.problem() << "\n";
        return kUnusableInput;
    }
    const PublicKey& key = *key_read;
    // The key is read first because its m and n say how many hash and signature values the file
    // must hold; a file made for other sizes is unusable input, not an invalid signature.
    const Checked<std::vector<std::uint8_t>> signature = read_signature_file(signature_path, key.p.count, key.p.n);
    if (!signature) {
        err << "mqverify: " << signature.problem() << "\n";
        return kUnusableInput;
    }
    std::string problem;
    // The hash is made anew from the message with the key's m and field, so a message changed
    // after signing is found by verify below.
    const std::vector<std::uint8_t> hash = message_file_hash(message_path, key.p.count, problem, key.params.field);
    if (!problem.empty()) {
        err << "mqverify: " << problem << "\n";
        return kUnusableInput;
    }
    if (!verify(key, *signature, hash)) {
        // "Invalid" is an answer and not a failure to work, so it goes to out like "valid" does;
        // unusable files are reported on err. A script can tell the two apart by the status,
        // kInvalid or kUnusableInput.
        out << "mqverify: invalid: the signature in " << signature_path << " is not one of " << message_path
            << " under " << key_path << "\n";
        return kInvalid;
    }
    out << "mqverify: valid: " << message_path << " is signed under " << key_path << "\n";
    return 0;
}

}  // namespace mqkit::sign
