// mqkeygen --variant, and mqsign and mqverify with the standard UOV's binary
// keys (uov/): the standard's bytes in, the standard's bytes out.
#include "sign/standard_programs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/secret_memory.hpp"
#include "sign/key_files.hpp"
#include "keyfiles/formats.hpp"
#include "uov/formats.hpp"

namespace mqkit::sign {

namespace {

// kFileError and kInvalid share the value 1, but standard_verify returns 1 only when the signature
// fails the check; a key, signature or message it cannot use gives kUsageError there. Keygen and
// signing use 1 for work that could not be completed.
constexpr int kFileError = 1;
constexpr int kInvalid = 1;
constexpr int kUnusableInput = kUsageError;

// The largest file of `kind` any variant has: a longer file is refused
// without being read.
std::size_t largest(uov::Kind kind) {
    // The maximum runs over all variants because files are read before their variant is known. The
    // exact size is then matched by variant_of, or by the search for a checker in standard_sign.
    std::size_t most = 0;
    for (const uov::Variant& v : uov::variants()) most = std::max(most, uov::size_of(v, kind));
    return most;
}

// A regular file's bytes, at most `limit` of them (one more is read to tell
// an oversized file); false with the reason.
template <class Container>
bool read_file(const std::string& path, std::size_t limit, Container& bytes, std::string& problem) {
    // Precondition: `problem` is empty on entry, since the result at the end is read from it; text
    // left there would turn a good read into a false one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it concerns the very file that
    // is read below. A directory can be opened for reading and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = path + " is not a regular file";
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read before any byte arrives is no failure; the same read
        // is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = "cannot read " + path + ": " + std::strerror(errno);
            break;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        // The test comes after the chunk is appended, so a refused file leaves more than `limit`
        // bytes in `bytes`, by up to one chunk: with limit 4096 a first read of 16384 bytes is
        // kept whole. standard_file relies on this to tell a long file from one that failed to
        // read.
        if (bytes.size() > limit) {
            problem = path + " is longer than " + std::to_string(limit) + " bytes";
            break;
        }
    }
    // The chunk may hold secret key bytes, and the container's own wiping does not reach this
    // stack copy. The loop leaves by break, not return, so that errors pass through here too.
    wipe(chunk, sizeof chunk);
    ::close(fd);
    return problem.empty();
}

// The variant a file of `size` bytes of `kind` is: the one --variant names
// (its size checked), else the one set the size belongs to. nullptr with the
// reason otherwise. `hint` narrows a size several sets share (another file's
// variants), when given.
const uov::Variant* variant_of(const std::optional<std::string>& named, uov::Kind kind, std::size_t size,
                               const std::string& path, std::string& problem,
                               const std::vector<const uov::Variant*>* hint = nullptr) {
    if (named) {
        const uov::Variant* v = uov::variant_named(*named);
        if (v == nullptr) {
            problem = "--variant " + *named + ": not a variant; the variants: " + uov::variant_list();
            return nullptr;
        }
        // A named variant is still held to its exact size, so the readers that follow get a file
        // of the length the variant expects.
        if (const std::string why = uov::size_problem(*v, kind, size); !why.empty()) {
            problem = path + ": " + why;
            return nullptr;
        }
        return v;
    }
    std::vector<const uov::Variant*> found = uov::variants_of_size(kind, size);
    if (hint != nullptr && found.size() > 1) {
        std::vector<const uov::Variant*> both;
        // Keeps the variants that both files allow. If the key's size fits sets A and B and the
        // hint holds only B, `both` is {B} and the choice is settled.
        for (const uov::Variant* v : found)
            if (std::find(hint->begin(), hint->end(), v) != hint->end()) both.push_back(v);
        // An empty intersection leaves `found` as it was, so the hint can narrow the choice but
        // never turn a known key size into an unknown one. The caller has to check the other
        // file's size against the result.
        if (!both.empty()) found = both;
    }
    if (found.empty()) {
        problem = path + ": " + std::to_string(size) + " bytes is no " + uov::kind_word(kind) +
                  " of the standard UOV (see --help for the variants)";
        return nullptr;
    }
    // Formats of one set sign and verify alike; the first is taken.
    const bool one_set = std::all_of(found.begin(), found.end(),
                                     [&](const uov::Variant* v) { return v->set == found.front()->set; });
    // Several formats of one set are no ambiguity, but two sets are: they are listed and the user
    // must choose, rather than one being guessed.
    if (!one_set) {
        std::string names;
        for (const uov::Variant* v : found) names += (names.empty() ? "" : ", ") + std::string(v->name);
        problem = path + ": " + std::to_string(size) + " bytes is a " + uov::kind_word(kind) + " of " + names +
                  ": its size names no one variant; --variant says which";
        return nullptr;
    }
    return found.front();
}

}  // namespace

