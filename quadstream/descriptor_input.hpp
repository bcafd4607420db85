#pragma once
// Standard input read from its descriptor. std::cin reports a failed read (a
// directory, an I/O error) as the end of the input; this buffer throws
// std::system_error with the reason, which an input stream turns into its bad
// state (or rethrows, when badbit is in its exceptions mask).

#include <array>
#include <streambuf>

namespace mqkit::quadstream {

class DescriptorInput : public std::streambuf {
public:
    explicit DescriptorInput(int descriptor) : descriptor_(descriptor) {}

protected:
    int_type underflow() override;

private:
    int descriptor_;
    std::array<char, 1 << 16> buffer_;
};

}  // namespace mqkit::quadstream
