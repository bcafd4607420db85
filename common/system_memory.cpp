/*
 * Asks the operating system for the size of physical memory and reports a failed query as 0.
 */
#include "common/system_memory.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace mqkit {

std::uint64_t physical_memory_bytes() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless dwLength is set beforehand.
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPhys;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    // Widened before multiplying, because the product can exceed a 32-bit long.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#endif
}

}  // namespace mqkit
