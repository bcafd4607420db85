/*
 * Builds paths below a root read from MQKIT_ROOT at each call, so changing the variable moves
 * paths built afterwards.
 */
#include "common/root_path.hpp"

#include <cstdlib>

namespace mqkit {

bool root_is_set() {
    const char* root = std::getenv("MQKIT_ROOT");
    return root != nullptr && *root != '\0';
}

std::string root_directory() { return root_is_set() ? std::getenv("MQKIT_ROOT") : std::string(kDefaultRoot); }

std::string root_path(std::string_view below) { return root_directory() + std::string(below); }

}  // namespace mqkit
