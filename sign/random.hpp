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

// AES-256 in counter mode from a 32-byte key (OpenSSL: AES-NI where the
// processor has it). Each fill first takes the next key from the stream and
// wipes the one it used, so the state held between fills cannot give back
// bytes already handed out. A fill that fails (OpenSSL) wipes the stream:
// every later fill fails too, and no key half drawn is ever used. Not shared
// between threads.
class CounterRandom : public RandomSource {
public:
    // The key from SHAKE256 of a label and the seed: the system generator's
    // stream and cost, reproducible. For benchmarks and tests only.
    explicit CounterRandom(std::uint64_t seed);
    ~CounterRandom() override;
    CounterRandom(const CounterRandom&) = delete;
    CounterRandom& operator=(const CounterRandom&) = delete;
    bool fill(std::uint8_t* bytes, std::size_t count) override;

protected:
    CounterRandom() = default;  // started later by start()
    bool started() const { return stream_ != nullptr; }
    bool start(const std::uint8_t* key);  // wipes the stream it replaces
    void stop();                          // wipes the stream

private:
    struct Stream;
    Stream* stream_ = nullptr;
};

// A CounterRandom keyed by 32 bytes from getrandom(2), drawn on the first fill:
// one system call per object instead of one per buffer. Keyed again from the
// system when the process is another than the one that keyed it (a child of
// fork(2) never repeats its parent's bytes), and after a failed fill. Make
// one per key generation or signing run.
class SystemRandom : public CounterRandom {
public:
    SystemRandom() = default;
    bool fill(std::uint8_t* bytes, std::size_t count) override;

private:
    long keyed_by_ = 0;  // the process id that drew the key
};

// getrandom(2) itself; false when the system has no random bytes to give.
bool system_random_bytes(std::uint8_t* bytes, std::size_t count);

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

}  // namespace mqkit::sign
