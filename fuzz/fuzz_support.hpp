#pragma once
// What the fuzz targets share: a private root directory for the fixed file
// locations, inputs that carry several files, and a console whose text is
// dropped after each input.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace mqkit::fuzz {

// Points MQKIT_ROOT at a fresh directory below the system's temporary
// directory, for the life of the process. Call from LLVMFuzzerInitialize.
void use_temporary_root();

// The input cut at NUL bytes: part 0, part 1, ... The targets map part i to
// one file (or to standard input); a part that is not there means "no file".
std::vector<std::string_view> split_parts(const std::uint8_t* data, std::size_t size);

// Writes `content` to root_path(below), directories included; with no content
// the file is removed, so that the loader finds nothing to open.
void place_file(const char* below, std::optional<std::string_view> content);

// std::cin reads `input`; std::cout and std::cerr go into a buffer that is
// dropped when the object goes. Sanitizer reports write to the descriptor
// directly and stay visible.
class Console {
public:
    explicit Console(std::string_view input);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

private:
    std::istringstream in_;
    std::ostringstream out_;
    std::streambuf* cin_;
    std::streambuf* cout_;
    std::streambuf* cerr_;
};

}  // namespace mqkit::fuzz
