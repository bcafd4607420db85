/*
 * Turns the text of command-line options into checked values, and joins lists back into text. Each
 * parser cuts its text with split, checks the pieces, and leaves through refuse at the first bad
 * one, so a caller gets a complete result or a UsageError. Numbers, range bounds and shard parts
 * go through parse_number, which sees one piece but quotes the whole option text in its message.
 * Nothing is shared between calls.
 */
#include "mqbench/lists.hpp"

#include <algorithm>
#include <cctype>
#include <climits>

namespace mqkit::mqbench {

namespace {

// Quotes at most the first 40 characters of the text, with "..." after a cut, so a huge list
// cannot flood the message.
[[noreturn]] void refuse(std::string_view option, std::string_view text, std::string_view why) {
    throw UsageError(std::string(option) + ": \"" + std::string(text.substr(0, 40)) +
                     (text.size() > 40 ? "...\"" : "\"") + " " + std::string(why));
}

// Keeps empty parts: "8,,16" gives "8", "" and "16", and an empty text gives one empty part, so
// callers can refuse them. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Digits only, within the int range.
int parse_number(std::string_view option, std::string_view item, std::string_view whole) {
    if (item.empty()) refuse(option, whole, "has an empty value");
    long long value = 0;
    for (const char c : item) {
        if (c < '0' || c > '9') refuse(option, whole, "is not a list of non-negative whole numbers (a,b,c or from:to:step)");
        value = value * 10 + (c - '0');
        // Tested after every digit, so the value is at most INT_MAX before the next multiplication
        // and the long long cannot overflow however long the item is.
        if (value > INT_MAX) refuse(option, whole, "has a value beyond the int range");
    }
    return static_cast<int>(value);
}

}  // namespace

std::vector<int> parse_int_list(std::string_view option, std::string_view text) {
    if (text.empty()) refuse(option, text, "is empty");
    std::vector<int> values;
    for (const std::string_view item : split(text, ',')) {
        const std::vector<std::string_view> bounds = split(item, ':');
        if (bounds.size() == 1) {
            values.push_back(parse_number(option, item, text));
            continue;
        }
        if (bounds.size() > 3) refuse(option, text, "has a range with more than from:to:step");
        const long long from = parse_number(option, bounds[0], text);
        const long long to = parse_number(option, bounds[1], text);
        const long long step = bounds.size() == 3 ? parse_number(option, bounds[2], text) : 1;
        if (step == 0) refuse(option, text, "has a range with step 0");
        if (from > to) refuse(option, text, "has a range with no values (from > to)");
        // A range holds (to - from) / step + 1 values: 0:999999 has exactly a million and passes,
        // 0:1000000 is refused before anything is stored.
        if ((to - from) / step >= 1'000'000) refuse(option, text, "has a range of more than a million values");
        // x is a long long because the last step may go past INT_MAX. A step that misses `to`
        // stops below it: 16:60:16 gives 16, 32, 48.
        for (long long x = from; x <= to; x += step) values.push_back(static_cast<int>(x));
        if (values.size() > 1'000'000) refuse(option, text, "has more than a million values in all");
    }
    // Catches single values that follow the last range, or a list without ranges.
    if (values.size() > 1'000'000) refuse(option, text, "has more than a million values in all");
    return values;
}

std::vector<std::string> parse_name_list(std::string_view option, std::string_view text,
                                         const std::vector<std::string>& allowed, const std::vector<std::string>& also,
                                         bool any_case) {
    const auto same = [any_case](std::string_view a, std::string_view b) {
        if (!any_case) return a == b;
        // The four-iterator form makes words of different lengths unequal; unsigned char keeps
        // tolower defined for bytes above 127.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) == std::tolower(y);
        });
    };
    const auto in = [&](const std::vector<std::string>& words, std::string_view item) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return same(w, item); });
    };
    std::vector<std::string> names;
    for (const std::string_view item : split(text, ',')) {
        if (!in(allowed, item) && !in(also, item))
            refuse(option, text,
                   (item.size() == text.size() ? std::string("is")
                                               : "names \"" + std::string(item.substr(0, 40)) + "\", which is") +
                       " not one of " + join(allowed));
        // Compares by the same rule as the lookup, so with any_case "ov-ip,OV-Ip" counts as a
        // repeat.
        if (in(names, item))
            refuse(option, text, "names \"" + std::string(item) + "\" twice");
        names.emplace_back(item);
    }
    return names;
}

Shard parse_shard(std::string_view option, std::string_view text) {
    const std::vector<std::string_view> parts = split(text, '/');
    if (parts.size() != 2) refuse(option, text, "is not of the form i/N");
    Shard shard;
    shard.index = parse_number(option, parts[0], text);
    shard.count = parse_number(option, parts[1], text);
    // Shard::takes relies on this: a count of at least 1 keeps its modulo defined, and 2/4 takes
    // groups 1, 5, 9.
    if (shard.count < 1 || shard.index < 1 || shard.index > shard.count)
        refuse(option, text, "is outside 1..N (shards are numbered from 1)");
    return shard;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += separator;
        text += items[i];
    }
    return text;
}

std::string join(const std::vector<int>& items, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += separator;
        text += std::to_string(items[i]);
    }
    return text;
}

}  // namespace mqkit::mqbench
