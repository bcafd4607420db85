#pragma once
// The known-answer files (.rsp) of NIST's PQCgenKAT_sign: 100 counts drawn
// from the DRBG seeded with the bytes 0 .. 47, each count's key pair and
// signed message from the DRBG re-seeded with that count's seed.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "uov/variants.hpp"

namespace mqkit::uov {

inline constexpr int kKatCounts = 100;

// Receives the file's text piece by piece.
using TextSink = std::function<void(std::string_view)>;

// The header and the counts listed (each below kKatCounts, ascending), as in
// the file; an empty list means all of them. Throws std::runtime_error if a
// signature fails or does not verify (never in a correct build).
void write_rsp(const Variant& variant, const TextSink& sink, std::span<const int> counts = {});

// Uppercase hex of the bytes.
std::string upper_hex(std::span<const std::uint8_t> bytes);

}  // namespace mqkit::uov
