/*
 * Checks that the text is digits alone, accumulates it in one pass and reports the first broken
 * rule; problem is left untouched on success.
 */
#include "common/numbers.hpp"

namespace mqkit {

std::optional<std::uint64_t> option_number(std::string_view option, std::string_view text, std::uint64_t low,
                                           std::uint64_t high, std::string& problem) {
    const std::string shown = std::string(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
    const std::string named = std::string(option) + ": \"" + shown + "\" ";
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        problem = named + "is not a whole number";
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        // With high = 255, "256" arrives here with value 25 and digit 6: (255 - 6) / 10 is 24, so
        // it is refused. Testing digit > high first keeps high - digit from wrapping.
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before the step, so the value never wraps.
        if (digit > high || value > (high - digit) / 10) {
            problem = named + "is beyond " + std::to_string(high);
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (value < low) {
        problem = named + "is below " + std::to_string(low);
        return std::nullopt;
    }
    return value;
}

}  // namespace mqkit
