#pragma once
// The standard's binary keys and signatures as they arrive from outside: a
// reader checks the size the variant gives its kind and refuses any other
// with a message naming what it expected (and what the bytes could be
// instead). Every byte value is a field element (two in GF(16)), so the
// size is all there is to check.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "uov/scheme.hpp"
#include "uov/variants.hpp"

namespace mqkit::uov {

enum class Kind { public_key, secret_key, signature };

const char* kind_word(Kind kind);  // "public key", "secret key", "signature"
std::size_t size_of(const Variant& variant, Kind kind);

// "" when `size` bytes can be a `kind` of the variant, else why not.
std::string size_problem(const Variant& variant, Kind kind, std::size_t size);

// The variants whose `kind` has `size` bytes (several where formats share a
// size: the classic and pkc secret keys of one set, every pkc-skc secret key).
std::vector<const Variant*> variants_of_size(Kind kind, std::size_t size);

// Readers: the bytes checked, then made ready for their use; nullopt and the
// reason in `problem` when refused. The variant's field must be built.
std::optional<VerifyingKey> read_public_key(const Variant& variant, ByteView bytes, std::string& problem);
std::optional<SigningKey> read_secret_key(const Variant& variant, ByteView bytes, std::string& problem);
std::optional<Bytes> read_signature(const Variant& variant, ByteView bytes, std::string& problem);

}  // namespace mqkit::uov
