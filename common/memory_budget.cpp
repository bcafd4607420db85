/*
 * Works out how much memory a run may take and words the refusal of a larger request.
 * usable_memory_bytes() takes the lowest limit it can find, of_this_machine() halves it, and
 * problem() checks a request against the result. While limits are gathered, UINT64_MAX stands for
 * "no limit known", so a plain minimum works; callers outside see 0 instead.
 */
#include "common/memory_budget.hpp"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cstdio>
#include <fstream>

#include "common/system_memory.hpp"

namespace mqkit {

namespace {

std::uint64_t cgroup_limit() {
    std::ifstream file("/sys/fs/cgroup/memory.max");  // cgroup v2; "max" when unlimited
    std::string text;
    if (file >> text && !text.empty() && text != "max") {
        try {
            // A text that is not a number, or one too large for the type, throws here and ends as
            // no limit.
            return std::stoull(text);
        } catch (...) {
        }
    }
    return UINT64_MAX;
}

}  // namespace

std::uint64_t usable_memory_bytes() {
    std::uint64_t memory = physical_memory_bytes();
    // An unknown size of 0 would win every comparison below, so it becomes the largest value
    // first.
    if (memory == 0) memory = UINT64_MAX;
    const std::uint64_t group = cgroup_limit();
    if (group < memory) memory = group;
#ifndef _WIN32
    struct rlimit address_space {};
    if (::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY &&
        address_space.rlim_cur < memory)
        memory = address_space.rlim_cur;
#endif
    return memory == UINT64_MAX ? 0 : memory;
}

MemoryBudget MemoryBudget::of_this_machine() {
    const std::uint64_t usable = usable_memory_bytes();
    // 16 GiB usable gives a budget of 8 GiB; an unknown amount gives one that allows every
    // request.
    return MemoryBudget(usable == 0 ? UINT64_MAX : usable / 2, true);
}

std::string MemoryBudget::problem(std::string_view what, std::uint64_t request) const {
    if (allows(request)) return "";
    std::string text(what);
    text += " of " + std::to_string(request) + " bytes (" + readable_bytes(request) +
            ") does not fit in the memory budget of " + std::to_string(bytes_) + " bytes (" + readable_bytes(bytes_);
    text += from_machine_ ? ", half of the memory this program may use)" : ")";
    return text;
}

std::string readable_bytes(std::uint64_t bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Stops at TiB, so 2048 TiB stays "2048.0 TiB" and the index stays inside units.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    char text[48];
    if (unit == 0) std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace mqkit
