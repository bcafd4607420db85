#pragma once
// Public key loader: the Rainbow public key file with its partially cyclic
// key, then the signature and hash file.

#include <string>

#include "keyfiles/notices.hpp"

// Defined by the driver program; assigned by the loader from the file.
extern int o1;
extern int o2;
extern int v1;
extern int v2;
extern int m;
extern int n;

// Defined here.
extern int*** matrix_PK;  // m matrices of n+1 rows of n+1
extern int* hashvalue;    // m
extern int* signature;    // n

// The fixed files below the root; messages on standard output, their details
// on standard error.
void load_key_sign_hash();
void initialize(int m, int n);

namespace mqkit::sigtools {
// load_key_sign_hash on the given files, writing through `notices`.
void load_key_sign_hash_from(const std::string& key_path, const std::string& values_path,
                             keyfiles::NoticeWriter& notices);
// Frees the arrays of the last load, as if no key had been loaded.
void release_public_key();
// What the last load met.
const keyfiles::LoadStatus& public_key_status();
}  // namespace mqkit::sigtools
