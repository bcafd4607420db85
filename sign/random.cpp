#include "sign/random.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>

namespace mqkit::sign {

bool shake256(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t out_size) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr) return false;
    const bool ok = EVP_DigestInit_ex(ctx, EVP_shake256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, data, size) == 1 && EVP_DigestFinalXOF(ctx, out, out_size) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

bool SystemRandom::fill(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool SeededRandom::fill(std::uint8_t* bytes, std::size_t count) {
    std::uint8_t input[16 + 16] = {'m', 'q', 'k', 'i', 't', ' ', 's', 'e', 'e', 'd', 'e', 'd', ' ', 'r', 'n', 'g'};
    for (int i = 0; i < 8; ++i) {
        input[16 + i] = static_cast<std::uint8_t>(seed_ >> (8 * i));
        input[24 + i] = static_cast<std::uint8_t>(counter_ >> (8 * i));
    }
    ++counter_;
    return shake256(input, sizeof input, bytes, count);
}

}  // namespace mqkit::sign
