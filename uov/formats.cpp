/*
 * Decides by length alone whether outside bytes can be a key or signature of a given variant, and
 * words the refusal when they cannot. The readers pass through sized, which takes its verdict from
 * size_problem; an empty message means acceptance, and only then is the key object or copy built.
 */
#include "uov/formats.hpp"

namespace mqkit::uov {

const char* kind_word(Kind kind) {
    switch (kind) {
        case Kind::public_key: return "public key";
        case Kind::secret_key: return "secret key";
        case Kind::signature: return "signature";
    }
    return "public key";
}

std::size_t size_of(const Variant& variant, Kind kind) {
    switch (kind) {
        case Kind::public_key: return variant.public_key_bytes();
        case Kind::secret_key: return variant.secret_key_bytes();
        case Kind::signature: return variant.signature_bytes();
    }
    return 0;
}

// Matches come in the order of variants(), which decides the one size_problem names.
std::vector<const Variant*> variants_of_size(Kind kind, std::size_t size) {
    std::vector<const Variant*> found;
    for (const Variant& v : variants())
        if (size_of(v, kind) == size) found.push_back(&v);
    return found;
}

// For example, 278432 bytes offered as a secret key of OV-Ip, which has 237896, are reported as
// the size of its public key.
std::string size_problem(const Variant& variant, Kind kind, std::size_t size) {
    const std::size_t expected = size_of(variant, kind);
    if (size == expected) return "";
    std::string text = "a " + std::string(kind_word(kind)) + " of " + variant.name + " has " +
                       std::to_string(expected) + " bytes, not " + std::to_string(size);
    // What the bytes could be instead: another kind of this variant first,
    // else the same kind of another variant.
    for (Kind other : {Kind::public_key, Kind::secret_key, Kind::signature})
        if (other != kind && size_of(variant, other) == size)
            return text + " (that is the size of its " + kind_word(other) + ")";
    const std::vector<const Variant*> others = variants_of_size(kind, size);
    // A seed-sized secret key fits every pkc-skc variant, so naming the first match would mislead;
    // the plain size message is returned instead.
    if (!others.empty() && !(kind == Kind::secret_key && size == kSkSeedBytes))
        return text + " (that is the size of a " + kind_word(kind) + " of " + others.front()->name + ")";
    return text;
}

namespace {

// Overwrites problem on success too, leaving it empty, so a message from an earlier call does not
// linger.
bool sized(const Variant& variant, Kind kind, ByteView bytes, std::string& problem) {
    problem = size_problem(variant, kind, bytes.size());
    return problem.empty();
}

}  // namespace

std::optional<VerifyingKey> read_public_key(const Variant& variant, ByteView bytes, std::string& problem) {
    if (!sized(variant, Kind::public_key, bytes, problem)) return std::nullopt;
    return VerifyingKey(variant, bytes);
}

std::optional<SigningKey> read_secret_key(const Variant& variant, ByteView bytes, std::string& problem) {
    if (!sized(variant, Kind::secret_key, bytes, problem)) return std::nullopt;
    return SigningKey(variant, bytes);
}

// Returns a copy of its own, independent of the caller's buffer; a signature of the right length
// passes here even if it would not verify.
std::optional<Bytes> read_signature(const Variant& variant, ByteView bytes, std::string& problem) {
    if (!sized(variant, Kind::signature, bytes, problem)) return std::nullopt;
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace mqkit::uov
