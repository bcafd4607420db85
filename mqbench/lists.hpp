#pragma once
// The option values of mqbench: lists `a,b,c`, ranges `from:to:step` (both
// ends included when the step reaches `to`), names from a fixed set, and the
// shard `i/N`. Every refusal is a UsageError naming the option.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.hpp"

namespace mqkit::mqbench {

// "56,68", "16:64:16", "8,16:32:8": non-negative ints in the order given.
// Refused: empty items, signs, letters, values beyond the int range, a zero
// step, ranges with no values (from > to), and more than a million values.
std::vector<int> parse_int_list(std::string_view option, std::string_view text);

// "uov,rainbow": each item one of `allowed` (or of `also`, words read as
// others, which a refusal does not list), no item twice; with `any_case`
// matched without regard to case ("ov-ip" is "OV-Ip"), items as given.
std::vector<std::string> parse_name_list(std::string_view option, std::string_view text,
                                         const std::vector<std::string>& allowed,
                                         const std::vector<std::string>& also = {}, bool any_case = false);

struct Shard {
    int index = 1;  // 1..count
    int count = 1;
    bool takes(long long group) const { return group % count == index - 1; }
};

// "i/N" with 1 <= i <= N.
Shard parse_shard(std::string_view option, std::string_view text);

std::string join(const std::vector<std::string>& items, std::string_view separator = ",");
std::string join(const std::vector<int>& items, std::string_view separator = ",");

}  // namespace mqkit::mqbench
