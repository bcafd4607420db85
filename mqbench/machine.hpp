#pragma once
// What a result was measured on and built with, recorded beside every row.

#include <cstdint>
#include <string>

namespace mqkit::mqbench {

struct Machine {
    std::string cpu_model;  // /proc/cpuinfo "model name" (or "unknown")
    std::string cpu_flags;  // its "flags" line
    double tsc_hz = 0;      // time-stamp-counter ticks per second, measured
    unsigned cores = 0;
    std::uint64_t memory_bytes = 0;  // usable by this process (physical or cgroup)
    std::string compiler;            // e.g. "g++ 12.2.0"
    std::string flags;               // build type and compile flags
    std::string version;             // toolkit version with git commit
};

// Reads /proc/cpuinfo and measures the counter's rate over `milliseconds`.
Machine describe_machine(int milliseconds = 100);

}  // namespace mqkit::mqbench
