#pragma once
// Whole numbers read from a console dialogue, one whitespace-separated token
// at a time. End of input and text that is not a whole number end the dialogue
// with a message on the error stream, never a loop on a failed stream.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace mqkit {

// A token as the user typed it, cut short if it is long, for messages.
std::string shown_token(const std::string& token);

class ConsoleInput {
public:
    ConsoleInput(std::istream& in, std::ostream& err, std::string program)
        : in_(in), err_(err), program_(std::move(program)) {}

    // The next token as a whole number, or nullopt after saying why not;
    // `what` names the value in the message.
    std::optional<long long> read_number(std::string_view what);

    // "program: message" on the error stream.
    void fail(std::string_view message);

private:
    std::istream& in_;
    std::ostream& err_;
    std::string program_;
};

}  // namespace mqkit
