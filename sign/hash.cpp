/*
 * Computes SHAKE256 through OpenSSL's EVP calls, for data handed over in pieces or for a whole
 * message file. One flag, ok_, links the steps: a failed step or a finish clears it, and later
 * calls then fail without reaching OpenSSL. The file path opens once, checks and reads through
 * that descriptor, and feeds 64 KiB pieces to the hash. Output is drawn only after the size checks
 * pass.
 */
#include "sign/hash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "field/gf16.hpp"
#include "mq/openssl_algorithms.hpp"

namespace mqkit::sign {

// EVP_MD_CTX_free accepts null, so a failed allocation needs no case of its own.
struct StreamingHash::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

// A failure here is not thrown but kept in ok_, and shows at the first add or finish.
StreamingHash::StreamingHash() : context_(new Context) {
    ok_ = context_->md != nullptr && EVP_DigestInit_ex(context_->md, mq::openssl::shake256(), nullptr) == 1;
}

StreamingHash::~StreamingHash() { delete context_; }

bool StreamingHash::add(const std::uint8_t* bytes, std::size_t size) {
    ok_ = ok_ && (size == 0 || EVP_DigestUpdate(context_->md, bytes, size) == 1);
    return ok_;
}

// Spends the hash even when m is zero or negative, where the other finish is not reached.
std::vector<std::uint8_t> StreamingHash::finish(int m) {
    std::vector<std::uint8_t> out(m > 0 ? static_cast<std::size_t>(m) : 0);
    if (m <= 0 || !finish(out.data(), out.size())) out.clear();
    ok_ = false;
    return out;
}

bool StreamingHash::finish(std::uint8_t* out, std::size_t size) {
    const bool ok = ok_ && size > 0 && EVP_DigestFinalXOF(context_->md, out, size) == 1;
    ok_ = false;
    return ok;
}

namespace {

std::string reason(int error) { return std::strerror(error); }

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::vector<std::uint8_t> message_file_hash(const std::string& path, int m, std::string& problem, int field) {
    problem.clear();
    // O_NONBLOCK: opening a pipe without a writer must not wait; it is
    // refused below like every file that is not regular.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        problem = "cannot read the message file " + path + ": " + reason(errno);
        return {};
    }
    // Asked of the descriptor, not the path, so the file checked is the one read even if the name
    // changes hands.
    struct stat before {};
    if (::fstat(file.fd, &before) != 0) {
        problem = "cannot read the message file " + path + ": " + reason(errno);
        return {};
    }
    if (!S_ISREG(before.st_mode)) {
        problem = "the message " + path + " is " +
                  (S_ISDIR(before.st_mode) ? "a directory" : "not a regular file (a device, pipe or socket)") +
                  ": only a file can be signed";
        return {};
    }
    StreamingHash hash;
    std::vector<std::uint8_t> buffer(1 << 16);
    long long total = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = "cannot read the message file " + path + ": " + reason(errno);
            return {};
        }
        if (got == 0) break;
        total += got;
        if (!hash.add(buffer.data(), static_cast<std::size_t>(got))) break;
    }
    // The byte count is compared too: a file of 100 bytes that yields 120 is refused.
    struct stat after {};
    if (::fstat(file.fd, &after) != 0 || after.st_size != before.st_size || total != before.st_size) {
        problem = "the message file " + path + " changed while it was read";
        return {};
    }
    // Over GF(16) a byte holds two values: m = 64 draws 32 bytes, unpacked below into 64 elements.
    std::vector<std::uint8_t> values = hash.finish(field == 16 ? static_cast<int>(gf16::packed_bytes(m)) : m);
    // An empty result skips the unpacking, or a failed hash would come back as m elements instead
    // of an error.
    if (field == 16 && !values.empty()) {
        std::vector<std::uint8_t> elements(static_cast<std::size_t>(m));
        gf16::unpack(values.data(), elements.size(), elements.data());
        values = std::move(elements);
    }
    if (values.empty()) problem = "the hash of " + path + " could not be computed (OpenSSL failed)";
    return values;
}

}  // namespace mqkit::sign
