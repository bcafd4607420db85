#pragma once
// The verification report that every verification module writes.

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

namespace mqkit::sigtools {

// Opens `stream` on `path` (or on the path of a ReportPathIs in force),
// created or truncated, writes `first_text`, the values and the verdict for
// `flag` (1: equal, else not equal), and closes it.
// A file that cannot be written is told on the report's error stream.
// Precondition: values holds count entries (count <= 0 writes none).
bool write_verification_report(std::ofstream& stream, const std::string& path,
                               std::string_view first_text, const int* values, int count,
                               int flag);

// Whether the last report of this process reached its file.
bool last_report_written();

// While it lives, the reports go to `path` instead of the file their module
// names (the modules' report function takes no path).
class ReportPathIs {
public:
    explicit ReportPathIs(std::string path);
    ~ReportPathIs();
    ReportPathIs(const ReportPathIs&) = delete;
    ReportPathIs& operator=(const ReportPathIs&) = delete;

private:
    std::string path_;
    const std::string* previous_;
};

// While it lives, the reports tell their problems on `err` instead of
// standard error (the modules' report function takes no stream). Given a
// program's name, a problem is told as "PROGRAM: cannot create the
// verification report PATH (REASON)"; without one, a module called on its own
// says "Cannot create the verification report PATH" as it always has.
class ReportErrorsTo {
public:
    explicit ReportErrorsTo(std::ostream& err, std::string program = {});
    ~ReportErrorsTo();
    ReportErrorsTo(const ReportErrorsTo&) = delete;
    ReportErrorsTo& operator=(const ReportErrorsTo&) = delete;

private:
    std::ostream* previous_;
    std::string program_;
    const std::string* previous_program_;
};

}  // namespace mqkit::sigtools
