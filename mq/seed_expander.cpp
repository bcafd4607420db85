#include "mq/seed_expander.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/aes_ctr.hpp"
#include "mq/openssl_algorithms.hpp"

namespace mqkit::mq {

namespace {

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = nullptr;  // made when OpenSSL makes the AES stream
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};
struct DigestCtx {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~DigestCtx() { EVP_MD_CTX_free(ctx); }
};

struct AesChoice {
    std::string_view name;
    const engine::AesCtrKernel* kernel;  // null: OpenSSL
};

AesChoice aes_choice(std::string_view name);

// The best kernel this processor runs, never refused: expansion needs no
// environment.
const AesChoice& best_aes() {
    static const AesChoice best = aes_choice(engine::aes_ctr_best());
    return best;
}

AesChoice aes_choice(std::string_view name) {
    if (name == "auto") return best_aes();
    const std::string quoted(name);
    switch (engine::aes_ctr_refusal(name)) {
        case engine::Refusal::none: break;
        case engine::Refusal::unknown:
            throw ExpanderError("AES-128-CTR: no kernel named '" + quoted + "'; the kernels are auto, " +
                                engine::listed(engine::aes_ctr_names(), ", "));
        case engine::Refusal::not_built:
            throw ExpanderError("AES-128-CTR: kernel " + quoted + " is not part of this build");
        case engine::Refusal::not_on_this_processor:
            throw ExpanderError("AES-128-CTR: kernel " + quoted + " needs instructions this processor lacks");
    }
    const std::vector<std::string_view>& names = engine::aes_ctr_names();
    return {*std::find(names.begin(), names.end(), name), engine::aes_ctr_kernel(name)};
}

std::uint64_t big_endian(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

// AES-128-CTR on a kernel encrypts the counter blocks into the output; OpenSSL
// encrypts zeros. OpenSSL 3.0 cannot squeeze SHAKE256 in steps, so the stream
// is squeezed ahead into a buffer that doubles when a read passes its end:
// linear time over the whole stream.
struct SeedStream::State {
    Expander expander;
    Seed seed{};
    const engine::AesCtrKernel* kernel = nullptr;  // AES: null when OpenSSL makes the stream
    engine::AesRoundKeys keys;
    engine::AesCounter counter;
    std::array<std::uint8_t, 16 * engine::kAesMostBatchBlocks> batch{};  // AES: the last batch made, read up to `used`
    std::size_t used = 0, made = 0;
    CipherCtx cipher;
    std::vector<std::uint8_t> squeezed;  // SHAKE: the stream's prefix made so far
    std::size_t given = 0;               // SHAKE: bytes of it already read

    void start_aes(const AesChoice& choice, const std::array<std::uint8_t, 16>& start) {
        kernel = choice.kernel;
        if (kernel != nullptr) {
            kernel->expand(seed.data(), keys);
            counter = {big_endian(start.data()), big_endian(start.data() + 8)};
            return;
        }
        cipher.ctx = EVP_CIPHER_CTX_new();
        if (cipher.ctx == nullptr ||
            EVP_EncryptInit_ex(cipher.ctx, openssl::aes128ctr(), nullptr, seed.data(), start.data()) != 1)
            throw ExpanderError("AES-128-CTR is not available from OpenSSL");
    }
};

SeedStream::SeedStream(Expander expander, const Seed& seed) : state_(std::make_unique<State>()) {
    state_->expander = expander;
    state_->seed = seed;
    if (expander == Expander::aes128ctr) state_->start_aes(best_aes(), {});
}

SeedStream::SeedStream(const Seed& aes_key, const std::array<std::uint8_t, 16>& counter, std::string_view kernel)
    : state_(std::make_unique<State>()) {
    state_->expander = Expander::aes128ctr;
    state_->seed = aes_key;
    state_->start_aes(aes_choice(kernel), counter);
}

SeedStream::~SeedStream() = default;
SeedStream::SeedStream(SeedStream&&) noexcept = default;
SeedStream& SeedStream::operator=(SeedStream&&) noexcept = default;

void SeedStream::read(std::uint8_t* out, std::size_t size) {
    if (size == 0) return;
    State& s = *state_;
    if (s.expander == Expander::aes128ctr && s.kernel != nullptr) {
        // Whole batches straight into the output, the rest from the registers
        // that cover it, whose remainder (less than a register) the next read
        // takes first: a kernel runs at full speed only on whole batches, and
        // verification reads row by row.
        const std::size_t kept = std::min(size, s.made - s.used);
        std::memcpy(out, s.batch.data() + s.used, kept);
        s.used += kept;
        out += kept;
        size -= kept;
        const std::size_t batch_bytes = 16 * s.kernel->batch_blocks;
        const std::size_t direct = size - size % batch_bytes;
        s.kernel->keystream(s.keys, s.counter, out, direct / 16);
        out += direct;
        size -= direct;
        if (size > 0) {
            s.made = s.kernel->split(s.keys, s.counter, out, size, s.batch.data());
            s.used = size;
        }
        return;
    }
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

std::string_view aes_kernel(std::string_view kernel) { return aes_choice(kernel).name; }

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
