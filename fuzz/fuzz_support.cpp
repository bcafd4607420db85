/*
 * Gives a fuzz target its surroundings: a fresh root directory named by MQKIT_ROOT, an input cut
 * into views, files placed below that root, and standard streams redirected while a Console lives.
 * The root has to be set first, since place_file asks root_path where to write. The cut parts
 * borrow the fuzzer's buffer and stay usable only as long as it does.
 */
#include "fuzz/fuzz_support.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/root_path.hpp"

namespace mqkit::fuzz {

void use_temporary_root() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mqkit-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("MQKIT_ROOT", pattern.c_str(), 1);
}

// There is at least one part even for empty input, so targets may use parts[0] unchecked; "a"
// followed by NUL gives "a" and an empty part.
std::vector<std::string_view> split_parts(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = all.find('\0', start);
        if (end == std::string_view::npos) {
            parts.push_back(all.substr(start));
            return parts;
        }
        parts.push_back(all.substr(start, end - start));
        start = end + 1;
    }
}

void place_file(const char* below, std::optional<std::string_view> content) {
    const std::filesystem::path path = root_path(below);
    std::error_code ignored;
    if (!content) {
        std::filesystem::remove(path, ignored);
        return;
    }
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content->data(), content->size());
}

// in_ and out_ are declared before the saved pointers, so their buffers exist when the streams are
// switched to them.
Console::Console(std::string_view input)
    : in_(std::string(input)),
      cin_(std::cin.rdbuf(in_.rdbuf())),
      cout_(std::cout.rdbuf(out_.rdbuf())),
      cerr_(std::cerr.rdbuf(out_.rdbuf())) {
    std::cin.clear();
}

Console::~Console() {
    std::cin.rdbuf(cin_);
    std::cout.rdbuf(cout_);
    std::cerr.rdbuf(cerr_);
    std::cin.clear();
    std::cout.clear();
    std::cerr.clear();
}

}  // namespace mqkit::fuzz
