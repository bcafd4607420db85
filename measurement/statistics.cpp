/*
 * Reads a tick counter, relates its ticks to core cycles and to seconds, and reduces arrays of
 * measurements to average, maximum and minimum. The counter's source is chosen at compile time by
 * processor. The closing report runs both reducers and prints their results in that order.
 */
#include "measurement/statistics.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <x86intrin.h>
#endif

std::uint64_t rdtsc() {
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
    return __rdtsc();
#elif defined(__aarch64__)
    std::uint64_t ticks;
    asm volatile("mrs %0, cntvct_el0" : "=r"(ticks));
    return ticks;
#else
    // The clock's starting point is arbitrary, so only the difference of two readings has a
    // meaning.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
#endif
}

double core_cycles_per_tick(std::uint64_t additions) {
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
    // The loop in assembly, so that no register copy lengthens the chain.
    // Counters of the register's width (a 32-bit build has no 64-bit
    // register), so at most SIZE_MAX / 8 turns.
    std::size_t chain = 0;
    // The added 1 guarantees a turn, because the loop decrements before it tests and a 0 would
    // wrap around. The upper limit keeps 8 additions a turn from overflowing `chain`. The default
    // 20,000,000 gives 2,500,001 turns.
    std::size_t turns = static_cast<std::size_t>(std::min<std::uint64_t>(additions / 8 + 1, SIZE_MAX / 8));
    const std::uint64_t start = __rdtsc();
    // Every add needs the result of the one before, so the processor cannot run them side by side
    // and their number stands for cycles.
    asm volatile(
        "1:\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "sub $1, %1\n\t"
        "jnz 1b"
        : "+r"(chain), "+r"(turns)
        :
        : "cc");
    const std::uint64_t ticks = __rdtsc() - start;
    // `chain` now holds the additions really made: 20,000,008 over 10,000,004 ticks gives 2.0
    // cycles a tick.
    return ticks == 0 ? 0.0 : static_cast<double>(chain) / static_cast<double>(ticks);
#else
    (void)additions;
    return 0.0;
#endif
}

double* ave_max_min(double* time, int number) {
    // Static, so the returned pointer outlives the call, but a second call overwrites the first
    // result and threads must not call this at the same time.
    static double result_time[3];
    result_time[0] = 0.0;
    result_time[1] = 0.0;
    result_time[2] = 10000000.0;
    for (int i = 0; i < number; ++i) {
        result_time[0] += time[i];
        if (time[i] >= result_time[1]) result_time[1] = time[i];
        if (time[i] <= result_time[2]) result_time[2] = time[i];
    }
    // Slot 0 holds the sum until here: 4, 2 and 6 end as average 4, maximum 6, minimum 2.
    result_time[0] = result_time[0] / number;
    return result_time;
}

std::uint64_t* ave_max_min_cpu(std::uint64_t* cpucycles, int number) {
    static std::uint64_t result[3];
    result[0] = 0;
    result[1] = 0;
    result[2] = 1000000000;
    for (int i = 0; i < number; ++i) {
        result[0] += cpucycles[i];
        if (cpucycles[i] >= result[1]) result[1] = cpucycles[i];
        if (cpucycles[i] <= result[2]) result[2] = cpucycles[i];
    }
    // Integer division drops the fraction: 10 and 11 average to 10.
    result[0] = result[0] / static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
    return result;
}

namespace mqkit {

void print_statistics_report(std::ostream& out, double* time_measure, std::uint64_t* cpu_cycles, int number) {
    const double* result_time = ave_max_min(time_measure, number);
    out << "Time Elapsed in  Micro-Seconds for Signature Verification\n"
        << "Average Time: " << result_time[0] << "\nMaximum Time: " << result_time[1]
        << "\nMinimum Time: " << result_time[2];
    // The two reducers have separate arrays, so this call leaves result_time intact.
    const std::uint64_t* result_cpu = ave_max_min_cpu(cpu_cycles, number);
    out << "\n\nNumber of Cpu Cycles used for Signature Verification\n"
        << "Average Cpu Cycles: " << result_cpu[0] << "\nMaximum Cpu Cycles: " << result_cpu[1]
        << "\nMinimum Cpu Cycles: " << result_cpu[2];
    // The report ends without a line break, so the flush is what brings its last line out at once.
    out.flush();
}

}  // namespace mqkit

double counter_ticks_per_second(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t ticks = rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    const std::uint64_t elapsed_ticks = rdtsc() - ticks;
    // Divides by the time measured, not the time asked for, since a sleep may last longer.
    // 600,000,000 ticks in 0.2 s give 3,000,000,000 a second.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(elapsed_ticks) / elapsed.count();
}
