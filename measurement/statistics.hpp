#pragma once
// Cycle counter, the reducers of a run of measurements, the measurement
// bracket and the benchmarks' closing report.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "measurement/Timer1.h"

// Reads the processor's cycle counter. On x86 this is the time-stamp counter,
// which ticks at a constant reference rate, not the core's current clock. On
// AArch64 it is the virtual counter (CNTVCT_EL0); elsewhere nanoseconds of the
// monotonic clock. Differences of two readings are what callers use.
std::uint64_t rdtsc();

// Counter ticks per second of rdtsc(), measured against the steady clock over
// `milliseconds` (the caller sleeps through it).
double counter_ticks_per_second(int milliseconds = 200);

// Core clock cycles per rdtsc() tick just now, from a chain of `additions`
// dependent additions (one a cycle); 0 where the chain cannot be written (not
// x86, or not GCC or Clang). The time-stamp counter ticks at a fixed rate
// whatever the core's clock: this says what a tick was worth.
double core_cycles_per_tick(std::uint64_t additions = 20000000);

// Average, maximum, minimum of time[0..number-1] (microseconds), into an array
// owned by the function and overwritten by every call. Starts from 0.0 and
// 10000000.0, not from the first sample; comparisons are inclusive.
// Precondition: number >= 1.
double* ave_max_min(double* time, int number);

// The same for cycle counts, starting from 0 and 1000000000; the average is
// truncated. Precondition: number >= 1.
std::uint64_t* ave_max_min_cpu(std::uint64_t* cpucycles, int number);

// One measurement: the timer's interval encloses the counted interval, so the
// elapsed time read afterwards covers both counter reads. `cycles` receives
// the counter difference.
template <class Operation>
inline void measurement_bracket(Timer1& timer, std::uint64_t& cycles, Operation&& operation) {
    timer.start();
    cycles = rdtsc();
    operation();
    cycles = rdtsc() - cycles;
    timer.stop();
}

namespace mqkit {
// The middle value of `values`, the upper one of an even count; reorders
// them. Precondition: not empty.
template <class T>
T upper_median(std::vector<T>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The report that ends a benchmark run; no line break after the last number.
void print_statistics_report(std::ostream& out, double* time_measure, std::uint64_t* cpu_cycles, int number);
}  // namespace mqkit
