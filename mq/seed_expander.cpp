#include "mq/seed_expander.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mq/openssl_algorithms.hpp"

namespace mqkit::mq {

namespace {

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};
struct DigestCtx {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~DigestCtx() { EVP_MD_CTX_free(ctx); }
};

}  // namespace

// AES-128-CTR encrypts zeros. OpenSSL 3.0 cannot squeeze SHAKE256 in steps,
// so the stream is squeezed ahead into a buffer that doubles when a read
// passes its end: linear time over the whole stream.
struct SeedStream::State {
    Expander expander;
    Seed seed{};
    CipherCtx cipher;
    std::vector<std::uint8_t> squeezed;  // SHAKE: the stream's prefix made so far
    std::size_t given = 0;               // SHAKE: bytes of it already read
};

SeedStream::SeedStream(Expander expander, const Seed& seed) : state_(std::make_unique<State>()) {
    state_->expander = expander;
    state_->seed = seed;
    if (expander == Expander::aes128ctr) {
        static constexpr std::array<std::uint8_t, 16> zero{};
        if (state_->cipher.ctx == nullptr ||
            EVP_EncryptInit_ex(state_->cipher.ctx, openssl::aes128ctr(), nullptr, seed.data(), zero.data()) != 1)
            throw ExpanderError("AES-128-CTR is not available from OpenSSL");
    }
}

SeedStream::SeedStream(const Seed& aes_key, const std::array<std::uint8_t, 16>& counter)
    : state_(std::make_unique<State>()) {
    state_->expander = Expander::aes128ctr;
    state_->seed = aes_key;
    if (state_->cipher.ctx == nullptr ||
        EVP_EncryptInit_ex(state_->cipher.ctx, openssl::aes128ctr(), nullptr, aes_key.data(), counter.data()) != 1)
        throw ExpanderError("AES-128-CTR is not available from OpenSSL");
}

SeedStream::~SeedStream() = default;
SeedStream::SeedStream(SeedStream&&) noexcept = default;
SeedStream& SeedStream::operator=(SeedStream&&) noexcept = default;

void SeedStream::read(std::uint8_t* out, std::size_t size) {
    if (size == 0) return;
    State& s = *state_;
    if (s.expander == Expander::aes128ctr) {
        // CTR output is the key stream XORed into the input: encrypt zeros in place.
        std::memset(out, 0, size);
        std::size_t done = 0;
        while (done < size) {
            const int piece = static_cast<int>(std::min<std::size_t>(size - done, 1u << 30));
            int written = 0;
            if (EVP_EncryptUpdate(s.cipher.ctx, out + done, &written, out + done, piece) != 1 || written != piece)
                throw ExpanderError("AES-128-CTR failed in OpenSSL");
            done += static_cast<std::size_t>(piece);
        }
        return;
    }
    if (s.given + size > s.squeezed.size()) {
        std::vector<std::uint8_t> longer(std::max({s.given + size, 2 * s.squeezed.size(), std::size_t{4096}}));
        expand_seed(Expander::shake256, s.seed, longer.data(), longer.size());
        s.squeezed = std::move(longer);
    }
    std::memcpy(out, s.squeezed.data() + s.given, size);
    s.given += size;
}

void SeedStream::expect(std::size_t total) {
    State& s = *state_;
    if (s.expander != Expander::shake256 || total <= s.squeezed.size()) return;
    std::vector<std::uint8_t> longer(total);
    expand_seed(Expander::shake256, s.seed, longer.data(), longer.size());
    s.squeezed = std::move(longer);
}

bool shake256_of(const std::uint8_t* message, std::size_t size, std::uint8_t* out, std::size_t out_size) {
    if (out_size == 0) return true;
    DigestCtx digest;
    return digest.ctx != nullptr && EVP_DigestInit_ex(digest.ctx, openssl::shake256(), nullptr) == 1 &&
           EVP_DigestUpdate(digest.ctx, message, size) == 1 && EVP_DigestFinalXOF(digest.ctx, out, out_size) == 1;
}

void expand_seed(Expander expander, const Seed& seed, std::uint8_t* out, std::size_t size) {
    if (expander == Expander::shake256) {
        // One squeeze, straight into the output.
        if (!shake256_of(seed.data(), seed.size(), out, size)) throw ExpanderError("SHAKE256 failed in OpenSSL");
    } else
        SeedStream(expander, seed).read(out, size);
}

}  // namespace mqkit::mq
