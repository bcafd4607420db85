// _mqkit: the toolkit's library for Python; the package mqkit (mqkit/*.py)
// puts its friendlier face on it.

#include "engine/engine.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;

// A function-local static is created once, at the first call, even when threads race, so all
// callers lock the same mutex.
std::mutex& mqkit::python::c_generator_mutex() {
    static std::mutex mutex;
    return mutex;
}

PYBIND11_MODULE(_mqkit, m) {
    using namespace mqkit;
    m.doc() = "mqkit: multivariate public-key cryptography on numpy arrays";
    static py::exception<python::Failure> error(m, "Error", PyExc_RuntimeError);
    // An exception that matches neither handler leaves the lambda again, and pybind11 passes it to
    // the other translators; value_error thus stays ValueError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const python::Failure& e) {
            error(e.what());
        } catch (const engine::Error& e) {
            error(e.what());
        }
    });
    python::add_fields(m);
    python::add_keys(m);
    python::add_signer(m);
    python::add_programs(m);
    python::add_uov(m);
}
