#pragma once
// What reading a file met: a notice for every problem, each with the loaders'
// established text (standard output) and the detail that names file, line
// and value (standard error), and the status the notices add up to.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mqkit::keyfiles {

// What one load met. A load is usable only when nothing was recorded.
struct LoadStatus {
    int files_missing = 0;       // files that could not be opened
    int keys_missing = 0;        // key lines not where they were expected
    int ended_early = 0;         // files that ended before their last section
    int surplus_lines = 0;       // list lines with more values than their row
    int short_lines = 0;         // list lines with fewer values than their row
    int values_not_numbers = 0;  // values in which the atoi rule finds no digit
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

}  // namespace mqkit::keyfiles
