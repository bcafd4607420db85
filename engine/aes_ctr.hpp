#pragma once
// AES-128 in counter mode, the key stream of the seed-expanded public keys
// (mq/seed_expander.hpp): the seed is the key, the counter block a 128-bit
// big-endian number. One kernel per instruction set, best first in one table
// over the processor probe (engine/aes_ctr.cpp); where none runs, the seed
// expander's OpenSSL path (the table's last name, "openssl") makes the stream.
// The key is public, so nothing here needs to be constant time.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/registry.hpp"

namespace mqkit::engine {

// The eleven round keys in the byte order of FIPS 197 (and of AESENC).
struct AesRoundKeys {
    alignas(16) std::uint8_t bytes[11][16];
};

// The counter block as two numbers: bytes 0-7 and 8-15, each big-endian.
struct AesCounter {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// The most blocks a kernel keeps in flight.
inline constexpr std::size_t kAesMostBatchBlocks = 64;

struct AesCtrKernel {
    std::string_view name;
    void (*expand)(const std::uint8_t* key, AesRoundKeys& keys);  // key: 16 bytes
    // `blocks` blocks of key stream into `out`: AES of counter, counter + 1,
    // ...; the counter advances by `blocks` modulo 2^128.
    void (*keystream)(const AesRoundKeys& keys, AesCounter& counter, std::uint8_t* out, std::size_t blocks);
    // The registers of key stream that cover `size` bytes (fewer than a
    // batch's) into `spill`, their first `size` bytes into `out` as well;
    // returns the bytes made (at most a batch's), past which the counter
    // advances.
    std::size_t (*split)(const AesRoundKeys& keys, AesCounter& counter, std::uint8_t* out, std::size_t size,
                         std::uint8_t* spill);
    // The blocks in flight at once: a call for a multiple of them runs at full
    // speed, a shorter rest waits on the rounds' latency.
    std::size_t batch_blocks;
};

// Every kernel name, built or not, best first: vaes512, vaes256, aesni, openssl.
const std::vector<std::string_view>& aes_ctr_names();

Refusal aes_ctr_refusal(std::string_view name);

// The named kernel, which must be present (refusal none); nullptr for openssl.
const AesCtrKernel* aes_ctr_kernel(std::string_view name);

// The best present kernel's name.
std::string_view aes_ctr_best();

// The x86 kernels (MQKIT_ENGINE_X86 builds), each in its file compiled for its
// instruction set alone; all take aesni's key schedule.
namespace detail {
void aesni_expand(const std::uint8_t* key, AesRoundKeys& keys);
extern const AesCtrKernel aesni_ctr;
extern const AesCtrKernel vaes256_ctr;
extern const AesCtrKernel vaes512_ctr;
}  // namespace detail

}  // namespace mqkit::engine
