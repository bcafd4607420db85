#pragma once
// What the driver programs share: exit statuses, the command line, and one
// skeleton for the three verifying programs (load, check, verify, report).

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/program.hpp"
#include "keyfiles/formats.hpp"
#include "keyfiles/notices.hpp"

namespace mqkit::sigtools {

inline constexpr int kAuthenticated = 0;
inline constexpr int kNotAuthenticated = 1;
inline constexpr int kInputsUnusable = 2;
inline constexpr int kReportNotWritten = 3;

// A program's name and its --help text.
struct ProgramText {
    std::string_view name;
    std::string_view help;
};

// The command line of a program that takes up to `most` operands (file names,
// a seed): --help / -h and --version are answered on `out`; an unknown option
// or one operand too many is refused on `err`. `status` is set when the
// program is to end at once with it.
struct CommandLine {
    std::optional<int> status;
    std::vector<std::string> operands;
};
CommandLine read_command_line(const Arguments& args, const ProgramText& program, std::size_t most,
                              std::ostream& out, std::ostream& err);

// The closing line of a load that cannot be used: `what` and where its
// messages are.
void tell_unusable(keyfiles::NoticeWriter& notices, std::string_view program, std::string_view what);

// Creates the directory that will hold the file at path (quietly: a failure
// shows when the report cannot be created).
void make_parent_directory(const std::string& path);

// One verifying program: its fixed files below the root and its steps.
struct Verifier {
    ProgramText text;
    const char* key_below;     // public key file below the root
    const char* values_below;  // signature and hash file below the root
    const char* report_below;  // the report the module writes
    // Loads both files through `notices` and returns what the load met.
    std::function<keyfiles::LoadStatus(const std::string& key_path, const std::string& values_path,
                                       keyfiles::NoticeWriter& notices)>
        load;
    // "" or, with the parameters' values, what the verification cannot work with.
    std::function<std::string()> parameters_problem;
    // Runs the module's verification; returns its result (1: authenticated).
    std::function<int()> verify;
    // Writes the module's report of the verification that returned `result`.
    std::function<void(int result)> report;
};

// The load of verify_uov and verify_lrs: the public key by `read`, then, when
// it is usable, the signature and hash file with the counts the key gives.
template <class Key, class Counts>
keyfiles::LoadStatus load_key_and_values(keyfiles::Loaded<Key> (*read)(const std::string&), Counts counts_of,
                                         const std::string& key_path, const std::string& values_path,
                                         keyfiles::NoticeWriter& notices, Key& key,
                                         keyfiles::SignatureAndHash& values) {
    keyfiles::Loaded<Key> loaded_key = read(key_path);
    notices.write(loaded_key.notices);
    keyfiles::LoadStatus status = loaded_key.notices.status;
    key = std::move(loaded_key.value);
    if (!status.usable()) return status;
    keyfiles::Loaded<keyfiles::SignatureAndHash> loaded_values =
        keyfiles::read_signature_and_hash(values_path, counts_of(key), keyfiles::OpenFailure::kWithPath);
    notices.write(loaded_values.notices);
    status.add(loaded_values.notices.status);
    values = std::move(loaded_values.value);
    return status;
}

// [--report PATH | --no-report] [PUBLIC_KEY_FILE [SIGNATURE_AND_HASH_FILE]]:
// load, refuse what cannot be verified (status 2), verify, write the report
// (to its fixed file, to PATH, or none), print the verdict; the status.
int run_verifier(const Verifier& verifier, const Arguments& args, std::ostream& out, std::ostream& err);

}  // namespace mqkit::sigtools
