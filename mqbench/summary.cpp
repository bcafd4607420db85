/*
 * Sorts the samples in place once and reads the median and both quartiles from that order.
 */
#include "mqbench/summary.hpp"

#include <algorithm>

namespace mqkit::mqbench {

namespace {

double quantile(const std::vector<std::uint64_t>& sorted, double p) {
    // Four samples at p = 0.25 give position 0.75, three quarters of the way from sorted[0] to
    // sorted[1].
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return static_cast<double>(sorted[below]) +
           fraction * (static_cast<double>(sorted[above]) - static_cast<double>(sorted[below]));
}

}  // namespace

Summary summarize(std::vector<std::uint64_t>& samples) {
    std::sort(samples.begin(), samples.end());
    return {quantile(samples, 0.5), quantile(samples, 0.25), quantile(samples, 0.75), samples.front()};
}

}  // namespace mqkit::mqbench
