#pragma once
// Reading the toolkit's key, signature and hash text files: key lines, value
// lines and list lines, with a notice for every problem met on the way. A
// notice has the loaders' established text (standard output) and the detail
// that names file, line and value (standard error).

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mqkit::sigtools {

// What one load met. A load is usable only when nothing was recorded.
struct LoadStatus {
    int files_missing = 0;       // files that could not be opened
    int keys_missing = 0;        // key lines not where they were expected
    int ended_early = 0;         // files that ended before their last section
    int surplus_lines = 0;       // list lines with more values than their row
    int short_lines = 0;         // list lines with fewer values than their row
    int values_not_numbers = 0;  // values that are not whole numbers
    bool counts_rejected = false;    // counts that cannot size the arrays
    bool values_not_stored = false;  // values read while no array could hold them
    bool menu_ended = false;         // the menu met the end of its input
    // The first value outside 0 to 255, as "name = value is outside 0 to 255
    // (file, line, value)"; "" when there is none. Not a reason to stop
    // loading: the drivers refuse it, the loaders store it.
    std::string first_outside_field;

    bool usable() const {
        return files_missing == 0 && keys_missing == 0 && ended_early == 0 && surplus_lines == 0 &&
               short_lines == 0 && values_not_numbers == 0 && !counts_rejected && !values_not_stored &&
               !menu_ended;
    }
    // Adds what a later read of the same load met.
    void add(const LoadStatus& later);
};

struct Notice {
    std::string text;    // standard output, byte for byte as the loaders write it; may be empty
    std::string detail;  // standard error, one line without its newline; may be empty
};

// The notices of one file, in the order met, and the status they add up to.
// Only the first kMaxDetails details are kept, so that a file of a million bad
// lines does not flood the terminal; the rest are counted.
struct Notices {
    static constexpr int kMaxDetails = 20;
    std::vector<Notice> list;
    LoadStatus status;
    int details_kept = 0;
    int details_dropped = 0;

    void add(std::string text, std::string detail = {});
};

// Writes notices: texts on `out`, details on `err`, each detail on a line of
// its own (after a line break on `err` while the last text left its line open,
// so that a terminal showing both does not join them).
class NoticeWriter {
public:
    NoticeWriter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void write(const Notices& notices);
    // Text on standard output that is not a notice (a prompt, a menu answer).
    void text(std::string_view text);
    // One line on standard error; `line` has no newline.
    void error_line(std::string_view line);
    // Whether anything went to standard error.
    bool wrote_details() const { return wrote_details_; }

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    bool line_open_ = false;
    bool wrote_details_ = false;
};

// The C library's atoi rule on a whole line: leading white space, an optional
// sign, digits up to the first other character; no digits give 0. Values past
// the int range saturate (atoi itself leaves them undefined).
int line_value(std::string_view line);

// An optional sign and at least one digit, nothing else.
bool whole_number(std::string_view text);

// Splits a list line at space characters only (runs count as one, no empty
// pieces) and converts each piece by line_value.
std::vector<int> list_values(std::string_view line);

// `text` in double quotes for a message: control characters escaped, long
// text cut short after 40 characters.
std::string quoted(std::string_view text);

// Names a row for the messages: "matrix_PK[2][0]", "signature".
struct RowName {
    const char* array;
    int first = -1;   // index of the matrix or row; -1: none
    int second = -1;  // index of the row within a matrix; -1: none
    std::string str() const;
};

// One key file read line by line. Problems become notices in `notices`;
// nothing is ever stored beyond a row's length.
class KeyFile {
public:
    KeyFile(std::string path, Notices& notices);

    bool is_open() const { return stream_.is_open(); }
    const std::string& path() const { return path_; }

    // Records that the file could not be opened: `text` and why.
    void report_not_opened(std::string_view text);

    // The next line without its newline. Past the end: "" and, the first time,
    // a notice that the file ended early.
    std::string read_line();

    // Key line `key`, then its value line. A different line is reported with
    // `missing_text` and read as the value line itself.
    int read_parameter(std::string_view key, std::string_view missing_text);

    // Reads one line: true when it is exactly `key`; otherwise `missing_text`
    // is written and the line is dropped.
    bool read_key(std::string_view key, std::string_view missing_text);

    // Reads one list line into row[0 .. length-1]. Surplus values are dropped
    // with a notice; missing values and values that are not whole numbers are
    // reported. `row` may be null only when length is 0.
    void read_list(int* row, int length, const RowName& name);

    // Reads one line and stores nothing.
    void discard_line() { read_line(); }

private:
    std::string where(long line) const;
    void key_missing(std::string_view key, const std::string& found, long line, std::string_view missing_text,
                     std::string_view read_as);

    std::string path_;
    std::ifstream stream_;
    int open_error_ = 0;
    Notices& notices_;
    long line_number_ = 0;
    bool ended_ = false;
};

}  // namespace mqkit::sigtools
