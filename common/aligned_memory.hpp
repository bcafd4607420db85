#pragma once
// Vectors whose data start at a fixed place relative to a cache line, so that
// where the heap happens to put a block does not decide how fast the same data
// are streamed (the heap gives 16-byte alignment, and 16, 32, 48 or 0 bytes
// past a line differ by up to 25% for a vector kernel; engine/README.md).

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace mqkit {

// Data start Offset bytes past an Align-byte boundary.
template <class T, std::size_t Align = 64, std::size_t Offset = 0>
struct AlignedAllocator {
    static_assert((Align & (Align - 1)) == 0 && Align >= alignof(T) && Offset < Align && Offset % alignof(T) == 0);
    using value_type = T;
    template <class U>
    struct rebind {
        using other = AlignedAllocator<U, Align, Offset>;
    };
    AlignedAllocator() = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U, Align, Offset>&) {}
    T* allocate(std::size_t count) {
        if (count > (static_cast<std::size_t>(-1) - Offset) / sizeof(T)) throw std::bad_array_new_length();
        void* block = ::operator new(count * sizeof(T) + Offset, std::align_val_t{Align});
        return reinterpret_cast<T*>(static_cast<unsigned char*>(block) + Offset);
    }
    void deallocate(T* p, std::size_t) {
        ::operator delete(reinterpret_cast<unsigned char*>(p) - Offset, std::align_val_t{Align});
    }
    friend bool operator==(const AlignedAllocator&, const AlignedAllocator&) { return true; }
};

template <std::size_t Align, std::size_t Offset = 0>
using AlignedBytes = std::vector<std::uint8_t, AlignedAllocator<std::uint8_t, Align, Offset>>;

}  // namespace mqkit
