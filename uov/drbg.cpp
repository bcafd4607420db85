/*
 * Produces a deterministic byte stream from a key and a counter, the state that each draw reads
 * and changes. The constructor mixes the entropy in through update; generate encrypts successive
 * counters, then has update replace both, so the order and sizes of draws decide the bytes.
 */
#include "uov/drbg.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/secret_memory.hpp"
#include "mq/openssl_algorithms.hpp"

namespace mqkit::uov {

namespace {

// V + 1 modulo 2^128, big-endian.
void increment(std::array<std::uint8_t, 16>& v) {
    for (int i = 15; i >= 0; --i)
        if (++v[i] != 0) break;
}

}  // namespace

CtrDrbg::CtrDrbg(const Entropy& entropy) { update(entropy.data()); }

CtrDrbg::~CtrDrbg() {
    wipe(key_.data(), key_.size());
    wipe(v_.data(), v_.size());
}

// AES-256-CTR from V+1 is the encryption of V+1, V+2, ... (the mode counts
// over all 128 bits, big-endian, as the generator does).
void CtrDrbg::blocks_from_counter(std::uint8_t* out, std::size_t blocks) {
    // OpenSSL encrypts the starting counter itself as its first block, hence V+1 here; v_ moves
    // only after success, so a throw leaves it unchanged.
    std::array<std::uint8_t, 16> start = v_;
    increment(start);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const std::size_t size = blocks * 16;
    // CTR mode XORs its keystream into the input, so zeros encrypted in place leave the bare
    // keystream.
    std::memset(out, 0, size);
    int written = 0;
    const bool ok = ctx != nullptr &&
                    EVP_EncryptInit_ex(ctx, mq::openssl::aes256ctr(), nullptr, key_.data(), start.data()) == 1 &&
                    EVP_EncryptUpdate(ctx, out, &written, out, static_cast<int>(size)) == 1 &&
                    static_cast<std::size_t>(written) == size;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) throw std::runtime_error("AES-256-CTR is not available from OpenSSL");
    for (std::size_t b = 0; b < blocks; ++b) increment(v_);
}

void CtrDrbg::update(const std::uint8_t* data) {
    std::uint8_t t[48];
    blocks_from_counter(t, 3);
    if (data != nullptr)
        for (int i = 0; i < 48; ++i) t[i] ^= data[i];
    std::memcpy(key_.data(), t, 32);
    std::memcpy(v_.data(), t + 32, 16);
    wipe(t, sizeof t);
}

void CtrDrbg::generate(std::uint8_t* out, std::size_t size) {
    // Rounded up to whole blocks: 20 bytes take 2 blocks, and the 12 left over are dropped, not
    // kept for the next draw.
    const std::size_t blocks = (size + 15) / 16;
    SecretBytes stream(blocks * 16);
    blocks_from_counter(stream.data(), blocks);
    if (size > 0) std::memcpy(out, stream.data(), size);
    update(nullptr);
}

}  // namespace mqkit::uov
