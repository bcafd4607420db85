#pragma once
// Median, quartiles and minimum of a run of tick counts. Quartiles by linear
// interpolation between order statistics (the definition spreadsheets and
// numpy use by default), so small runs give stable, comparable values.

#include <cstdint>
#include <vector>

#include "measurement/statistics.hpp"

namespace mqkit::mqbench {

struct Summary {
    double median = 0, q1 = 0, q3 = 0;
    std::uint64_t min = 0;
};

// Sorts `samples`. Precondition: not empty.
Summary summarize(std::vector<std::uint64_t>& samples);

// `warmup` unmeasured runs of body(i), then `reps` runs each timed with
// rdtsc(), each after an untimed prepare(i); the summary of the measured
// ones. Precondition: reps >= 1.
template <class Prepare, class Body>
Summary timed(long long reps, long long warmup, Prepare&& prepare, Body&& body) {
    for (long long i = 0; i < warmup; ++i) {
        prepare(i);
        body(i);
    }
    std::vector<std::uint64_t> ticks(static_cast<std::size_t>(reps));
    for (long long i = 0; i < reps; ++i) {
        prepare(i);
        const std::uint64_t start = rdtsc();
        body(i);
        ticks[static_cast<std::size_t>(i)] = rdtsc() - start;
    }
    return summarize(ticks);
}

template <class Body>
Summary timed(long long reps, long long warmup, Body&& body) {
    return timed(reps, warmup, [](long long) {}, body);
}

}  // namespace mqkit::mqbench
