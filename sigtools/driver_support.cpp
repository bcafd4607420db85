#include "sigtools/driver_support.hpp"

#include <filesystem>

#include "common/root_path.hpp"
#include "keyfiles/text.hpp"
#include "sigtools/report.hpp"

namespace mqkit::sigtools {

CommandLine read_command_line(const Arguments& args, const ProgramText& program, std::size_t most,
                              std::ostream& out, std::ostream& err) {
    CommandLine line;
    const std::string name(program.name);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            line.status = answer_help_or_version({arg}, program.name, program.help, out);
            return line;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            err << name << ": unknown option " << keyfiles::quoted(arg) << " (see " << name << " --help)\n";
            line.status = kUsageError;
            return line;
        }
        if (line.operands.size() == most) {
            err << name << ": unexpected argument " << keyfiles::quoted(arg) << "; " << name << " takes at most "
                << most << (most == 1 ? " argument" : " arguments") << " (see " << name << " --help)\n";
            line.status = kUsageError;
            return line;
        }
        line.operands.push_back(arg);
    }
    return line;
}

void tell_unusable(keyfiles::NoticeWriter& notices, std::string_view program, std::string_view what) {
    const char* where = notices.wrote_details() ? " (see the messages on standard output and the details above)"
                                                : " (see the messages on standard output)";
    notices.error_line(std::string(program) + ": " + std::string(what) + where);
}

void make_parent_directory(const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
}

int run_verifier(const Verifier& verifier, const Arguments& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = read_command_line(args, verifier.text, 2, out, err);
    if (line.status) return *line.status;
    const std::string name(verifier.text.name);
    const std::string key_path = line.operands.size() > 0 ? line.operands[0] : root_path(verifier.key_below);
    const std::string values_path =
        line.operands.size() > 1 ? line.operands[1] : root_path(verifier.values_below);

    keyfiles::NoticeWriter notices(out, err);
    const keyfiles::LoadStatus status = verifier.load(key_path, values_path, notices);
    if (!status.usable()) {
        tell_unusable(notices, name, "the public key, signature and hash files cannot be used");
        return kInputsUnusable;
    }
    if (const std::string problem = verifier.parameters_problem(); !problem.empty()) {
        notices.error_line(name + ": " + key_path + ": " + problem);
        return kInputsUnusable;
    }
    if (!status.first_outside_field.empty()) {
        notices.error_line(name + ": " + status.first_outside_field);
        return kInputsUnusable;
    }
    const std::string report = root_path(verifier.report_below);
    make_parent_directory(report);
    int result = 0;
    {
        ReportErrorsTo report_errors(err);
        result = verifier.verify();
    }
    out << (result == 1 ? "Signature Authenticated\n" : "Signature Authentication Failed\n");
    out.flush();
    if (!last_report_written()) return kReportNotWritten;
    err << name << ": the report is in " << report << "\n";
    return result == 1 ? kAuthenticated : kNotAuthenticated;
}

}  // namespace mqkit::sigtools
