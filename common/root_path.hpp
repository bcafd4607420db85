#pragma once
// Fixed file locations of the toolkit hang below one root directory:
// "/home/velmora" unless the environment variable MQKIT_ROOT names another.

#include <string>
#include <string_view>

namespace mqkit {

inline constexpr std::string_view kDefaultRoot = "/home/velmora";

// The root in force: MQKIT_ROOT when set and not empty, else kDefaultRoot.
std::string root_directory();

// Whether MQKIT_ROOT names the root (set and not empty).
bool root_is_set();

// root_directory() followed by `below`, which starts with '/',
// e.g. root_path("/quad/quad_output").
std::string root_path(std::string_view below);

}  // namespace mqkit
