#include "common/console_input.hpp"

#include <charconv>

namespace mqkit {

std::string shown_token(const std::string& token) {
    constexpr std::size_t kMax = 40;
    return token.size() <= kMax ? token : token.substr(0, kMax) + "...";
}

std::optional<long long> ConsoleInput::read_number(std::string_view what) {
    std::string token;
    if (!(in_ >> token)) {
        fail("input ended before " + std::string(what) + " was entered");
        return std::nullopt;
    }
    std::string_view digits = token;
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        fail(std::string(what) + " is out of range: " + shown_token(token));
        return std::nullopt;
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        fail(std::string(what) + " must be a whole number, not \"" + shown_token(token) + "\"");
        return std::nullopt;
    }
    return value;
}

void ConsoleInput::fail(std::string_view message) { err_ << program_ << ": " << message << std::endl; }

}  // namespace mqkit
