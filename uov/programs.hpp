#pragma once
// The programs of the standard UOV.

#include <iosfwd>

#include "common/program.hpp"

namespace mqkit::uov {

// mqkat: the known-answer file of a variant, or its SHA-256, or the check of
// the published digests.
int run_mqkat(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mqkit::uov
