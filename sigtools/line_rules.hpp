#pragma once
// Reading the toolkit's key, signature and hash text files: key lines, value
// lines and list lines, with a record of every problem met on the way.

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mqkit::sigtools {

// What one load met. A load is usable only when nothing was recorded.
struct LoadStatus {
    int files_missing = 0;     // files that could not be opened
    int keys_missing = 0;      // key lines not where they were expected
    int ended_early = 0;       // files that ended before their last section
    int surplus_lines = 0;     // list lines with more values than their row
    bool counts_rejected = false;   // counts that cannot size the arrays
    bool values_not_stored = false; // values read while no array could hold them
    bool menu_ended = false;        // the menu met the end of its input

    bool usable() const {
        return files_missing == 0 && keys_missing == 0 && ended_early == 0 &&
               surplus_lines == 0 && !counts_rejected && !values_not_stored && !menu_ended;
    }
};

// The C library's atoi rule on a whole line: leading white space, an optional
// sign, digits up to the first other character; no digits give 0. Values past
// the int range saturate (atoi itself leaves them undefined).
int line_value(std::string_view line);

// Splits a list line at space characters only (runs count as one, no empty
// pieces) and converts each piece by line_value.
std::vector<int> list_values(std::string_view line);

// One open key file read line by line. Problems are written to `out` and
// counted in `status`; nothing is ever stored beyond a row's length.
class KeyFile {
public:
    KeyFile(std::string path, std::ostream& out, LoadStatus& status);

    bool is_open() const { return stream_.is_open(); }
    const std::string& path() const { return path_; }

    // The next line without its newline. Past the end: "" and, the first time,
    // a notice that the file ended early.
    std::string read_line();

    // Key line `key`, then its value line. A different line is reported with
    // `missing_message` and read as the value line itself.
    int read_parameter(std::string_view key, std::string_view missing_message);

    // Reads one line: true when it is exactly `key`; otherwise `missing_message`
    // is written and the line is dropped.
    bool read_key(std::string_view key, std::string_view missing_message);

    // Reads one list line into row[0 .. length-1]; surplus values are dropped
    // with a notice. `row` may be null only when length is 0.
    void read_list(int* row, int length);

    // Reads one list line and stores nothing.
    void discard_line() { read_line(); }

private:
    std::string path_;
    std::ifstream stream_;
    std::ostream& out_;
    LoadStatus& status_;
    long line_number_ = 0;
    bool ended_ = false;
};

}  // namespace mqkit::sigtools
