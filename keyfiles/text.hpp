#pragma once
// Text rules shared by the file readers and the programs' messages: the
// values of lines and of list pieces, and text quoted for a message.

#include <string>
#include <string_view>
#include <vector>

namespace mqkit::keyfiles {

// The C library's atoi rule on a whole line: leading white space, an optional
// sign, digits up to the first other character; no digits give 0. Values past
// the int range saturate (atoi itself leaves them undefined).
int line_value(std::string_view line);

// An optional sign and at least one digit, nothing else.
bool whole_number(std::string_view text);

// Whether the atoi rule meets a digit in `line`: white space, an optional
// sign, then a digit. A line without one reads as 0 and is refused; what
// follows the digits is ignored, as atoi ignores it.
bool atoi_finds_digits(std::string_view line);

// Calls piece(text) for every piece of a list line, split at space
// characters only (runs count as one, no empty pieces), until it returns false.
template <class Piece>
void for_each_piece(std::string_view line, Piece&& piece) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        if (!piece(line.substr(i, end - i))) return;
        i = end;
    }
}

// Splits a list line as for_each_piece does (runs count as one, no empty
// pieces) and converts each piece by line_value.
std::vector<int> list_values(std::string_view line);

// `text` in double quotes for a message: control characters escaped, long
// text cut short after 40 characters.
std::string quoted(std::string_view text);

}  // namespace mqkit::keyfiles
