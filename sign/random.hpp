#pragma once
// Where secret values come from: the operating system's generator, or, for
// tests and examples only, a generator fixed by a seed.

#include <cstddef>
#include <cstdint>

namespace mqkit::sign {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills bytes; false when no random bytes could be had.
    virtual bool fill(std::uint8_t* bytes, std::size_t count) = 0;
};

// getrandom(2).
class SystemRandom : public RandomSource {
public:
    bool fill(std::uint8_t* bytes, std::size_t count) override;
};

// SHAKE256 of the seed and a running counter: the same seed gives the same
// bytes. Not secret: for tests and examples.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : seed_(seed) {}
    bool fill(std::uint8_t* bytes, std::size_t count) override;

private:
    std::uint64_t seed_;
    std::uint64_t counter_ = 0;
};

// SHAKE256 of `size` bytes at `data`, `out_size` bytes of output.
bool shake256(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t out_size);

}  // namespace mqkit::sign
