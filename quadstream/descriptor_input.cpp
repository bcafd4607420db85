/*
 * Refills the buffer with one read call whenever the stream has used it up, handing over however
 * few bytes arrived.
 */
#include "quadstream/descriptor_input.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mqkit::quadstream {

DescriptorInput::int_type DescriptorInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer_.data(), buffer_.size());
        if (got > 0) {
            setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
            return traits_type::to_int_type(*gptr());
        }
        if (got == 0) return traits_type::eof();
        // A signal before any data arrived is no failure, so the read is repeated.
        if (errno != EINTR) throw std::system_error(errno, std::generic_category());
    }
}

}  // namespace mqkit::quadstream
