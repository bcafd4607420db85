#pragma once
// The parts of the Python module _mqkit, each adding its functions and classes.

#include <pybind11/pybind11.h>

#include <mutex>
#include <stdexcept>

namespace mqkit::python {

// A failure the toolkit reports (a file it cannot read, a key it cannot
// use); mqkit.Error in Python, with the toolkit's message.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Held by whatever seeds and draws from the C library's generator (the keys
// of the table core, mqbench's runs), so that threads do not mix their draws.
std::mutex& c_generator_mutex();

void add_fields(pybind11::module_& m);
void add_keys(pybind11::module_& m);
void add_signer(pybind11::module_& m);
void add_programs(pybind11::module_& m);
void add_uov(pybind11::module_& m);

}  // namespace mqkit::python
