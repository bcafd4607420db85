/*
 * Collects a description of the computer and the build: processor details from /proc/cpuinfo, the
 * counter rate, cores and memory, and the compiler and flags fixed when this code was built.
 * Processor text that cannot be found does not stop the run.
 */
#include "mqbench/machine.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "common/memory_budget.hpp"
#include "common/program.hpp"
#include "measurement/statistics.hpp"

#ifndef MQBENCH_BUILD_FLAGS
#define MQBENCH_BUILD_FLAGS ""
#endif

namespace mqkit::mqbench {

namespace {

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t\r");
    // Blank text gives "", because no first character is found.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The value of the first "key : value" line of /proc/cpuinfo named `key`.
std::string cpuinfo(const std::string& key) {
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t colon = line.find(':');
        // Stops at the first match, so the first processor listed speaks for the whole machine.
        if (colon != std::string::npos && trim(line.substr(0, colon)) == key) return trim(line.substr(colon + 1));
    }
    return "";
}

}  // namespace

Machine describe_machine(int milliseconds) {
    Machine m;
    m.cpu_model = cpuinfo("model name");
    if (m.cpu_model.empty()) m.cpu_model = "unknown";
    m.cpu_flags = cpuinfo("flags");
    // Stays empty if neither key exists.
    if (m.cpu_flags.empty()) m.cpu_flags = cpuinfo("Features");  // AArch64
    m.tsc_hz = counter_ticks_per_second(milliseconds);
    m.cores = std::thread::hardware_concurrency();
    m.memory_bytes = usable_memory_bytes();
#if defined(__clang__)
    // Clang is tested first because it defines __GNUC__ as well.
    m.compiler = "clang++ " __clang_version__;
#elif defined(__GNUC__)
    m.compiler = "g++ " __VERSION__;
#else
    m.compiler = "unknown";
#endif
    m.flags = MQBENCH_BUILD_FLAGS;
    m.version = toolkit_version();
    return m;
}

}  // namespace mqkit::mqbench
