/*
 * Empties a stream's buffer into a file descriptor on overflow, on flush and at destruction, and
 * turns a failed write into a std::system_error.
 */
#include "quadstream/descriptor_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mqkit::quadstream {

DescriptorOutput::~DescriptorOutput() {
    try {
        drain();
    } catch (const std::system_error&) {
    }
}

void DescriptorOutput::drain() {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t put = ::write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
        if (put >= 0) {
            // write may take fewer bytes than offered; the loop then offers the rest, and after
            // EINTR it repeats the same call.
            next += put;
        } else if (errno != EINTR) {
            // The unwritten bytes are dropped: the stream has failed.
            setp(buffer_.data(), buffer_.data() + buffer_.size());
            throw std::system_error(errno, std::generic_category());
        }
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    drain();
    // With eof there is no character to store; otherwise the drained buffer has room for c.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int DescriptorOutput::sync() {
    drain();
    return 0;
}

}  // namespace mqkit::quadstream