bool names_standard_variant(const Arguments& args) {
    // Both spellings count, `--variant NAME` and `--variant=NAME`; rfind from position 0 is a
    // prefix test, so `--variants` does not match. The arguments are searched before any parsing,
    // wherever they stand.
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--variant" || a.rfind("--variant=", 0) == 0; });
}

bool standard_file(const std::string& path, bool secret) {
    struct stat st {};
    // Anything but a regular file is answered before it is opened, since opening a named pipe for
    // reading could block.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    SecretString head;
    std::string problem;
    // read_file also returns false for a file longer than 4096 bytes, but then `head` holds more
    // than that. Only a failure with 4096 bytes or fewer is a real one.
    if (!read_file(path, 4096, head, problem) && head.size() <= 4096) return false;
    // Cuts the surplus of the last chunk, so that the recognition and the search for a zero byte
    // see the same first 4096 bytes however much was read.
    head.resize(std::min<std::size_t>(head.size(), 4096));
    if (keyfiles::recognise(std::string_view(head.data(), head.size()))) return false;
    const uov::Kind kind = secret ? uov::Kind::secret_key : uov::Kind::public_key;
    // The size comes from stat, as `head` holds just the start of the file.
    const auto size = static_cast<std::size_t>(st.st_size);
    // A size no variant has: still the standard's when the bytes are not text
    // and no larger than the largest such key (larger files are the text
    // readers' to refuse).
    return !uov::variants_of_size(kind, size).empty() ||
           (size <= largest(kind) && head.find('\0') != SecretString::npos);
}

int standard_keygen(const std::string& variant_name, const std::string& dir, std::optional<std::uint64_t> seed,
                    bool force, std::ostream& out, std::ostream& err) {
    const uov::Variant* v = uov::variant_named(variant_name);
    if (v == nullptr) {
        err << "mqkeygen: --variant " << variant_name << ": not a variant; the variants: " << uov::variant_list()
            << "\n";
        return kUsageError;
    }
    const auto tell = [&](const std::vector<std::string>& notes) {
        for (const std::string& note : notes) err << "mqkeygen: " << note << "\n";
    };
    tell(tidy_key_folder(dir));
    // Asked before any random bytes are drawn, so a refused run does not expand a key in vain.
    if (const std::string present = key_pair_kept(dir, kStandardPair, force); !present.empty()) {
        err << "mqkeygen: " << present << "\n";
        return kFileError;
    }
    SecretBytes sk_seed(uov::kSkSeedBytes);
    // A given seed makes the pair reproducible: the same seed and variant give the same sk_seed,
    // from which both files are derived. Without one the system's random bytes are used.
    const bool drawn = seed ? SeededRandom(*seed).fill(sk_seed.data(), sk_seed.size())
                            : system_random_bytes(sk_seed.data(), sk_seed.size());
    if (!drawn) {
        err << "mqkeygen: no random bytes could be had\n";
        return kFileError;
    }
    const uov::KeyMaterial key = uov::expand_secret_seed(*v, sk_seed);
    const uov::Bytes public_key = uov::public_key_bytes(key);
    const SecretBytes secret_key = uov::secret_key_bytes(key);
    std::vector<std::string> notes;
    const Outcome written = write_standard_key_files(dir, public_key, secret_key, force, &notes);
    // The failure joins the notes as the last of them, so whatever the writer noted before it is
    // told as well.
    if (!written) notes.push_back(written.problem());
    tell(notes);
    if (!written) return kFileError;
    out << "mqkeygen: " << v->name << " key pair (round " << v->round << "): " << dir << "/" << kStandardSecretKeyFile
        << ", " << dir << "/" << kStandardPublicKeyFile << "\n";
    return 0;
}

