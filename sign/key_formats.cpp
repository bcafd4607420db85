/*
 * Carries keys and signatures between memory and their files, leaving the syntax of each format to
 * keyfiles and adding the choice of format, the parameters and the checks. Writing picks a section
 * writer from the scheme and structure, then ends a key with its field record. Reading goes in
 * stages: the path must be a regular file within a size limit, its format is recognised, the
 * reader for that format fills the key, and checks on the finished key come last. A refusal at any
 * stage travels up as text in a Checked value, and the outermost read functions put the path in
 * front.
 */
#include "sign/key_formats.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "keyfiles/formats.hpp"
#include "sign/compact_keys.hpp"
#include "sign/seed_given.hpp"

namespace mqkit::sign {

using keyfiles::Format;

namespace {

// Copies just the entries that for_stored_entry visits, in the order it visits them; the others
// are left to the seed. read_seeded_public_key walks the same order to put the values back, so the
// two must change together.
keyfiles::SeededPublicKey seeded_file_contents(const PublicKey& key) {
    const Parameters& p = key.params;
    keyfiles::SeededPublicKey file{p.structure, p.expander, p.scheme(), p.v1(), p.o1(), p.o2(), key.seed, {}};
    file.stored.resize(static_cast<std::size_t>(p.m()));
    for (int k = 0; k < p.m(); ++k)
        for_stored_entry(p, k, [&](int r, int c) { file.stored[static_cast<std::size_t>(k)].push_back(key.p.at(k, r, c)); });
    return file;
}

// A key of GF(16) ends with the field record; one of GF(256) has none, so
// its file is what it always was.
void write_field_record(std::ostream& file, const Parameters& p) {
    if (p.field != 256) file << "field\n" << p.field << "\n";
}

// The seeded test comes first, so a seeded key takes the seeded format whatever its scheme. A
// recurrence key is written with its connection as well, which the reader hands back beside the
// polynomials.
void write_public_key_sections(std::ostream& file, const PublicKey& key) {
    const Parameters& p = key.params;
    if (is_seeded(p.structure)) return keyfiles::write_seeded_public_key(file, seeded_file_contents(key));
    if (p.structure == Structure::recurrence) return keyfiles::write_lrs_public_key(file, key.p, key.connection);
    if (p.scheme() == Scheme::rainbow && p.structure == Structure::cyclic) {
        // Positional, and in another order than the sizes of the Rainbow private key below: here
        // the o sizes come first, there v1 does.
        const keyfiles::RainbowCounts counts{p.o1(), p.o2(), p.v1(), p.v2(), p.m(), p.n()};
        return keyfiles::write_rbcyclic_public_key(file, counts, key.p);
    }
    keyfiles::write_uov_public_key(file, keyfiles::row_form(key.p));
}

void write_private_key_sections(std::ostream& file, const PrivateKey& key) {
    const Parameters& p = key.params;
    if (p.scheme() == Scheme::uov) {
        // Its arrays are wiped when they go.
        return keyfiles::write_private_key(file, keyfiles::uov_private_arrays(p.v1(), key.f, key.t, key.c));
    }
    keyfiles::write_rainbow_private_key(file, {p.v1(), p.o1(), p.o2()}, key.f, key.t, key.c);
}

}  // namespace

void write_public_key(std::ostream& file, const PublicKey& key) {
    write_public_key_sections(file, key);
    write_field_record(file, key.params);
}

void write_private_key(std::ostream& file, const PrivateKey& key) {
    write_private_key_sections(file, key);
    write_field_record(file, key.params);
}

void write_signature(std::ostream& file, const std::vector<std::uint8_t>& hash,
                     const std::vector<std::uint8_t>& signature) {
    // Widens each byte to the int the file's struct holds. The bytes are unsigned, so 0xff becomes
    // 255 and not -1.
    keyfiles::write_signature_and_hash(file, {std::vector<int>(hash.begin(), hash.end()),
                                              std::vector<int>(signature.begin(), signature.end())});
}

namespace {

// Copies the text at once, since a later strerror call may overwrite the buffer it returns.
std::string reason(int error) { return std::strerror(error); }

// "" when `path` is a regular file of at most `limit` bytes, else why not.
std::string readable_file_problem(const std::string& path, const char* what, long long limit) {
    // Opened (without waiting on a pipe) to learn whether it can be read at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // The short circuit keeps fstat away from a descriptor of -1, so errno still belongs to the
    // call that failed.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return "cannot read the " + std::string(what) + " file " + path + ": " + reason(error);
    }
    ::close(fd);
    // Opening is not proof enough: a directory also opens read-only. The size test below needs
    // this one first, as st_size tells the length of the contents only for a regular file.
    if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
    // A file of exactly `limit` bytes passes, and so does an empty one, which is left to the
    // format recognition.
    if (st.st_size > limit)
        return path + ": " + std::to_string(st.st_size) + " bytes, more than any " + what + " file (at most " +
               std::to_string(limit) + ")";
    return "";
}

Checked<PrivateKey> read_rainbow_private_key(const std::string& path) {
    // Not const, because the arrays are moved out below; from a const value std::move would
    // quietly copy the secret arrays instead.
    Checked<keyfiles::RainbowPrivateKey> read =
        keyfiles::read_rainbow_private_key(path, [](const keyfiles::RainbowSizes& sizes) {
            // The sizes are judged from inside the reader, through this callback, on parameters
            // without the file's field. The field is added by over() once the read has succeeded.
            return parameters_problem(Parameters::rainbow(Structure::plain, sizes.v1, sizes.o1, sizes.o2));
        });
    if (!read) return Checked<PrivateKey>::refused(read);
    PrivateKey key;
    key.params = Parameters::rainbow(Structure::plain, read->sizes.v1, read->sizes.o1, read->sizes.o2).over(read->field);
    key.f = std::move(read->f);
    key.t = std::move(read->t);
    key.c = std::move(read->c);
    return key;
}

Checked<PrivateKey> read_uov_private_key(const std::string& path) {
    const Checked<keyfiles::PrivateKey> read = keyfiles::read_uov_private_key_strictly(path);
    if (!read) return Checked<PrivateKey>::refused(read);
    const keyfiles::PrivateKey& a = *read;
    PrivateKey key;
    key.params = Parameters::uov(Structure::plain, a.v, a.o).over(a.field);
    // Checked here, after the read and with the field included, and before uov_central_map builds
    // the central map, so that it works only on accepted sizes.
    if (std::string why = parameters_problem(key.params); !why.empty())
        return Checked<PrivateKey>::refused("sizes v = " + std::to_string(a.v) + ", o = " + std::to_string(a.o) +
                                            ": " + why);
    key.f = keyfiles::uov_central_map(a);
    key.t.assign(a.coefft.begin(), a.coefft.end());
    key.c.assign(a.coeffv.begin(), a.coeffv.end());
    return key;
}

// Serves both the size check on the head and the finished key, so both see the same sizes. It
// leaves out the field, which the caller adds, and drops o2 for UOV.
Parameters seeded_parameters(const keyfiles::SeededPublicKey& head) {
    Parameters p = head.scheme == Scheme::uov ? Parameters::uov(head.structure, head.v1, head.o1)
                                              : Parameters::rainbow(head.structure, head.v1, head.o1, head.o2);
    p.expander = head.expander;
    return p;
}

// The whole public key of a seeded key file: its stored part, then the seed's.
Checked<PublicKey> read_seeded_public_key(const std::string& path) {
    const Checked<keyfiles::SeededPublicKey> checked = keyfiles::read_seeded_public_key(
        path,
        [](const keyfiles::SeededPublicKey& head) -> Checked<std::vector<long long>> {
            using Counts = Checked<std::vector<long long>>;
            const Parameters p = seeded_parameters(head);
            // seeded_parameters ignores o2 for UOV, so parameters_problem could not notice it: a
            // head with o2 = 5 would give the same parameters as one with o2 = 0.
            if (head.scheme == Scheme::uov && head.o2 != 0)
                return Counts::refused("o2 = " + std::to_string(head.o2) + ": UOV has o2 = 0");
            if (std::string why = parameters_problem(p); !why.empty())
                return Counts::refused("sizes v1 = " + std::to_string(head.v1) + ", o1 = " + std::to_string(head.o1) +
                                       ", o2 = " + std::to_string(head.o2) + ": " + why);
            // Tells the reader how many stored values belong to each of the m polynomials. It
            // comes after the size check because the loop and stored_entries rely on accepted
            // sizes.
            std::vector<long long> counts;
            for (int k = 0; k < p.m(); ++k) counts.push_back(stored_entries(p, k));
            return counts;
        });
    if (!checked) return Checked<PublicKey>::refused(checked);
    const keyfiles::SeededPublicKey& read = *checked;
    PublicKey key;
    key.params = seeded_parameters(read).over(read.field);
    key.seed = read.seed;
    key.p = mq::PolynomialSet<std::uint8_t>(key.params.m(), key.params.n());
    for (int k = 0; k < key.params.m(); ++k) {
        const std::vector<std::uint8_t>& stored = read.stored[static_cast<std::size_t>(k)];
        // Starts again for each polynomial. stored[at++] has no bounds check: it relies on the
        // list holding as many values as for_stored_entry visits, which is the count
        // stored_entries gave the reader.
        std::size_t at = 0;
        for_stored_entry(key.params, k, [&](int r, int c) { key.p.at(k, r, c) = stored[at++]; });
    }
    try {
        // An ExpanderError becomes a refusal like the others, and the partly filled key is dropped
        // with it. Exceptions of other types pass through to the caller.
        expand_seed_given(key.params, key.seed, key.p);
    } catch (const mq::ExpanderError& e) {
        return Checked<PublicKey>::refused(std::string("the seed cannot be expanded: ") + e.what());
    }
    return key;
}

// A public key of one of the unseeded formats, with the parameters its
// format tells.
Checked<PublicKey> read_unseeded_public_key(const std::string& path, Format format) {
    // The last branch takes every other format for Rainbow, so the caller must have sorted out
    // private keys, signatures, seeded and compact keys before. The parameters below are chosen by
    // the same cases and must stay in step.
    const Checked<keyfiles::PublicKeyFile> read =
        format == Format::uov_public_key   ? keyfiles::read_uov_public_key_strictly(path)
        : format == Format::lrs_public_key ? keyfiles::read_lrs_public_key_strictly(path)
                                           : keyfiles::read_rainbow_public_key_strictly(path);
    if (!read) return Checked<PublicKey>::refused(read);
    PublicKey key;
    key.params = format == Format::uov_public_key   ? Parameters::uov(Structure::plain, read->v1, read->o1)
                 : format == Format::lrs_public_key ? Parameters::uov(Structure::recurrence, read->v1, read->o1)
                                                    : Parameters::rainbow(Structure::cyclic, read->v1, read->o1, read->o2);
    // Set before the check, so that parameters_problem judges the sizes together with the field.
    key.params.field = read->field;
    if (std::string why = parameters_problem(key.params); !why.empty())
        return Checked<PublicKey>::refused("sizes v1 = " + std::to_string(key.params.v1()) + ", o1 = " +
                                           std::to_string(key.params.o1()) + ", o2 = " +
                                           std::to_string(key.params.o2()) + ": " + why);
    key.p = read->p;
    key.connection = read->connection;
    return key;
}

}  // namespace

