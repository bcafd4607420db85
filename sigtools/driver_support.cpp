/*
 * Carries a verifying program from its command line to its exit status. run_verifier first takes
 * out the report options, then lets read_command_line sort the rest into operands, and only then
 * loads, checks, verifies and reports through the callbacks of its Verifier. Each stage that fails
 * ends the run with its own status, so a later callback can rely on the earlier ones having
 * succeeded.
 */
#include "sigtools/driver_support.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/root_path.hpp"
#include "keyfiles/text.hpp"
#include "sigtools/report.hpp"

namespace mqkit::sigtools {

// Arguments are judged left to right and the first decisive one ends the scan: --help before an
// unknown option prints the help, after it the option is refused. An unset status tells the caller
// to go on.
CommandLine read_command_line(const Arguments& args, const ProgramText& program, std::size_t most,
                              std::ostream& out, std::ostream& err) {
    CommandLine line;
    const std::string name(program.name);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            line.status = answer_help_or_version({arg}, program.name, program.help, out);
            return line;
        }
        // A lone "-" passes as an operand, while "--" is refused as an unknown option.
        if (arg.size() > 1 && arg[0] == '-') {
            err << name << ": unknown option " << keyfiles::quoted(arg) << " (see " << name << " --help)\n";
            line.status = kUsageError;
            return line;
        }
        // Tested before the push, so with most = 2 the third operand is the one refused.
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

namespace {

// Where a verifier's report goes: its fixed file, a file of the user's, or
// nowhere.
struct ReportChoice {
    enum { fixed, given, none } where = fixed;
    std::string path;
};

// Takes --report PATH, --report=PATH and --no-report out of `args`; why the
// command line cannot be used, or "".
std::string take_report_options(Arguments& args, ReportChoice& choice) {
    Arguments rest;
    int given = 0;
    std::string problem;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--report" || arg.starts_with("--report=")) {
            std::string path;
            if (arg != "--report") {
                path = arg.substr(std::string_view("--report=").size());
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the path whatever it looks like, so "--report
                // --no-report" names a file called --no-report.
                path = args[++i];
            }
            // Catches both "--report" at the end of the line and "--report=" with nothing after
            // it.
            if (path.empty()) problem = "--report needs the path of the report";
            choice = {ReportChoice::given, path};
            ++given;
        } else if (arg == "--no-report") {
            choice = {ReportChoice::none, {}};
            ++given;
        } else {
            rest.push_back(arg);
        }
    }
    if (problem.empty() && given > 1) problem = "give one of --report PATH and --no-report, once";
    // The options are removed even when there is a problem, so the caller can still scan the rest
    // for --help.
    args = std::move(rest);
    return problem;
}

// Whether `report` is the file at `input` (which the report would replace).
bool same_file(const std::string& report, const std::string& input) {
    std::error_code ignored;
    // Compares the files themselves, not the spelling of their paths, so a link or a relative path
    // to the input is caught too. An error, such as a report that does not exist yet, counts as a
    // different file.
    return std::filesystem::equivalent(report, input, ignored);
}

}  // namespace

int run_verifier(const Verifier& verifier, const Arguments& args, std::ostream& out, std::ostream& err) {
    const std::string name(verifier.text.name);
    Arguments rest = args;
    ReportChoice choice;
    const std::string options_problem = take_report_options(rest, choice);
    const CommandLine line = read_command_line(rest, verifier.text, 2, out, err);
    if (line.status) return *line.status;  // help and version before a faulty option
    if (!options_problem.empty()) {
        err << name << ": " << options_problem << " (see " << name << " --help)\n";
        return kUsageError;
    }
    const std::string key_path = line.operands.size() > 0 ? line.operands[0] : root_path(verifier.key_below);
    const std::string values_path =
        line.operands.size() > 1 ? line.operands[1] : root_path(verifier.values_below);
    // Has to come before the load and the report, while the input file is still intact.
    for (const std::string* input : {&key_path, &values_path})
        if (choice.where == ReportChoice::given && same_file(choice.path, *input)) {
            err << name << ": the report " << choice.path << " would replace the input file " << *input << "\n";
            return kUsageError;
        }

    keyfiles::NoticeWriter notices(out, err);
    const keyfiles::LoadStatus status = verifier.load(key_path, values_path, notices);
    if (!status.usable()) {
        tell_unusable(notices, name, "the public key, signature and hash files cannot be used");
        return kInputsUnusable;
    }
    // Asked only after a usable load, since it judges the parameters that the load brought in;
    // fields outside their range are reported after that.
    if (const std::string problem = verifier.parameters_problem(); !problem.empty()) {
        notices.error_line(name + ": " + key_path + ": " + problem);
        return kInputsUnusable;
    }
    if (!status.first_outside_field.empty()) {
        notices.error_line(name + ": " + status.first_outside_field);
        return kInputsUnusable;
    }
    const int result = verifier.verify();
    const std::string report = choice.where == ReportChoice::given ? choice.path : root_path(verifier.report_below);
    if (choice.where != ReportChoice::none) {
        make_parent_directory(report);
        // Both are named locals so that they last through the report call and end with this block.
        ReportErrorsTo report_errors(err, name);
        ReportPathIs report_path(report);
        verifier.report(result);
    }
    // The verdict is printed and flushed before the report's outcome is looked at, so the user
    // sees it even when the status becomes kReportNotWritten. Any result other than 1 counts as a
    // failure.
    out << (result == 1 ? "Signature Authenticated\n" : "Signature Authentication Failed\n");
    out.flush();
    if (choice.where != ReportChoice::none) {
        // A report that was not written outranks the verdict: status 0 needs an authenticated
        // signature and, unless --no-report was given, a written report.
        if (!last_report_written()) return kReportNotWritten;
        err << name << ": the report is in " << report << "\n";
    }
    return result == 1 ? kAuthenticated : kNotAuthenticated;
}

}  // namespace mqkit::sigtools
