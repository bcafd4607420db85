/*
 * Reads MQKIT_ROOT anew at each call and joins by plain concatenation, adding no separator.
 */
#include "common/root_path.hpp"

#include <cstdlib>

namespace mqkit {

std::string root_directory() {
    const char* root = std::getenv("MQKIT_ROOT");
    if (root != nullptr && *root != '\0') return root;
    return std::string(kDefaultRoot);
}

std::string root_path(std::string_view below) { return root_directory() + std::string(below); }

}  // namespace mqkit
