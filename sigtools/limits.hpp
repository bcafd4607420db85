#pragma once
// The parameter ranges the verifications need. What a file may ask for (array
// sizes, row lengths, the field's range) is in keyfiles/limits.hpp.

#include <string>

namespace mqkit::sigtools {

// "" when the LRS verification can run on o polynomials in n variables,
// else the reason it cannot.
std::string lrs_parameters_problem(int n, int o);

// "" when the Rainbow cyclic verification can run, else the reason.
std::string rbcyclic_parameters_problem(int n, int m, int o1, int v1, int v2);

}  // namespace mqkit::sigtools
