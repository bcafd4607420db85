#pragma once
// The key pair of generate_key_pair's draws, computed by dense composition.

#include "sign/scheme.hpp"

namespace mqkit::sign {

KeyPair composed_key_pair(const Parameters& p, RandomSource& random);

}  // namespace mqkit::sign
