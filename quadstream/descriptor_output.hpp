#pragma once
// Standard output written to its descriptor. std::cout reports a failed write
// (a full disk, a closed pipe) only as its bad state; this buffer throws
// std::system_error with the reason, which an output stream turns into its bad
// state (or rethrows, when badbit is in its exceptions mask).

#include <array>
#include <streambuf>

namespace mqkit::quadstream {

class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int descriptor) : descriptor_(descriptor) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    // What is still buffered is written; a failure then goes unreported.
    ~DescriptorOutput() override;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void drain();  // writes the buffered bytes; throws std::system_error
    int descriptor_;
    std::array<char, 1 << 16> buffer_;
};

}  // namespace mqkit::quadstream
