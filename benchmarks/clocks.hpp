#pragma once
// The clocks the cipher's benchmarks read beside rdtsc: the thread's processor
// time and the counter's rate.

#include <time.h>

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

}  // namespace mqkit::bench
