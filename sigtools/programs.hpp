#pragma once
// The entries of the signature tools' programs: each returns the program's
// exit status, and each program's main is one line calling it; tests and
// fuzz targets call the same entries. An entry defines the module globals of
// its program, so an executable holds one entry (the modules of different
// programs share names at file scope).

#include <istream>
#include <ostream>

#include "common/program.hpp"

namespace mqkit::sigtools {

int run_load_private_key(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_verify_rbcyclic(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_verify_uov(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_verify_lrs(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_make_sigtools_examples(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mqkit::sigtools