// A file that is not recognised and one recognised as something else, such as a public key, get
// the same refusal. The early return adds no prefix because readable_file_problem already names
// the path.
Checked<PrivateKey> read_private_key_file(const std::string& path) {
    if (std::string problem = readable_file_problem(path, "private key", kMaxPrivateKeyBytes); !problem.empty())
        return Checked<PrivateKey>::refused(problem);
    const Checked<Format> format = keyfiles::recognise_file(path);
    Checked<PrivateKey> key =
        format && *format == Format::rainbow_private_key ? read_rainbow_private_key(path)
        : format && *format == Format::uov_private_key   ? read_uov_private_key(path)
                                                         : Checked<PrivateKey>::refused(
                                                             "line 1: neither \"o\" (UOV) nor \"rainbow\"");
    // Runs for both schemes, on the assembled key rather than on the file's values.
    if (key)
        if (std::string problem = private_key_problem(*key); !problem.empty()) key = Checked<PrivateKey>::refused(problem);
    return std::move(key).prefixed(path + ": ");
}

Checked<PublicKey> read_public_key_file(const std::string& path) {
    if (std::string problem = readable_file_problem(path, "public key", kMaxPublicKeyBytes); !problem.empty())
        return Checked<PublicKey>::refused(problem);
    const Checked<Format> format = keyfiles::recognise_file(path);
    // The order of the && terms matters: *format may be used only once `format` is known to hold a
    // value. A private key or a signature file is recognised but still refused here.
    const bool known = format && !keyfiles::format_row(*format).private_key && *format != Format::signature_and_hash;
    if (!known)
        return Checked<PublicKey>::refused(
            path + ": not a public key of mqkeygen (its first lines are neither o, n, MPK / pk nor o1, ...)");
    Checked<PublicKey> key = *format == Format::seeded_public_key    ? read_seeded_public_key(path)
                             : *format == Format::compact_public_key ? read_compact_public_key(path, kMaxPublicKeyBytes)
                                                                     : read_unseeded_public_key(path, *format);
    if (key && (key->p.count <= 0 || key->p.n <= 0)) key = Checked<PublicKey>::refused("no polynomials or no variables");
    // Each entry takes a whole byte, so 16 to 255 would fit the type without being elements of
    // GF(16): 15 passes, 16 is refused. Over GF(256) every byte value is an element and nothing
    // needs checking. For a seeded key the expanded entries are covered too.
    if (key && key->params.field == 16)
        for (const auto* values : {&key->p.entries, &key->connection})
            for (const std::uint8_t x : *values)
                if (x > 15) {
                    // This assignment replaces the key whose arrays the loops are walking, so the
                    // function must return at once and not go on to the next entry.
                    key = Checked<PublicKey>::refused("an entry is " + std::to_string(x) +
                                                      ", not an element of GF(16) (0 to 15)");
                    return std::move(key).prefixed(path + ": ");
                }
    return std::move(key).prefixed(path + ": ");
}

// m and n are the value counts handed to the strict reader. The file's hash is read along with the
// signature but not returned, so the caller gets the signature alone.
Checked<std::vector<std::uint8_t>> read_signature_file(const std::string& path, int m, int n) {
    using Result = Checked<std::vector<std::uint8_t>>;
    if (std::string problem = readable_file_problem(path, "signature", kMaxSignatureBytes); !problem.empty())
        return Result::refused(problem);
    const Checked<keyfiles::SignatureAndHash> read =
        keyfiles::read_signature_and_hash_strictly(path, keyfiles::ValueCounts{m, n});
    if (!read) return Result::refused(path + ": " + read.problem());
    // Narrows each int back to a byte, the reverse of write_signature. The values must be within 0
    // to 255 by now, since 256 would turn into 0 without notice.
    return std::vector<std::uint8_t>(read->signature.begin(), read->signature.end());
}

}  // namespace mqkit::sign
