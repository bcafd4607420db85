// Two programs' entries in this process: run("mqbench", [...]) is the
// program as its command line, with standard input given and standard output
// and error returned. The package builds the cipher and the measurements on it.

#include <pybind11/stl.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>

#include "mqbench/mqbench.hpp"
#include "python/bindings.hpp"
#include "quadstream/quadstream.hpp"

namespace py = pybind11;

namespace mqkit::python {

namespace {

using Entry = int (*)(const Arguments&, std::istream&, std::ostream&, std::ostream&);

struct Program {
    const char* name;
    Entry entry;
};

const Program kPrograms[] = {
    {"mqbench", run_mqbench},
    {"quadstream", run_quadstream},
};

}  // namespace

void add_programs(py::module_& m) {
    m.def(
        "run",
        [](const std::string& name, const Arguments& args, const py::bytes& input) {
            for (const Program& program : kPrograms) {
                if (name != program.name) continue;
                std::istringstream in{std::string(input)};
                std::ostringstream out, err;
                int status;
                {
                    py::gil_scoped_release release;
                    std::lock_guard<std::mutex> lock(c_generator_mutex());
                    status = program.entry(args, in, out, err);
                }
                return std::make_tuple(status, py::bytes(out.str()), err.str());
            }
            throw py::value_error("no program " + name);
        },
        py::arg("program"), py::arg("args"), py::arg("input") = py::bytes(),
        "(status, standard output, standard error) of a program run in this process");
}

}  // namespace mqkit::python
