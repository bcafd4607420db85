#pragma once
// Whole numbers read from a console dialogue, one whitespace-separated token
// at a time. End of input and text that is not a whole number come back as
// typed errors, never as a loop on a failed stream; each program words its
// own messages.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace mqkit {

// A token as the user typed it, cut short if it is long, for messages.
std::string shown_token(const std::string& token);

enum class NumberError {
    none,
    ended,         // the input ended before a token
    not_a_number,  // the token is not an optional sign followed by decimal digits
    out_of_range,  // a whole number beyond 64 bits
};

struct NumberToken {
    long long value = 0;
    NumberError error = NumberError::none;
    std::string token;  // as read ("" at the end of the input)

    explicit operator bool() const { return error == NumberError::none; }
};

// The next whitespace-separated token of `in` as a whole number: an optional
// '+' or '-' and decimal digits, nothing else.
NumberToken read_number_token(std::istream& in);

// The dialogues of the verification benchmarks: a value that cannot be used
// ends the dialogue with "program: message" on the error stream.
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
