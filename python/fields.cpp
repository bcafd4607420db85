// Products and inverses of GF(256), GF(16), GF(31) and GF(2) elements,
// element by element over numpy arrays (broadcast as numpy does).

#include <pybind11/numpy.h>

#include <cstdint>
#include <string>

#include "field/gf16.hpp"
#include "field/gf256_ct.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;

namespace mqkit::python {

namespace {

// The field's rules on one element; values outside the field are refused.
struct FieldRules {
    const char* name;
    int order;
    std::uint8_t (*mul)(std::uint8_t, std::uint8_t);
    std::uint8_t (*inverse)(std::uint8_t);
};

// The bytes are promoted to int before the product, so 30 * 30 = 900 does not wrap at 256; 900 %
// 31 = 1.
std::uint8_t gf31_mul(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a * b % 31); }
std::uint8_t gf31_inverse(std::uint8_t a) {  // a^29 = a^-1 (a != 0)
    std::uint32_t r = 1, x = a;
    // Square and multiply: 29 is 11101 in binary, so r gathers x^1, x^4, x^8 and x^16. For a = 2
    // these are 2, 16, 8 and 2, whose product 512 is 16 mod 31, and 2 * 16 = 32 = 1.
    for (int e = 29; e; e >>= 1, x = x * x % 31)
        if (e & 1) r = r * x % 31;
    return static_cast<std::uint8_t>(r);
}

const FieldRules kFields[] = {
    {"gf256", 256, [](std::uint8_t a, std::uint8_t b) { return gf256::ct::mul(a, b); }, gf256::ct::inverse},
    {"gf16", 16, [](std::uint8_t a, std::uint8_t b) { return gf16::ct::mul(a, b); }, gf16::ct::inverse},
    {"gf31", 31, gf31_mul, gf31_inverse},
    {"gf2", 2, [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a & b); },
     [](std::uint8_t a) { return a; }},
};

// For gf256 the order is 256, which no byte reaches, so only the smaller fields can refuse a value
// here.
void check(const FieldRules& f, std::uint8_t a) {
    if (a >= f.order)
        throw py::value_error(std::to_string(a) + " is not an element of GF(" + std::to_string(f.order) +
                              ") (0 ... " + std::to_string(f.order - 1) + ")");
}

}  // namespace

void add_fields(py::module_& m) {
    for (const FieldRules& f : kFields) {
        py::module_ sub = m.def_submodule(f.name, ("GF(" + std::to_string(f.order) + ") elements").c_str());
        sub.attr("order") = f.order;
        // f is captured by reference, which holds because kFields has static storage. The lambda
        // runs per element, so one refused value ends the whole call and no array is returned.
        sub.def("mul", py::vectorize([&f](std::uint8_t a, std::uint8_t b) {
                    check(f, a);
                    check(f, b);
                    return f.mul(a, b);
                }),
                py::arg("a"), py::arg("b"), "Products a * b, element by element");
        sub.def("inv", py::vectorize([&f](std::uint8_t a) {
                    check(f, a);
                    // gf31_inverse(0) would return 0 instead of failing, so zero is stopped here,
                    // before the field's own function.
                    if (a == 0) throw py::value_error("0 has no inverse");
                    return f.inverse(a);
                }),
                py::arg("a"), "Inverses, element by element; 0 is refused");
    }
}

}  // namespace mqkit::python
