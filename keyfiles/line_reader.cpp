/*
 * Turns the lines of a text key file into integers and words, under lenient rules that collect
 * problems as notices or under stricter ones that stop at the first. Bytes leave the stream only
 * in read_line, which counts lines and marks the end; the parameter, key, list and word readers
 * build on it and parse the one shared line buffer. In lenient mode a problem goes to the caller's
 * notices and a value is still delivered where one can be read. In the other modes it goes through
 * stop into stopped_by_, after which the key, list and end readers return without reading on.
 * Their return values alone do not show a failure, so a caller checks stopped_by() before using
 * what was read.
 */
#include "keyfiles/line_reader.hpp"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "keyfiles/limits.hpp"
#include "keyfiles/text.hpp"

namespace mqkit::keyfiles {

namespace {
// Null means no hook. It is one pointer for the whole process, shared by all readers.
void (*secret_values_hook)(const void*, std::size_t) = nullptr;

// Why a piece is not a value as the writers write it; "" when it is.
const char* strict_value_problem(std::string_view piece, int& value) {
    // The length is checked before the conversion, so line_value sees at most three digits. "0300"
    // is therefore told as outside the range, while "007" passes both range checks and is refused
    // for its leading zeros; "0" alone is accepted.
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos) return "is not a whole number";
    if (piece.size() > 3) return "is outside 0 to 255";
    value = line_value(piece);
    if (!in_field(value)) return "is outside 0 to 255";
    if (piece.size() > 1 && piece[0] == '0') return "has a leading zero";
    return "";
}
}  // namespace

namespace hooks {
void set_secret_values_hook(void (*hook)(const void*, std::size_t)) { secret_values_hook = hook; }
}  // namespace hooks

// Negative indices are skipped: {"matrix_PK", 2, 0} gives "matrix_PK[2][0]", and the defaults give
// the bare array name.
std::string RowName::str() const {
    std::string name = array;
    for (const int index : {first, second}) {
        if (index < 0) continue;
        name += '[';
        name += std::to_string(index);
        name += ']';
    }
    return name;
}

