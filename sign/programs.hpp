#pragma once
// The entries of mqkeygen, mqsign and mqverify; each main is one line calling its entry.

#include <istream>
#include <ostream>

#include "common/program.hpp"

namespace mqkit::sign {

int run_mqkeygen(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_mqsign(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_mqverify(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mqkit::sign
