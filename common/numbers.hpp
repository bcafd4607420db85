#pragma once
// The one rule for a whole number given on a command line: decimal digits
// only (no sign, no blank, no suffix), within [low, high]. Every program reads
// its numeric options by it, so that nothing is wrapped or cut silently.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mqkit {

// The value of `text`, or nullopt with the reason in `problem`, worded
// `OPTION: "TEXT" is not a whole number` / `... is beyond HIGH` /
// `... is below LOW` (the text shown cut to 40 characters).
std::optional<std::uint64_t> option_number(std::string_view option, std::string_view text, std::uint64_t low,
                                           std::uint64_t high, std::string& problem);

}  // namespace mqkit
