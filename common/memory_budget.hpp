#pragma once
// How much memory one run of a program may take, and the one message that
// refuses a larger one. The budget is half of the memory this process may use
// (the machine's physical memory, or the control group's or the address-space
// limit, RLIMIT_AS, when lower):
// a run nearing the whole memory would be killed by the kernel at the first
// page that is not there, possibly hours in, instead of being refused at once.

#include <cstdint>
#include <string>
#include <string_view>

namespace mqkit {

// Physical memory, or the control group's or the address-space limit when
// lower; 0 when none can be told.
std::uint64_t usable_memory_bytes();

class MemoryBudget {
public:
    // Half of usable_memory_bytes() (no limit when that is unknown).
    static MemoryBudget of_this_machine();
    // A fixed limit (tests and fuzzing keep runs small with it).
    static MemoryBudget limit(std::uint64_t bytes) { return MemoryBudget(bytes, false); }

    std::uint64_t bytes() const { return bytes_; }
    bool allows(std::uint64_t request) const { return request <= bytes_; }

    // "" when `request` bytes fit; otherwise one sentence, e.g.
    // "a key of 432000000000000 bytes (393 TiB) does not fit in the memory
    // budget of 12884901888 bytes (12 GiB, half of the memory this program may use)".
    std::string problem(std::string_view what, std::uint64_t request) const;

private:
    MemoryBudget(std::uint64_t bytes, bool from_machine) : bytes_(bytes), from_machine_(from_machine) {}
    std::uint64_t bytes_;
    bool from_machine_;
};

// 1536 -> "1.5 KiB"; one decimal, binary units up to TiB.
std::string readable_bytes(std::uint64_t bytes);

}  // namespace mqkit
