/*
 * Fills caller buffers from an AES-256 counter-mode stream that replaces its key after each
 * successful fill, or from SHAKE256 over a label, a seed and a call counter. The AES stream is
 * keyed from a 64-bit seed or from getrandom; SystemRandom checks on each fill whether it needs a
 * new key, then hands over to CounterRandom::fill. A null stream_ means not keyed, and
 * CounterRandom::fill then returns false. After false, a buffer may be partly written and must not
 * be used.
 */
#include "sign/random.hpp"

#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/secret_memory.hpp"
#include "mq/openssl_algorithms.hpp"
#include "mq/seed_expander.hpp"

namespace mqkit::sign {

bool system_random_bytes(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // getrandom may return fewer bytes than asked, so the loop goes on from done; a signal
        // before any byte arrives (EINTR) is only a retry.
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

struct CounterRandom::Stream {
    EVP_CIPHER_CTX* context = nullptr;
    std::uint8_t key[32] = {};
    ~Stream() {
        EVP_CIPHER_CTX_free(context);  // cleanses the key schedule
        wipe(key, sizeof key);
    }
};

CounterRandom::~CounterRandom() { delete stream_; }

CounterRandom::CounterRandom(std::uint64_t seed) {
    std::uint8_t input[16 + 8] = {'m', 'q', 'k', 'i', 't', ' ', 'c', 'o', 'u', 'n', 't', 'e', 'r', ' ', 'r', 'n'};
    for (int i = 0; i < 8; ++i) input[16 + i] = static_cast<std::uint8_t>(seed >> (8 * i));
    std::uint8_t key[32];
    // If the hash fails, stream_ stays null and every fill returns false.
    if (mq::shake256_of(input, sizeof input, key, sizeof key)) start(key);
    wipe(key, sizeof key);
}

namespace {

// The key stream of `context` over count bytes (in place, bytes zeroed first).
bool keystream(EVP_CIPHER_CTX* context, std::uint8_t* bytes, std::size_t count) {
    std::memset(bytes, 0, count);
    while (count > 0) {
        // OpenSSL takes an int length, so larger buffers go in parts; the counter runs on between
        // calls.
        const int part = count > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(count);
        int written = 0;
        if (EVP_EncryptUpdate(context, bytes, &written, bytes, part) != 1 || written != part) return false;
        bytes += part;
        count -= static_cast<std::size_t>(part);
    }
    return true;
}

}  // namespace

void CounterRandom::stop() {
    delete stream_;
    stream_ = nullptr;
}

bool CounterRandom::start(const std::uint8_t* key) {
    // Stopping first means a failed start leaves no old stream in use.
    stop();
    auto* stream = new Stream;
    stream->context = EVP_CIPHER_CTX_new();
    // The cipher is set once per object; each fill then changes the key alone.
    if (stream->context == nullptr ||
        EVP_EncryptInit_ex(stream->context, mq::openssl::aes256ctr(), nullptr, nullptr, nullptr) != 1) {
        delete stream;
        return false;
    }
    std::memcpy(stream->key, key, sizeof stream->key);
    stream_ = stream;
    return true;
}

bool CounterRandom::fill(std::uint8_t* bytes, std::size_t count) {
    if (stream_ == nullptr) return false;
    // Each key starts its stream at counter 0 and serves one fill only.
    static const std::uint8_t zero_counter[16] = {};
    std::uint8_t next[32];
    // The next key is stream bytes 0 to 31, so output begins at byte 32. Two fills of 16 bytes
    // therefore differ from one fill of 32.
    const bool ok = EVP_EncryptInit_ex(stream_->context, nullptr, nullptr, stream_->key, zero_counter) == 1 &&
                    keystream(stream_->context, next, sizeof next) && keystream(stream_->context, bytes, count);
    if (ok)
        std::memcpy(stream_->key, next, sizeof next);
    else
        stop();
    wipe(next, sizeof next);
    return ok;
}

bool SystemRandom::fill(std::uint8_t* bytes, std::size_t count) {
    const long process = static_cast<long>(::getpid());
    if (!started() || keyed_by_ != process) {
        std::uint8_t key[32];
        const bool ok = system_random_bytes(key, sizeof key) && start(key);
        wipe(key, sizeof key);
        // keyed_by_ is still unchanged here, so the next fill tries to key again.
        if (!ok) return false;
        keyed_by_ = process;
    }
    return CounterRandom::fill(bytes, count);
}

bool SeededRandom::fill(std::uint8_t* bytes, std::size_t count) {
    std::uint8_t input[16 + 16] = {'m', 'q', 'k', 'i', 't', ' ', 's', 'e', 'e', 'd', 'e', 'd', ' ', 'r', 'n', 'g'};
    for (int i = 0; i < 8; ++i) {
        input[16 + i] = static_cast<std::uint8_t>(seed_ >> (8 * i));
        input[24 + i] = static_cast<std::uint8_t>(counter_ >> (8 * i));
    }
    // Advances even if the hash fails; the first fill uses counter 0, the second 1.
    ++counter_;
    return mq::shake256_of(input, sizeof input, bytes, count);
}

}  // namespace mqkit::sign
