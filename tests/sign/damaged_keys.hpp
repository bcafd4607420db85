#pragma once
// Private key files that fail late, after most of their secrets were read:
// made from a good file's text, for the checks of the readers' ways out.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace mqkit::testing {

struct DamagedKey {
    const char* what;
    std::string text;
};

inline std::string line_at(const std::string& text, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

inline std::string line_replaced(const std::string& text, std::size_t index, const std::string& with) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return std::string(text).replace(start, text.find('\n', start) - start, with);
}

// `good` is a private key file's text; `section` a key line of it whose
// deletion leaves the next line (a list line) where the key line was.
inline std::vector<DamagedKey> late_failures(const std::string& good, const std::string& section) {
    std::vector<std::string> lines;
    std::istringstream in(good);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::size_t t = static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "t") - lines.begin());
    const std::string& t_row = lines.at(t + 2);
    const std::string& last = lines.back();
    std::string without_section = good;
    const std::size_t from = good.find("\n" + section + "\n") + 1;
    without_section.erase(from, section.size() + 1);
    return {
        {"its last line cut short", line_replaced(good, lines.size() - 1, last.substr(0, last.rfind(' ')))},
        {"a letter in a t line", line_replaced(good, t + 2, "1x" + t_row.substr(t_row.find(' ')))},
        {"a section's key line deleted", without_section},
        {"a line after the end", good + "0\n"},
        {"no line break at the end", good.substr(0, good.size() - 1)},
    };
}

}  // namespace mqkit::testing
