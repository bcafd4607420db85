#pragma once
#include <cstdint>

namespace mqkit {
// Bytes of physical memory of this machine, or 0 where that cannot be told.
std::uint64_t physical_memory_bytes();
}  // namespace mqkit
