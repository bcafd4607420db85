#pragma once
// The sizes of a UOV or Rainbow public key, from the scheme's parameters.

#include "mq/monomial_index.hpp"

namespace mqkit::mq {

enum class Scheme { uov, rainbow };

struct Shape {
    Scheme scheme = Scheme::uov;
    int v = 0;   // vinegar variables (Rainbow: of the first layer, v1)
    int o1 = 0;  // Rainbow: first-layer polynomials (0 for UOV)
    int o2 = 0;  // Rainbow: second-layer polynomials (0 for UOV)
    int v2 = 0;  // Rainbow: vinegar variables of the second layer, v1 + o1 (0 for UOV)
    int m = 0;   // polynomials
    int n = 0;   // variables, v + m
    int D = 0;   // coefficients in one row of the row form: n(n+1)/2 quadratic, n linear

    // Preconditions: sizes non-negative; n and the row length fit an int
    // (callers check them in 64 bits with row_length).
    static constexpr Shape uov(int v, int o) { return {Scheme::uov, v, 0, 0, 0, o, v + o, row(v + o)}; }
    static constexpr Shape rainbow(int v1, int o1, int o2) {
        return {Scheme::rainbow, v1, o1, o2, v1 + o1, o1 + o2, v1 + o1 + o2, row(v1 + o1 + o2)};
    }

    // A plain key of n variables and m polynomials, where no vinegar split
    // matters (v = n - m may be negative).
    static constexpr Shape plain(int n, int m) { return uov(n - m, m); }

    constexpr bool is_rainbow() const { return scheme == Scheme::rainbow; }

    // Row length over n variables, in 64 bits.
    static constexpr long long row_length(long long n) { return quadratic_monomials(n) + n; }

private:
    static constexpr int row(int n) { return static_cast<int>(row_length(n)); }
};

}  // namespace mqkit::mq
