/*
 * Each check returns a message for the first broken condition.
 */
#include "sigtools/limits.hpp"

namespace mqkit::sigtools {

std::string lrs_parameters_problem(int n, int o) {
    if (n < 0 || o < 0) return "n and o must not be negative";
    // Without polynomials even n = 0 passes.
    if (o == 0) return {};
    if (n < 1) return "n must be at least 1 when there are polynomials";
    // This bound first matters at o = 2, where n = 1 fails; o = 3 needs n = 4.
    if (n < 2 * o - 2) return "n must be at least 2*o - 2";
    return {};
}

std::string rbcyclic_parameters_problem(int n, int m, int o1, int v1, int v2) {
    if (!(1 <= v1 && v1 < v2 && v2 < n)) return "the parameters must satisfy 1 <= v1 < v2 < n";
    if (!(1 <= o1 && o1 < m)) return "the parameters must satisfy 1 <= o1 < m";
    return {};
}

}  // namespace mqkit::sigtools
