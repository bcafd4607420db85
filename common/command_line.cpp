#include "common/command_line.hpp"

#include <string>
#include <vector>

namespace mqkit {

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
    } catch (const CLI::ParseError& e) {
        err << program << ": " << e.what() << " (see " << program << " --help)\n";
        return kUsageError;
    }
    return std::nullopt;
}

}  // namespace mqkit
