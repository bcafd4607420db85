#pragma once
// Memory that holds secrets is wiped before it goes back to the heap, with a
// wipe the compiler cannot drop (explicit_bzero): freed memory keeps no
// vinegar value, oil value, key coefficient, random byte or key file text.
// For the signer and the key files (glibc and the BSDs have explicit_bzero).

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mqkit {

// Wipes `bytes` bytes at `p`.
inline void wipe(void* p, std::size_t bytes) {
    if (p != nullptr && bytes > 0) explicit_bzero(p, bytes);
}

// An allocator whose deallocate wipes what it releases, also when a vector grows.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* p, std::size_t count) {
        wipe(p, count * sizeof(T));
        std::allocator<T>().deallocate(p, count);
    }
    friend bool operator==(const WipingAllocator&, const WipingAllocator&) { return true; }
};

template <class T>
using SecretVector = std::vector<T, WipingAllocator<T>>;
using SecretBytes = SecretVector<std::uint8_t>;
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Wipes a container's elements where they are (before it frees them itself).
template <class Container>
void wipe_elements(Container& c) {
    wipe(c.data(), c.size() * sizeof(*c.data()));
}

}  // namespace mqkit
