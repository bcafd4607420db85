// load_private_key: asks which private key to load, loads it and says what
// was loaded. The driver defines the counts that the loader assigns.

#include <string>

#include "sigtools/driver_support.hpp"
#include "sigtools/help_texts.hpp"
#include "sigtools/loadprivatekey.hpp"
#include "sigtools/programs.hpp"

// They stay outside any namespace because loadprivatekey.hpp declares them extern there;
// definitions inside mqkit::sigtools would be different variables and the loader's references
// would stay unresolved.
int oilvariables = 0;
int vinegarvariables = 0;
int n = 0;
int D = 0;

namespace mqkit::sigtools {

namespace {

constexpr std::string_view kName = "load_private_key";

const std::string kHelp = std::string(
    "usage: load_private_key\n"
    "\n"
    "Asks on standard input which private key to load (1 cyclic UOV, 2 LRS UOV,\n"
    "3 UOV; any other answer is asked again), loads that file and prints its\n"
    "sizes, e.g. \"Private key 3 loaded: o = 4, v = 8, n = 12, D = 68\".\n"
    "\n") + std::string(help::kRoot) +
    "  reads   data/Private Key Cyclic.txt  (choice 1)\n"
    "          data/Private Key LRS.txt     (choice 2)\n"
    "          data/Private Key UOV.txt     (choice 3)\n"
    "  writes  nothing\n"
    "The file format is described in sigtools/README.md.\n"
    "\n" + std::string(help::kMessages) +
    "\n"
    "Exit status:\n"
    "  0  a key was loaded\n"
    "  2  no usable key: standard input ended before a valid choice; the file is\n"
    "     missing, cut short or malformed (a key line not where it belongs, a\n"
    "     value that is not a whole number, a list line with more or fewer values\n"
    "     than its row), or holds a value outside 0 to 255; or a command line it\n"
    "     does not take\n"
    "\n" + std::string(help::kOptions);

}  // namespace

int run_load_private_key(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
    // A value here is the exit status of a command line that has already been dealt with, so the
    // program ends before it reads anything from `in`.
    if (const auto status = take_no_arguments(args, kName, kHelp, out, err)) return *status;
    keyfiles::NoticeWriter notices(out, err);
    load_privatekey_from(in, notices);
    // Describes the most recent load, so it is fetched after load_privatekey_from has returned.
    const keyfiles::LoadStatus& status = private_key_status();
    if (!status.usable()) {
        tell_unusable(notices, kName, "no usable private key was loaded");
        return kInputsUnusable;
    }
    // A key can be read whole and still hold an entry outside 0 to 255. The field's text then
    // becomes the message, and the exit status is the same 2 as for an unreadable key.
    if (!status.first_outside_field.empty()) {
        notices.error_line(std::string(kName) + ": " + status.first_outside_field);
        return kInputsUnusable;
    }
    // The counts come from the globals that the load has just filled, so this line must stay
    // behind both checks; before a load they are 0, and so is `a`.
    notices.text("\nPrivate key " + std::to_string(a) + " loaded: o = " + std::to_string(oilvariables) +
                 ", v = " + std::to_string(vinegarvariables) + ", n = " + std::to_string(n) +
                 ", D = " + std::to_string(D) + "\n");
    out.flush();
    return 0;
}

}  // namespace mqkit::sigtools
