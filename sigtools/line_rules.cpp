/*
 * Turns the lines of a key file into values while collecting whatever is wrong with them. KeyFile
 * reads strictly forward, and its methods share one line counter and one end flag, so calls must
 * follow the order of the file's sections. A problem does not stop the reading: it goes into
 * Notices as a text, a detail or both, and raises a counter in its LoadStatus. Nothing is printed
 * until NoticeWriter::write is given the collected notices.
 */
#include "sigtools/line_rules.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "sigtools/limits.hpp"

namespace mqkit::sigtools {

// Counters add up and flags are or-ed, but first_outside_field keeps the value already here, so
// merge the loads in the order they were read.
void LoadStatus::add(const LoadStatus& later) {
    files_missing += later.files_missing;
    keys_missing += later.keys_missing;
    ended_early += later.ended_early;
    surplus_lines += later.surplus_lines;
    short_lines += later.short_lines;
    values_not_numbers += later.values_not_numbers;
    counts_rejected = counts_rejected || later.counts_rejected;
    values_not_stored = values_not_stored || later.values_not_stored;
    menu_ended = menu_ended || later.menu_ended;
    if (first_outside_field.empty()) first_outside_field = later.first_outside_field;
}

// Past the limit the detail is dropped and counted, while the text is still kept. After 25 notices
// with a detail and no text, the list holds 20 and details_dropped is 5.
void Notices::add(std::string text, std::string detail) {
    if (!detail.empty()) {
        if (details_kept < kMaxDetails) {
            ++details_kept;
        } else {
            ++details_dropped;
            detail.clear();
        }
    }
    if (!text.empty() || !detail.empty()) list.push_back({std::move(text), std::move(detail)});
}

void NoticeWriter::write(const Notices& notices) {
    for (const Notice& notice : notices.list) {
        if (!notice.text.empty()) text(notice.text);
        if (!notice.detail.empty()) error_line(notice.detail);
    }
    if (notices.details_dropped > 0)
        error_line(std::string("(").append(std::to_string(notices.details_dropped)) +
                   " more problems of this file are not shown)");
}

void NoticeWriter::text(std::string_view text) {
    // back() below needs at least one character; an empty text also leaves line_open_ as it was.
    if (text.empty()) return;
    out_ << text;
    line_open_ = text.back() != '\n';
}

void NoticeWriter::error_line(std::string_view line) {
    out_.flush();  // a terminal shows both streams in the order written
    if (line_open_) err_ << '\n';
    // Cleared here so that several details in a row get one line break before the first, not one
    // each.
    line_open_ = false;
    err_ << line << '\n';
    err_.flush();
    wrote_details_ = true;
}

namespace {
// A fixed set, so the result does not depend on the locale as std::isspace does.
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
        // Clamping after each digit keeps the next multiplication within long long. The limit is
        // INT_MAX + 1 so that a negated value can reach INT_MIN: "-99999999999" gives -2147483648,
        // while "99999999999" is cut to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// Stricter than line_value: "12\r" and " 12" fail here although line_value reads 12 from both.
// Range is not checked, so a number too long for int passes.
bool whole_number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// A tab does not separate values: "1  2\t3" splits into "1" and "2\t3" and gives 1 and 2.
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

std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        // As an unsigned value, a byte from 0x80 up meets the c >= 0x7f test and gives valid
        // indexes into hex; byte 0x1b comes out as \x1b.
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
    if (text.size() > kShown) q += "...";
    return q + "\"";
}

std::string RowName::str() const {
    std::string name = array;
    // A negative index adds no brackets, so {"coefft", 2} gives "coefft[2]".
    for (const int index : {first, second}) {
        if (index < 0) continue;
        name += '[';
        name += std::to_string(index);
        name += ']';
    }
    return name;
}

// Members are initialised in the order the class declares them: path_ must come before stream_,
// which opens it, and open_error_ saves errno right after the attempt, before another call can
// change it.
KeyFile::KeyFile(std::string path, Notices& notices)
    : path_(std::move(path)), stream_(path_), open_error_(stream_.is_open() ? 0 : errno), notices_(notices) {}

std::string KeyFile::where(long line) const { return path_ + ", line " + std::to_string(line); }

void KeyFile::report_not_opened(std::string_view text) {
    ++notices_.status.files_missing;
    std::string reason = open_error_ != 0 ? std::strerror(open_error_) : "it cannot be read";
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    notices_.add(std::string(text), path_ + " cannot be opened: " + reason);
}

// Both a blank line and the end give "", so callers test ended_ to tell them apart. The flag stays
// set after the first failed read, which limits a file to one early-end notice. A carriage return
// before the newline stays in the line.
std::string KeyFile::read_line() {
    std::string line;
    if (!ended_ && std::getline(stream_, line)) {
        ++line_number_;
        return line;
    }
    if (!ended_) {
        ended_ = true;
        ++notices_.status.ended_early;
        notices_.add("File ended early: " + path_ + " has only " + std::to_string(line_number_) + " lines\n");
    }
    return {};
}

void KeyFile::key_missing(std::string_view key, const std::string& found, long line, std::string_view missing_text,
                          std::string_view read_as) {
    ++notices_.status.keys_missing;
    std::string detail = where(line) + ": expected the key line " + quoted(key);
    if (ended_) {
        // At the end there is no line to quote, and read_as is left out because no value was read
        // from one.
        detail += ", but the file ended";
    } else {
        detail += ", found " + quoted(found);
        if (!found.empty() && found.back() == '\r')
            detail += " (the line ends in a carriage return, as with Windows line ends; a key line must match "
                      "exactly)";
        detail += read_as;
    }
    notices_.add(std::string(missing_text), std::move(detail));
}

int KeyFile::read_parameter(std::string_view key, std::string_view missing_text) {
    const long key_line = line_number_ + 1;
    std::string line = read_line();
    if (line != key) {
        const int value = line_value(line);
        key_missing(key, line, key_line, missing_text,
                    "; " + std::string(key) + " is read from this line: " + std::to_string(value));
        // No further line is read here, so a file that merely lacks the key line stays in step:
        // "5" in its place gives 5, and the next call starts on the line after it.
        return value;
    }
    line = read_line();
    // A value line missing at the end already has its early-end notice; it is not reported again
    // as a bad number, and the result is 0.
    if (!ended_ && !whole_number(line)) {
        ++notices_.status.values_not_numbers;
        notices_.add({}, where(line_number_) + ": the value of " + std::string(key) + ", " + quoted(line) +
                             ", is not a whole number");
    }
    return line_value(line);
}

bool KeyFile::read_key(std::string_view key, std::string_view missing_text) {
    const long key_line = line_number_ + 1;
    const std::string line = read_line();
    if (line == key) return true;
    key_missing(key, line, key_line, missing_text, "");
    return false;
}

// Counts every value on the line but stores the first `length`, so the notice can give the full
// number: "1 2 3 4 5" for a row of 3 stores 1, 2, 3 and reports 5. Elements without a value, or
// the whole row when the file has ended, keep what the caller put there.
void KeyFile::read_list(int* row, int length, const RowName& name) {
    const std::string line = read_line();
    if (ended_) return;
    long count = 0;
    // Limits a line to one detail about bad numbers; values_not_numbers still counts each one that
    // falls within the row.
    bool number_told = false;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        std::size_t end = line.find(' ', i);
        if (end == std::string::npos) end = line.size();
        if (count < length) {
            const std::string_view piece = std::string_view(line).substr(i, end - i);
            const int value = line_value(piece);
            row[count] = value;
            // A lambda, so the text is built just for values with a problem. Its position counts
            // from 1 while the index in brackets counts from 0: "value 3" is element [2].
            auto place = [&] { return where(line_number_) + ", value " + std::to_string(count + 1); };
            if (!whole_number(piece)) {
                ++notices_.status.values_not_numbers;
                if (!number_told)
                    notices_.add({}, place() + ": " + quoted(piece) + " is not a whole number (" + name.str() + "[" +
                                         std::to_string(count) + "])");
                number_told = true;
            } else if (!in_field(value) && notices_.status.first_outside_field.empty()) {
                // Shows the piece as written, because `value` may have been saturated.
                notices_.status.first_outside_field = name.str() + "[" + std::to_string(count) + "] = " +
                                                      std::string(piece) + " is outside 0 to 255 (" + place() + ")";
            }
        }
        ++count;
        i = end;
    }
    if (count > length) {
        ++notices_.status.surplus_lines;
        notices_.add("Line " + std::to_string(line_number_) + " of " + path_ + " holds " + std::to_string(count) +
                     " values, more than the " + std::to_string(length) + " of its row; the rest is dropped\n");
    } else if (count < length) {
        ++notices_.status.short_lines;
        notices_.add({}, where(line_number_) + ": " + name.str() + " has " + std::to_string(count) +
                             (count == 1 ? " value" : " values") + ", fewer than the " + std::to_string(length) +
                             " of its row");
    }
}

}  // namespace mqkit::sigtools
