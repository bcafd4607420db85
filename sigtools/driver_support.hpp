#pragma once
// What the driver programs share: exit statuses, the console verdict and the
// preparation of the report's directory.

#include <string>

namespace mqkit::sigtools {

inline constexpr int kAuthenticated = 0;
inline constexpr int kNotAuthenticated = 1;
inline constexpr int kInputsUnusable = 2;
inline constexpr int kReportNotWritten = 3;

// Creates the directory that will hold the file at path (quietly: a failure
// shows when the report cannot be created).
void make_parent_directory(const std::string& path);

// Writes the verdict line on standard output and returns the exit status for
// result, taking into account whether the report reached its file.
int finish_verification(int result);

}  // namespace mqkit::sigtools
