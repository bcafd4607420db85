#pragma once
// NIST's AES-256 CTR_DRBG as the known-answer generators use it: no
// derivation function, no personalization, no reseeding. Only for the
// known-answer files; keys for use draw from the operating system.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mqkit::uov {

class CtrDrbg {
public:
    static constexpr std::size_t kEntropyBytes = 48;
    using Entropy = std::array<std::uint8_t, kEntropyBytes>;

    // Init: key and V zero, then Update(entropy).
    explicit CtrDrbg(const Entropy& entropy);
    ~CtrDrbg();
    CtrDrbg(const CtrDrbg&) = delete;
    CtrDrbg& operator=(const CtrDrbg&) = delete;

    // randombytes: `size` bytes of the AES-256 blocks of V+1, V+2, ..., then
    // Update() with no data (so two draws differ from one draw of both sizes).
    void generate(std::uint8_t* out, std::size_t size);

private:
    void update(const std::uint8_t* data);  // data: 48 bytes, or null
    // `blocks` AES-256 blocks of V+1, V+2, ... into out; V advances by blocks.
    void blocks_from_counter(std::uint8_t* out, std::size_t blocks);

    std::array<std::uint8_t, 32> key_{};
    std::array<std::uint8_t, 16> v_{};
};

}  // namespace mqkit::uov
