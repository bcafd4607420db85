#pragma once
// The clocks the benchmarks read beside rdtsc: the thread's processor time and
// the counter's rate; and the median ticks of an operation per iteration.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "measurement/statistics.hpp"

namespace mqkit::bench {

inline double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Counter ticks per second, measured once.
inline double counter_rate() {
    static const double rate = counter_ticks_per_second();
    return rate;
}

// body() once per iteration, its ticks kept; the counter median_ticks is their
// median. A result is destroyed after the span, as mqbench sign does.
template <class Body>
void measure_ticks(benchmark::State& state, Body&& body) {
    std::vector<std::uint64_t> ticks;
    ticks.reserve(1 << 16);
    for (auto _ : state) {
        const std::uint64_t start = rdtsc();
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            ticks.push_back(rdtsc() - start);
        } else {
            auto result = body();
            ticks.push_back(rdtsc() - start);
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["median_ticks"] = static_cast<double>(upper_median(ticks));
}

}  // namespace mqkit::bench
