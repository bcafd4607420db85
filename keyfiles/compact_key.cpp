/*
 * Turns a compact public key into the bytes of its file and back. The writer lays out the magic,
 * three padded words, the sizes and the body, then hashes all of that into the closing digest. The
 * reader walks the same layout with a running offset, and each check relies on those before it:
 * the length before any fixed offset is read, the words before the sizes, the caller's layout
 * before the body size is used, and the digest last. Reading from a path only gathers the bytes up
 * to a limit and hands them to the parser.
 */
#include "keyfiles/compact_key.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "keyfiles/text.hpp"

namespace mqkit::keyfiles {

namespace {

// Every scheme other than uov is written as "rainbow"; the parser compares with the same two
// spellings.
const char* scheme_word(mq::Scheme scheme) { return scheme == mq::Scheme::uov ? "uov" : "rainbow"; }

// The word must not be longer than the field: width - word.size() is unsigned and would wrap
// round. "uov" in 8 bytes becomes the three letters and five zero bytes.
void put_word(std::string& out, std::string_view word, std::size_t width) {
    out.append(word);
    out.append(width - word.size(), '\0');
}

// Lowest byte first, so 256 in two bytes is 00 01. Bits above the given number of bytes are
// dropped, so the value has to fit.
void put_number(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

// Starts at the highest byte and shifts it up: 00 01 gives 1, then 1 << 8 | 0 = 256. The caller
// must have checked that the file reaches at + bytes.
std::uint64_t number_at(std::string_view file, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more would be sign-extended where char
    // is signed, and would spoil the higher bits.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
}

// The word of a zero-padded field, or why it is none ("" in `problem`).
std::string_view word_at(std::string_view file, std::size_t at, std::size_t width, const char* field,
                         std::string& problem) {
    const std::string_view raw = file.substr(at, width);
    // A word that fills its field has no zero byte: find then gives npos and substr keeps the full
    // width.
    const std::string_view word = raw.substr(0, raw.find('\0'));
    // Only zero bytes may follow the word, so that a head has a single spelling. `problem` is left
    // alone when the field is good, which lets several calls share one string.
    if (raw.find_first_not_of('\0', word.size()) != std::string_view::npos)
        problem = std::string("the ") + field + " field (bytes " + std::to_string(at) + " to " +
                  std::to_string(at + width - 1) + ") holds bytes after its word's zero padding";
    return word;
}

// An empty string means that the hash could not be computed; a digest that was made is 32 bytes
// long, so the two cannot be confused.
std::string digest_of(std::string_view bytes) {
    std::string digest(kCompactDigestBytes, '\0');
    if (!mq::shake256_of(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         reinterpret_cast<std::uint8_t*>(digest.data()), digest.size()))
        return {};
    return digest;
}

}  // namespace

// The order of the appends is the file format; parse_compact_public_key steps through the same
// widths. The digest is taken once everything else is in place, so it covers the magic and header
// as well as the body.
std::string compact_public_key_bytes(const CompactPublicKey& key) {
    const CompactHead& h = key.head;
    std::string out(kCompactMagic);
    put_word(out, scheme_word(h.scheme), kCompactSchemeBytes);
    put_word(out, mq::structure_word(h.structure), kCompactWordBytes);
    // A key without an expander gets 16 zero bytes here, whatever head.expander holds; the parser
    // refuses anything else for such a structure.
    put_word(out, mq::is_seeded(h.structure) ? mq::expander_word(h.expander) : "", kCompactWordBytes);
    for (const int size : {h.field, h.v1, h.o1, h.o2}) put_number(out, static_cast<std::uint64_t>(size), 2);
    put_number(out, key.body.size(), 8);
    out.append(reinterpret_cast<const char*>(key.body.data()), key.body.size());
    const std::string digest = digest_of(out);
    if (digest.empty()) return {};
    return out + digest;
}

Checked<CompactPublicKey> parse_compact_public_key(std::string_view file, const CompactLayout& layout) {
    using Result = Checked<CompactPublicKey>;
    if (!file.starts_with(kCompactMagic))
        return Result::refused("not a compact public key: it does not start with the line \"" +
                               std::string(kCompactMagic.substr(0, kCompactMagic.size() - 1)) + "\"");
    // The header is 83 bytes and the digest 32, so anything below 115 is refused here. The fixed
    // offsets read further down rely on this check.
    if (file.size() < kCompactHeaderBytes + kCompactDigestBytes)
        return Result::refused(std::to_string(file.size()) + " bytes, fewer than the " +
                               std::to_string(kCompactHeaderBytes + kCompactDigestBytes) +
                               " of a compact key's header and digest");
    CompactPublicKey key;
    CompactHead& h = key.head;
    std::string problem;
    std::size_t at = kCompactMagic.size();
    const std::string_view scheme = word_at(file, at, kCompactSchemeBytes, "scheme", problem);
    at += kCompactSchemeBytes;
    const std::string_view structure = word_at(file, at, kCompactWordBytes, "structure", problem);
    at += kCompactWordBytes;
    const std::string_view expander = word_at(file, at, kCompactWordBytes, "expander", problem);
    at += kCompactWordBytes;
    // The three words are checked together; when several fields are badly padded, the message is
    // that of the last one.
    if (!problem.empty()) return Result::refused(problem);
    if (scheme == "uov" || scheme == "rainbow") h.scheme = scheme == "uov" ? mq::Scheme::uov : mq::Scheme::rainbow;
    else return Result::refused("the scheme " + quoted(scheme) + " is not one of uov, rainbow");
    const auto named = mq::structure_named(structure);
    // The name found must also be spelled exactly as the writer spells it, so another spelling
    // that structure_named might take is refused.
    if (!named || structure != mq::structure_word(*named))
        return Result::refused("the structure " + quoted(structure) + " is not a structure's word");
    h.structure = *named;
    // Only seeded structures take their expander from the file. For the others the field must be
    // empty and h.expander keeps its default.
    if (mq::is_seeded(h.structure)) {
        const auto e = mq::expander_named(expander);
        if (!e)
            return Result::refused("the expander " + quoted(expander) + " of a " + std::string(structure) +
                                   " key is not one of aes128ctr, shake256");
        h.expander = *e;
    } else if (!expander.empty()) {
        return Result::refused("the expander field holds " + quoted(expander) + ": a " + std::string(structure) +
                               " key has no expander (all zero bytes)");
    }
    h.field = static_cast<int>(number_at(file, at, 2));
    at += 2;
    if (h.field != 256 && h.field != 16)
        return Result::refused("the field's order " + std::to_string(h.field) + " is not one of 256, 16");
    h.v1 = static_cast<int>(number_at(file, at, 2));
    h.o1 = static_cast<int>(number_at(file, at + 2, 2));
    h.o2 = static_cast<int>(number_at(file, at + 4, 2));
    at += 6;
    if (h.scheme == mq::Scheme::uov && h.o2 != 0)
        return Result::refused("o2 = " + std::to_string(h.o2) + ": UOV has o2 = 0");
    const std::uint64_t body = number_at(file, at, 8);
    at += 8;
    // The layout judges sizes that so far are merely numbers from the file. It runs before the
    // body size is used, and its refusal is passed on unchanged.
    const Checked<long long> expected = layout(h);
    if (!expected) return Result::refused(expected);
    if (body != static_cast<std::uint64_t>(*expected))
        return Result::refused("the header gives " + std::to_string(body) + " body bytes; a " + std::string(scheme) +
                               " " + std::string(structure) + " key of these sizes has " +
                               std::to_string(*expected));
    // The body size now equals the layout's count, so the sum no longer rests on an arbitrary
    // 64-bit number. A body of 10 bytes makes a file of 83 + 10 + 32 = 125.
    const std::size_t whole = kCompactHeaderBytes + static_cast<std::size_t>(body) + kCompactDigestBytes;
    if (file.size() != whole)
        return Result::refused(std::to_string(file.size()) + " bytes; the header gives " + std::to_string(whole) +
                               " (header " + std::to_string(kCompactHeaderBytes) + ", body " + std::to_string(body) +
                               ", digest " + std::to_string(kCompactDigestBytes) + ")");
    // The file has exactly the expected length by now, so cutting off the last 32 bytes leaves
    // just the header and body that the writer hashed.
    const std::string digest = digest_of(file.substr(0, whole - kCompactDigestBytes));
    if (digest.empty()) return Result::refused("SHAKE256 could not be had to check the digest");
    if (file.substr(whole - kCompactDigestBytes) != digest)
        return Result::refused("the digest (the last " + std::to_string(kCompactDigestBytes) +
                               " bytes) is not SHAKE256 of the bytes before it: the file is damaged");
    const std::string_view bytes = file.substr(kCompactHeaderBytes, static_cast<std::size_t>(body));
    key.body.assign(bytes.begin(), bytes.end());
    return key;
}

Checked<CompactPublicKey> read_compact_public_key(const std::string& path, long long limit, const CompactLayout& layout) {
    using Result = Checked<CompactPublicKey>;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result::refused(std::string("cannot be opened: ") + std::strerror(errno));
    std::string file;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t part = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (part < 0 && errno == EINTR) continue;
        // errno is saved at once, because close below may change it.
        if (part < 0) error = errno;
        if (part <= 0) break;
        file.append(buffer, static_cast<std::size_t>(part));
        // Stops soon after the limit is passed, so at most one buffer (65536 bytes) more than the
        // limit is held, however long the file is.
        if (static_cast<long long>(file.size()) > limit) break;
    }
    ::close(fd);
    if (error != 0) return Result::refused(std::string("cannot be read: ") + std::strerror(error));
    if (static_cast<long long>(file.size()) > limit)
        return Result::refused("more than " + std::to_string(limit) + " bytes, more than any public key file");
    return parse_compact_public_key(file, layout);
}

}  // namespace mqkit::keyfiles
