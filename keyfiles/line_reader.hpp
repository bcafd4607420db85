#pragma once
// Reading the toolkit's key, signature and hash text files: key lines, value
// lines and list lines. Two modes:
//   lenient  every problem becomes a notice (see notices.hpp) and the reading
//            goes on; values are read by the atoi rule (a value in which atoi
//            finds no digit is a problem), and the first one outside 0 to 255
//            is remembered, not refused. The drivers' rules.
//   strict   the first problem stops the reading and is kept as
//            "line N: why"; a value is digits alone, at most 6 of them, in 0
//            to 255, and a list line holds exactly the values of its row.
//   exact    as strict, and a value is written as the writers write it (0,
//            or digits without a leading zero), the values of a list line
//            are separated by single spaces, and every line ends in a line
//            break. The rules for the files of mqkeygen and mqsign.
// In both, nothing is ever stored beyond a row's length. A reader of a
// private key keeps its values secret: its messages name a line and a value's
// place, never text found there that holds a digit (the lenient reader still
// quotes a key word or letters, which can hold no value).

#include <fstream>
#include <string>
#include <string_view>

#include "common/secret_memory.hpp"
#include "keyfiles/notices.hpp"

namespace mqkit::keyfiles {

// Names a row for the messages: "matrix_PK[2][0]", "signature".
struct RowName {
    const char* array;
    int first = -1;   // index of the matrix or row; -1: none
    int second = -1;  // index of the row within a matrix; -1: none
    std::string str() const;
};

enum class Mode { lenient, strict, exact };

// One key file read line by line. Lenient problems become notices in
// `notices`; a strict reader leaves `notices` alone, and once stopped reads
// nothing more (key lines then read as missing, values as 0).
class LineReader {
public:
    LineReader(std::string path, Notices& notices, Mode mode = Mode::lenient);

    bool is_open() const { return stream_.is_open(); }
    const std::string& path() const { return path_; }
    // Strict: "" while reading, else the problem that stopped it.
    const std::string& stopped_by() const { return stopped_by_; }

    // Records that the file could not be opened: `text` and why.
    void report_not_opened(std::string_view text);

    // The next line without its newline, valid until the next read. Past the
    // end: "" and, the first time, a notice that the file ended early. Lines
    // and the stream's buffer are wiped when released: a private key's text
    // stays nowhere.
    const SecretString& read_line();

    // Key line `key`, then its value line. Lenient: a different line is
    // reported with `missing_text` and read as the value line itself.
    // Strict: the value line is a list line of one value.
    int read_parameter(std::string_view key, std::string_view missing_text = {});

    // Reads one line: true when it is exactly `key`; otherwise (lenient)
    // `missing_text` is written and the line is dropped.
    bool read_key(std::string_view key, std::string_view missing_text = {});

    // Reads one list line into row[0 .. length-1]. Lenient: surplus values
    // are dropped with a notice; missing values and values without a digit
    // are reported. `row` may be null only when length is 0.
    void read_list(int* row, int length, const RowName& name);

    // Reads one line and stores nothing.
    void discard_line() { read_line(); }

    // Key line `key`, then a line of one word, returned as it is ("" when the
    // reading stopped). Strict readers only.
    std::string read_word(std::string_view key);

    // Strict: stops the reading at the line read last, for `why`.
    void refuse(const std::string& why) { stop(line_number_, why); }

    // Strict: the file must end here; a line after it stops the reading.
    void expect_end();
    // Strict: the end, or the field record (key line "field", then "16") and
    // then the end; the field's order: 256 when the file ends here. A
    // GF(256) file has no record, so it reads as it always did.
    int read_field_and_end();

    // The messages quote no text of the file from now on, and every list
    // read is passed to hooks::secret_values (a private key's values).
    void keep_secret() { secret_ = true; }

private:
    std::string where(long line) const;
    void key_missing(std::string_view key, std::string_view found, long line, std::string_view missing_text,
                     std::string_view read_as);
    void read_strict_list(int* row, int length);
    void read_digit_list(std::string_view line, long at, int* row, int length);
    void stop(long line, const std::string& why);

    std::string path_;
    SecretVector<char> buffer_;  // the stream's, released after it
    std::ifstream stream_;
    SecretString line_;
    int open_error_ = 0;
    Notices& notices_;
    Mode mode_;
    std::string stopped_by_;
    long line_number_ = 0;
    bool ended_ = false;
    bool directory_ = false;  // opened, but a directory: reads as an empty file, told as a directory
    bool unterminated_ = false;  // the line read last had no line break
    bool secret_ = false;
    bool shown_secret(std::string_view text) const;
};

namespace hooks {
// Called with each list of secret values right after it is read; for the
// Valgrind check, which marks them as secret there.
void set_secret_values_hook(void (*hook)(const void* values, std::size_t bytes));
}  // namespace hooks

}  // namespace mqkit::keyfiles
