#pragma once
// Seed expansion: the pseudo-random stream a seed-expanded public key draws
// its free parts from. A verifier holding only the seed makes the same stream,
// so the expanders are fixed: AES-128 in counter mode (the seed is the key,
// the counter block starts at zero and counts big-endian over all 128 bits)
// and SHAKE256 of the seed. AES comes from the engine's kernels
// (engine/aes_ctr.hpp: VAES on 512- or 256-bit registers, AES-NI) or, where
// none runs, from OpenSSL; SHAKE256 from OpenSSL, which picks its fastest
// Keccak itself.
//
// Built where OpenSSL is (Linux); the portable core's cross builds leave the
// seeded forms out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace mqkit::mq {

enum class Expander { aes128ctr, shake256 };

inline constexpr std::size_t kSeedBytes = 16;
using Seed = std::array<std::uint8_t, kSeedBytes>;

// "aes128ctr", "shake256": the word in form names and result files.
constexpr const char* expander_word(Expander e) {
    return e == Expander::aes128ctr ? "aes128ctr" : "shake256";
}

constexpr std::optional<Expander> expander_named(std::string_view word) {
    for (Expander e : {Expander::aes128ctr, Expander::shake256})
        if (word == expander_word(e)) return e;
    return std::nullopt;
}

// OpenSSL could not set up or run the expander, or an AES kernel was named
// that cannot run.
class ExpanderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stream of one seed, read in pieces: consecutive reads continue it, so
// reading 10 then 22 bytes gives the same 32 bytes as one read of 32.
class SeedStream {
public:
    SeedStream(Expander expander, const Seed& seed);
    // AES-128-CTR only: the counter block to start from (for published test
    // vectors; keys always start at zero), and the kernel by its name in
    // engine::aes_ctr_names() ("openssl" too), for tests and benchmarks.
    // "auto", what every other stream takes, is the best kernel this processor
    // runs. A kernel that cannot run is an ExpanderError.
    SeedStream(const Seed& aes_key, const std::array<std::uint8_t, 16>& counter, std::string_view kernel = "auto");
    ~SeedStream();
    SeedStream(SeedStream&&) noexcept;
    SeedStream& operator=(SeedStream&&) noexcept;

    void read(std::uint8_t* out, std::size_t size);
    // Says how many bytes will be read in all: SHAKE256 (which OpenSSL squeezes
    // only from the start) then makes them at once instead of in doublings.
    // The bytes read are the same either way.
    void expect(std::size_t total);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The name of the AES-128-CTR kernel that `kernel` ("auto" or a name) means
// here; ExpanderError when it cannot run.
std::string_view aes_kernel(std::string_view kernel = "auto");

// The first `size` bytes of the seed's stream.
void expand_seed(Expander expander, const Seed& seed, std::uint8_t* out, std::size_t size);

// SHAKE256 of any message, `out_size` bytes; the SHAKE256 stream of a seed is
// this of the seed's 16 bytes. False when OpenSSL failed.
bool shake256_of(const std::uint8_t* message, std::size_t size, std::uint8_t* out, std::size_t out_size);

}  // namespace mqkit::mq