int standard_sign(const std::string& key_path, const std::optional<std::string>& variant_name,
                  const std::string& message_path, const std::string& dir, std::string public_path, bool force,
                  RandomSource& random, std::ostream& out, std::ostream& err) {
    std::string problem;
    SecretBytes secret;
    if (!read_file(key_path, largest(uov::Kind::secret_key), secret, problem)) {
        err << "mqsign: " << problem << "\n";
        return kUnusableInput;
    }
    const uov::Variant* v = variant_of(variant_name, uov::Kind::secret_key, secret.size(), key_path, problem);
    if (v == nullptr) {
        err << "mqsign: " << problem << "\n";
        return kUnusableInput;
    }
    std::optional<uov::SigningKey> key = uov::read_secret_key(*v, secret, problem);
    if (!key) {
        err << "mqsign: " << key_path << ": " << problem << "\n";
        return kUnusableInput;
    }
    // The public key checks each signature before it is written: the formats
    // of the secret key's set, the one its size names.
    if (public_path.empty())
        public_path = (std::filesystem::path(key_path).parent_path() / kStandardPublicKeyFile).string();
    uov::Bytes public_key;
    if (!read_file(public_path, largest(uov::Kind::public_key), public_key, problem)) {
        err << "mqsign: " << problem << " (each signature is checked with the public key; --public-key names it)\n";
        return kUnusableInput;
    }
    const uov::Variant* checker = nullptr;
    // Without --variant any format of the secret key's set will do, so the two keys may be stored
    // in different formats; with it the public key must be of that very variant.
    for (const uov::Variant* p : uov::variants_of_size(uov::Kind::public_key, public_key.size()))
        if (p->set == v->set && (!variant_name || p == v)) checker = p;
    if (checker == nullptr) {
        err << "mqsign: the public key " << public_path << " (" << public_key.size() << " bytes) is no public key of "
            << (variant_name ? v->name : v->set_name().c_str()) << "\n";
        return kFileError;
    }
    std::optional<uov::VerifyingKey> verifier = uov::read_public_key(*checker, public_key, problem);
    uov::Bytes message;
    if (!read_file(message_path, SIZE_MAX - 1, message, problem)) {
        err << "mqsign: " << problem << "\n";
        return kUnusableInput;
    }
    uov::Salt salt;
    // The salt is drawn anew for each call, so signing the same message twice normally gives
    // different signatures.
    if (!random.fill(salt.data(), salt.size())) {
        err << "mqsign: no random bytes could be had\n";
        return kFileError;
    }
    const std::optional<uov::Bytes> signature = key->sign(message, salt);
    if (!signature) {
        err << "mqsign: " << key_path << ": every vinegar try gave a singular system: the key cannot sign\n";
        return kFileError;
    }
    // The check stands before the write, so a signature that fails it never reaches the folder.
    if (!verifier || !verifier->verify(message, *signature)) {
        err << "mqsign: the signature does not verify with the public key " << public_path
            << ": the secret key is damaged or not that key's pair; nothing written\n";
        return kFileError;
    }
    std::vector<std::string> notes;
    const Outcome written = write_standard_signature_file(dir, *signature, force, &notes);
    if (!written) notes.push_back(written.problem());
    for (const std::string& note : notes) err << "mqsign: " << note << "\n";
    if (!written) return kFileError;
    out << "mqsign: " << v->set_name() << ": " << dir << "/" << kStandardSignatureFile << "\n";
    return 0;
}

int standard_verify(const std::string& key_path, const std::optional<std::string>& variant_name,
                    const std::string& message_path, const std::string& signature_path, std::ostream& out,
                    std::ostream& err) {
    std::string problem;
    uov::Bytes public_key, signature, message;
    if (!read_file(key_path, largest(uov::Kind::public_key), public_key, problem) ||
        !read_file(signature_path, largest(uov::Kind::signature), signature, problem)) {
        err << "mqverify: " << problem << "\n";
        return kUnusableInput;
    }
    // The signature's size serves as the hint for a key size that several sets share.
    const std::vector<const uov::Variant*> signed_by = uov::variants_of_size(uov::Kind::signature, signature.size());
    const uov::Variant* v =
        variant_of(variant_name, uov::Kind::public_key, public_key.size(), key_path, problem, &signed_by);
    if (v == nullptr) {
        err << "mqverify: " << problem << "\n";
        return kUnusableInput;
    }
    // Needed even after the hint, which is dropped when no variant fits both files, and is not
    // used at all when --variant names one.
    if (const std::string why = uov::size_problem(*v, uov::Kind::signature, signature.size()); !why.empty()) {
        err << "mqverify: " << signature_path << ": " << why << "\n";
        return kUnusableInput;
    }
    std::optional<uov::VerifyingKey> key = uov::read_public_key(*v, public_key, problem);
    if (!key) {
        err << "mqverify: " << key_path << ": " << problem << "\n";
        return kUnusableInput;
    }
    if (!read_file(message_path, SIZE_MAX - 1, message, problem)) {
        err << "mqverify: " << problem << "\n";
        return kUnusableInput;
    }
    if (!key->verify(message, signature)) {
        // The verdict, valid or not, goes to `out`; reasons why no verdict could be reached go to
        // `err`.
        out << "mqverify: invalid: the signature in " << signature_path << " is not one of " << message_path
            << " under " << key_path << " (" << v->set_name() << ")\n";
        return kInvalid;
    }
    out << "mqverify: valid: " << message_path << " is signed under " << key_path << " (" << v->set_name() << ")\n";
    return 0;
}

}  // namespace mqkit::sign
