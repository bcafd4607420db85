#include "sigtools/driver_support.hpp"

#include <filesystem>
#include <iostream>

#include "sigtools/report.hpp"

namespace mqkit::sigtools {

void make_parent_directory(const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
}

int finish_verification(int result) {
    std::cout << (result == 1 ? "Signature Authenticated\n" : "Signature Authentication Failed\n");
    if (!last_report_written()) return kReportNotWritten;
    return result == 1 ? kAuthenticated : kNotAuthenticated;
}

}  // namespace mqkit::sigtools
