#pragma once
// Private key loader: a menu on standard input picks one of three private key
// files, whose sections fill the arrays below.

#include <istream>

#include "keyfiles/notices.hpp"

// Defined by the driver program; assigned by the loader.
extern int oilvariables;
extern int vinegarvariables;
extern int n;
extern int D;

// Defined here.
extern int** matrix_MF;  // o rows of D
extern int** coeffc;     // o rows of v
extern int** coeffd;     // o rows of o
extern int* coeffe;      // o
extern int** coefft;     // n rows of n
extern int* coeffv;      // n
extern int a;            // last menu choice, 0 before the first

// Standard input and output; details of the messages on standard error.
void load_privatekey();
void initialize(int o, int v);

namespace mqkit::sigtools {
// load_privatekey reading the menu from `in`, writing through `notices`.
void load_privatekey_from(std::istream& in, keyfiles::NoticeWriter& notices);
// What the last load met.
const keyfiles::LoadStatus& private_key_status();
}  // namespace mqkit::sigtools
