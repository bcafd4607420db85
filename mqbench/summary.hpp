#pragma once
// Median, quartiles and minimum of a run of tick counts. Quartiles by linear
// interpolation between order statistics (the definition spreadsheets and
// numpy use by default), so small runs give stable, comparable values.

#include <cstdint>
#include <vector>

namespace mqkit::mqbench {

struct Summary {
    double median = 0, q1 = 0, q3 = 0;
    std::uint64_t min = 0;
};

// Sorts `samples`. Precondition: not empty.
Summary summarize(std::vector<std::uint64_t>& samples);

}  // namespace mqkit::mqbench
