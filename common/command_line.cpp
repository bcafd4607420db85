#include "common/command_line.hpp"

#include <regex>
#include <string>
#include <vector>

namespace mqkit {

namespace {

// CLI11's refusal in the toolkit's words where its own leave the reader
// guessing: an option given more often than it is taken.
std::string refusal(const std::string& what) {
    static const std::regex at_most("(.+): At Most ([0-9]+) required but received ([0-9]+)");
    std::smatch m;
    if (std::regex_match(what, m, at_most)) {
        const std::string once = m[2] == "1" ? "once" : m[2].str() + " times";
        return m[1].str() + " is given " + m[3].str() + " times, but is taken " + once;
    }
    return what;
}

// The arguments no option or positional took, in the order given, after the
// first unknown option among them.
std::string not_expected(const CLI::App& app) {
    const std::vector<std::string> extras = app.remaining(true);
    std::string unknown;
    for (const std::string& extra : extras)
        if (unknown.empty() && extra.size() > 1 && extra[0] == '-') unknown = extra.substr(0, extra.find('='));
    if (extras.size() == 1 && !unknown.empty()) return "unknown option " + unknown;
    std::string text = unknown.empty() ? "" : "unknown option " + unknown + "; ";
    text += extras.size() == 1 ? "an argument not expected:" : "arguments not expected:";
    for (const std::string& extra : extras) text += " " + extra;
    return text;
}

}  // namespace

std::optional<int> parse_command_line(CLI::App& app, const Arguments& args, std::string_view program,
                                      std::ostream& out, std::ostream& err, const std::function<void()>& checks) {
    try {
        // CLI11 takes a vector of arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        if (checks) checks();
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::RequiredError& e) {
        // An unknown option is the likelier fault: a misspelt required one.
        const std::string what = app.remaining(true).empty() ? refusal(e.what()) : not_expected(app);
        err << program << ": " << what << " (see " << program << " --help)\n";
        return kUsageError;
    } catch (const CLI::ExtrasError&) {
        err << program << ": " << not_expected(app) << " (see " << program << " --help)\n";
        return kUsageError;
    } catch (const CLI::ParseError& e) {
        err << program << ": " << refusal(e.what()) << " (see " << program << " --help)\n";
        return kUsageError;
    }
    return std::nullopt;
}

}  // namespace mqkit
