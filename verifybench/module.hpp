#pragma once
// What the dialogue of the module takes from its program state: the field,
// the key's shape, and generation and verification by a row of the key form
// table, done as the program's own generators and verifiers do them.

#include <ostream>

#include "field/fields.hpp"
#include "mq/key_forms.hpp"

namespace mqkit::verifybench {

template <int Order>
struct FieldOfOrder;
template <>
struct FieldOfOrder<256> {
    using type = Gf256;
};
template <>
struct FieldOfOrder<31> {
    using type = Gf31;
};

// The module's field.
using Field = FieldOfOrder<MQKIT_FIELD>::type;

// The shape of the parameters in the program state.
mq::Shape shape();

// Where the generators write (the LRS line end).
void set_console(std::ostream& out);

// Allocates the arrays of `form` into the program state and fills them; an LRS
// key's multipliers come first, followed by the line end that generate_Gamma
// writes.
void generate_key(const mq::KeyForm& form);

// One verification of the key in the program state at `s`: its working arrays
// are allocated when it starts and released before it returns, so a
// measurement around it counts them; the values it computes are dropped.
void verify_key(const mq::KeyForm& form, const int* s);

}  // namespace mqkit::verifybench
