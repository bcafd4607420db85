/*
 * Reads one token from a stream, parses it strictly as a signed 64-bit number and sorts the
 * outcome into a NumberError. read_number switches on that error and words each failure through
 * fail, so its caller sees a value or nullopt. A rejected token has already been consumed, so the
 * next read starts after it.
 */
#include "common/console_input.hpp"

#include <charconv>

namespace mqkit {

std::string shown_token(const std::string& token) {
    constexpr std::size_t kMax = 40;
    return token.size() <= kMax ? token : token.substr(0, kMax) + "...";
}

NumberToken read_number_token(std::istream& in) {
    NumberToken result;
    if (!(in >> result.token)) {
        result.error = NumberError::ended;
        return result;
    }
    // A view, so dropping a leading '+' leaves result.token as typed for messages: "+7" parses as
    // 7, while "+" and "+-7" keep their plus and fail.
    std::string_view digits = result.token;
    // from_chars takes a '-' but no '+'; a second sign is not a number.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    // "12abc" stores 12 and stops at 'a', short of the token's end, so value counts only when
    // error is none.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result.value);
    if (error == std::errc::result_out_of_range) {
        result.error = NumberError::out_of_range;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        result.error = NumberError::not_a_number;
    }
    return result;
}

std::optional<long long> ConsoleInput::read_number(std::string_view what) {
    const NumberToken number = read_number_token(in_);
    switch (number.error) {
        case NumberError::none: return number.value;
        case NumberError::ended: fail("input ended before " + std::string(what) + " was entered"); break;
        case NumberError::out_of_range:
            fail(std::string(what) + " is out of range: " + shown_token(number.token));
            break;
        case NumberError::not_a_number:
            fail(std::string(what) + " must be a whole number, not \"" + shown_token(number.token) + "\"");
            break;
    }
    return std::nullopt;
}

void ConsoleInput::fail(std::string_view message) { err_ << program_ << ": " << message << std::endl; }

}  // namespace mqkit
