/*
 * Turns key file text into numbers and arbitrary text into printable messages. The number readers
 * share digits_start, so line_value and atoi_finds_digits agree on where a number begins. The
 * second tells a real 0 from text without digits, which line_value also reads as 0.
 */
#include "keyfiles/text.hpp"

#include <climits>

namespace mqkit::keyfiles {

namespace {
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where atoi looks for the first digit: past white space and a sign.
std::size_t digits_start(std::string_view line, bool& negative) {
    std::size_t i = 0;
    while (i < line.size() && is_c_space(line[i])) ++i;
    negative = false;
    // Takes one sign at most, so "+-5" has no digit where one is expected.
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    return i;
}
}  // namespace

int line_value(std::string_view line) {
    bool negative = false;
    std::size_t i = digits_start(line, negative);
    long long value = 0;
    for (; i < line.size() && is_digit(line[i]); ++i) {
        value = value * 10 + (line[i] - '0');
        // Capping at 2147483648 after each digit keeps the next step far inside long long. The cap
        // is one above INT_MAX so that "-2147483648" still reaches INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool whole_number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Rejects both the empty text and a lone sign.
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool atoi_finds_digits(std::string_view line) {
    bool negative = false;
    const std::size_t i = digits_start(line, negative);
    return i < line.size() && is_digit(line[i]);
}

std::vector<int> list_values(std::string_view line) {
    std::vector<int> values;
    for_each_piece(line, [&](std::string_view piece) {
        values.push_back(line_value(piece));
        // Returning true keeps the walk going past pieces without digits: "3 x 5" gives 3, 0, 5.
        return true;
    });
    return values;
}

std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        // Unsigned, so that a byte such as 0xe9 gives the table indexes 14 and 9 and not negative
        // ones.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') q += "\\r";
        else if (c == '\t') q += "\\t";
        else if (c == '"' || c == '\\') q += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            static const char hex[] = "0123456789abcdef";
            q += "\\x";
            q += hex[c >> 4];
            q += hex[c & 15];
        } else {
            q += static_cast<char>(c);
        }
    }
    // The limit counts characters of `text`, so escapes can make the result longer than 40.
    if (text.size() > kShown) q += "...";
    return q + "\"";
}

}  // namespace mqkit::keyfiles
