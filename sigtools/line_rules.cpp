#include "sigtools/line_rules.hpp"

#include <climits>

namespace mqkit::sigtools {

namespace {
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

int line_value(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && is_c_space(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

std::vector<int> list_values(std::string_view line) {
    std::vector<int> values;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        values.push_back(line_value(line.substr(i, end - i)));
        i = end;
    }
    return values;
}

KeyFile::KeyFile(std::string path, std::ostream& out, LoadStatus& status)
    : path_(std::move(path)), stream_(path_), out_(out), status_(status) {}

std::string KeyFile::read_line() {
    std::string line;
    if (!ended_ && std::getline(stream_, line)) {
        ++line_number_;
        return line;
    }
    if (!ended_) {
        ended_ = true;
        ++status_.ended_early;
        out_ << "File ended early: " << path_ << " has only " << line_number_ << " lines\n";
    }
    return {};
}

int KeyFile::read_parameter(std::string_view key, std::string_view missing_message) {
    std::string line = read_line();
    if (line != key) {
        out_ << missing_message;
        ++status_.keys_missing;
    } else {
        line = read_line();
    }
    return line_value(line);
}

bool KeyFile::read_key(std::string_view key, std::string_view missing_message) {
    if (read_line() == key) return true;
    out_ << missing_message;
    ++status_.keys_missing;
    return false;
}

void KeyFile::read_list(int* row, int length) {
    const long number = line_number_ + 1;
    const std::vector<int> values = list_values(read_line());
    const std::size_t kept = values.size() < static_cast<std::size_t>(length) ? values.size() : length;
    for (std::size_t i = 0; i < kept; ++i) row[i] = values[i];
    if (values.size() > kept) {
        ++status_.surplus_lines;
        out_ << "Line " << number << " of " << path_ << " holds " << values.size()
             << " values, more than the " << length << " of its row; the rest is dropped\n";
    }
}

}  // namespace mqkit::sigtools