LineReader::LineReader(std::string path, Notices& notices, Mode mode)
    : path_(std::move(path)), buffer_(1 << 13), notices_(notices), mode_(mode) {
    // The buffer is set before the file is opened: a stream takes it only then.
    stream_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    stream_.open(path_);
    // errno is saved before stat runs, which could overwrite it; report_not_opened needs it later.
    open_error_ = stream_.is_open() ? 0 : errno;
    struct stat status {};
    // Opening a directory for reading can succeed and fail only at the first read, so it is
    // detected here to be told as a directory instead of as a short file.
    directory_ = stream_.is_open() && ::stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string LineReader::where(long line) const { return path_ + ", line " + std::to_string(line); }

void LineReader::report_not_opened(std::string_view text) {
    ++notices_.status.files_missing;
    std::string reason = open_error_ != 0 ? std::strerror(open_error_) : "it cannot be read";
    // The system's text starts with a capital, but here it follows a colon in mid-sentence.
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    notices_.add(std::string(text), path_ + " cannot be opened: " + reason);
}

// The returned reference is to line_ itself, so a caller that keeps it sees the next line after
// another call.
const SecretString& LineReader::read_line() {
    if (!ended_ && std::getline(stream_, line_)) {
        ++line_number_;
        // A getline that succeeds and still sets eof ran out of file before finding a line break.
        // In exact mode that stops the reading although the line is returned, so callers have to
        // look at stopped_by_ as well as ended_.
        unterminated_ = stream_.eof();
        if (unterminated_ && mode_ == Mode::exact) stop(line_number_, "the last line has no line break");
        return line_;
    }
    line_.clear();
    // ended_ is set once, which keeps the early-end notice and its count from repeating however
    // many reads follow. At the end line_number_ no longer advances and stays the number of lines
    // in the file.
    if (!ended_) {
        ended_ = true;
        if (mode_ != Mode::lenient) return line_;
        ++notices_.status.ended_early;
        if (directory_) notices_.add({}, path_ + " is a directory, not a file");
        else notices_.add("File ended early: " + path_ + " has only " + std::to_string(line_number_) + " lines\n");
    }
    return line_;
}

void LineReader::key_missing(std::string_view key, std::string_view found, long line,
                             std::string_view missing_text, std::string_view read_as) {
    ++notices_.status.keys_missing;
    if (directory_) return notices_.add(std::string(missing_text));  // told once, by read_line
    std::string detail = where(line) + ": expected the key line " + quoted(key);
    if (ended_) {
        detail += ", but the file ended";
    } else {
        detail += shown_secret(found) ? ", found " + quoted(found)
                                      : ", found a line of " + std::to_string(found.size()) + " characters";
        // Without this hint the quoted line would look the same as the expected key.
        if (!found.empty() && found.back() == '\r')
            detail += " (the line ends in a carriage return, as with Windows line ends; a key line must match "
                      "exactly)";
        detail += read_as;
    }
    notices_.add(std::string(missing_text), std::move(detail));
}

// Whether a message may quote `text`: always, but in a private key only text
// without a digit (a key word, a letter), which can hold none of its values.
bool LineReader::shown_secret(std::string_view text) const {
    return !secret_ || text.find_first_of("0123456789") == std::string_view::npos;
}

// In lenient mode a missing key line does not cost the value. With key "o", the lines "o" and "28"
// give 28, and a lone "28" also gives 28 with a notice, with no second line consumed, so the
// following reads stay in step.
int LineReader::read_parameter(std::string_view key, std::string_view missing_text) {
    if (mode_ != Mode::lenient) {
        int value = 0;
        if (read_key(key)) read_strict_list(&value, 1);
        return stopped_by_.empty() ? value : 0;
    }
    const long key_line = line_number_ + 1;
    const SecretString& line = read_line();
    if (std::string_view(line) != key) {
        const int value = line_value(line);
        key_missing(key, line, key_line, missing_text,
                    "; " + std::string(key) + " is read from this line: " + std::to_string(value));
        return value;
    }
    read_line();  // the value line, into `line`
    // At the end of the file the notice was already given by read_line, so the empty line is not
    // also told as a bad value.
    if (!ended_ && !atoi_finds_digits(line)) {
        ++notices_.status.values_not_numbers;
        notices_.add({}, where(line_number_) + ": the value of " + std::string(key) +
                             (shown_secret(line) ? ", " + quoted(line) + "," : std::string()) +
                             " is not a whole number");
    }
    return line_value(line);
}

bool LineReader::read_key(std::string_view key, std::string_view missing_text) {
    if (!stopped_by_.empty()) return false;
    // Taken before the read, because at the end of the file the counter does not move; the message
    // then names the line where the key should have been.
    const long key_line = line_number_ + 1;
    const SecretString& line = read_line();
    if (!ended_ && std::string_view(line) == key) return true;
    if (mode_ != Mode::lenient) {
        stop(key_line, "the key line \"" + std::string(key) + "\" is missing");
        return false;
    }
    key_missing(key, line, key_line, missing_text, "");
    return false;
}

void LineReader::read_list(int* row, int length, const RowName& name) {
    if (mode_ != Mode::lenient) {
        read_strict_list(row, length);
        // Runs even when the list was refused, since the row may already hold some of the values.
        // The length test keeps a null row away from the hook.
        if (secret_ && secret_values_hook && length > 0) secret_values_hook(row, sizeof(int) * length);
        return;
    }
    const SecretString& line = read_line();
    // The row keeps whatever the caller put in it.
    if (ended_) return;
    long count = 0;
    bool number_told = false;
    for_each_piece(line, [&](std::string_view piece) {
        // Pieces beyond the row are counted but not stored. For a row of 3, "5 300 7 9" stores 5,
        // 300 and 7, remembers 300 as the first value outside the field, and reports 4 values as
        // surplus.
        if (count < length) {
            const int value = line_value(piece);
            row[count] = value;
            auto place = [&] { return where(line_number_) + ", value " + std::to_string(count + 1); };
            if (!atoi_finds_digits(piece)) {
                ++notices_.status.values_not_numbers;
                // Each such value is counted, but only the first on a line gets a notice, so one
                // garbled line does not flood the output.
                if (!number_told)
                    notices_.add({}, place() + ": " + (shown_secret(piece) ? quoted(piece) : std::string("it")) +
                                         " is not a whole number (" + name.str() + "[" + std::to_string(count) + "])");
                number_told = true;
            } else if (!in_field(value) && notices_.status.first_outside_field.empty()) {
                // A piece that is more than its number shows what was read from it.
                const std::string read = whole_number(piece) ? std::string(piece)
                                                             : std::to_string(value) + " (" + quoted(piece) + ")";
                notices_.status.first_outside_field =
                    name.str() + "[" + std::to_string(count) + "]" +
                    (!secret_ || whole_number(piece) ? " = " + read : std::string()) +
                    " is outside 0 to 255 (" + place() + ")";
            }
        }
        ++count;
        return true;
    });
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

std::string LineReader::read_word(std::string_view key) {
    if (!read_key(key)) return {};
    const long at = line_number_ + 1;
    const SecretString& line = read_line();  // a public word (structure, expander, seed): copied out
    if (ended_) stop(at, "the file ends early");
    return stopped_by_.empty() ? std::string(line.begin(), line.end()) : std::string();
}

void LineReader::stop(long line, const std::string& why) {
    // The first reason is kept, so callers may call this again after an earlier stop without
    // hiding the original cause.
    if (stopped_by_.empty()) stopped_by_ = "line " + std::to_string(line) + ": " + why;
}

void LineReader::expect_end() {
    if (!stopped_by_.empty()) return;
    const long at = line_number_ + 1;
    read_line();
    // Even an empty line counts as a line after the end.
    if (!ended_) stop(at, "a line after the end of the last section");
}

// 256 is also what a stopped reading returns, and 16 is returned even when expect_end then finds a
// further line. The result is valid only while stopped_by_ is empty.
int LineReader::read_field_and_end() {
    if (!stopped_by_.empty()) return 256;
    const long at = line_number_ + 1;
    read_line();
    if (ended_) return 256;
    if (line_ != "field") {
        stop(at, "a line after the end of the last section");
        return 256;
    }
    int field = 0;
    read_list(&field, 1, RowName{"field"});
    if (!stopped_by_.empty()) return 256;
    // "256" never gets here, because the list reader already refuses it as outside 0 to 255; "17"
    // does and is refused here.
    if (field != 16) {
        stop(line_number_, "field " + std::to_string(field) + ": a key of GF(16) records 16, one of GF(256) nothing");
        return 256;
    }
    expect_end();
    return field;
}

void LineReader::read_digit_list(std::string_view line, long at, int* row, int length) {
    // Six digits keep the conversion well inside an int. Leading zeros are allowed in this mode,
    // so "007" reads as 7.
    constexpr std::size_t kMaxDigits = 6;
    int count = 0;
    for_each_piece(line, [&](std::string_view piece) {
        if (piece.size() > kMaxDigits || piece.find_first_not_of("0123456789") != std::string_view::npos) {
            // Appended, not "\"" + piece: GCC 12 warns falsely on a literal plus a string.
            stop(at, std::string(1, '"').append(piece.substr(0, 12)).append("\" is not a whole number"));
            return false;
        }
        const int value = line_value(piece);
        if (!in_field(value)) {
            stop(at, std::string(piece) + " is outside 0 to 255");
            return false;
        }
        // Counting goes on past the row so that the message below can give the full number found.
        if (count < length) row[count] = value;
        ++count;
        return true;
    });
    if (!stopped_by_.empty()) return;
    if (count != length) stop(at, "expected " + std::to_string(length) + " values, found " + std::to_string(count));
}

void LineReader::read_strict_list(int* row, int length) {
    if (!stopped_by_.empty()) return;
    const long at = line_number_ + 1;
    const SecretString& line = read_line();
    if (ended_) return stop(at, "the file ends early");
    // read_line may have stopped the reading itself, over a missing final line break in exact
    // mode.
    if (!stopped_by_.empty()) return;
    if (mode_ == Mode::strict) return read_digit_list(line, at, row, length);
    const std::string_view text(line);
    int count = 0;
    // Splits at each single space, so "1  2" and a trailing space both produce an empty piece and
    // are refused. An empty line skips the loop with a count of 0, which is right only for a row
    // of length 0.
    for (std::size_t start = 0; !text.empty();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        ++count;
        if (piece.empty()) return stop(at, "expected values separated by single spaces");
        int value = 0;
        if (const std::string why = strict_value_problem(piece, value); !why.empty()) {
            // A secret value is told by its place alone.
            if (secret_) return stop(at, "value " + std::to_string(count) + " " + why);
            // The value itself for a number, quoted (and cut short) otherwise.
            const std::string shown = why == "is not a whole number"
                                          ? std::string(1, '"').append(piece.substr(0, 12)).append("\"")
                                          : std::string(piece.substr(0, 12));
            return stop(at, shown + " " + why);
        }
        // Values are stored as they are checked, so a line refused later on leaves the row partly
        // filled.
        if (count <= length) row[count - 1] = value;
        if (end == text.size()) break;
        start = end + 1;
    }
    if (count != length) stop(at, "expected " + std::to_string(length) + " values, found " + std::to_string(count));
}

}  // namespace mqkit::keyfiles
