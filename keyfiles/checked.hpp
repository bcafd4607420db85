#pragma once
// The result of reading or checking a file in the key and file layers: the
// value, or the problem that kept it from being had, as one line of text
// without the program's name. The lenient readers of the signature tools'
// drivers report through Notices instead (notices.hpp): their messages are
// the drivers' own.

#include <optional>
#include <string>
#include <utility>

namespace mqkit::keyfiles {

template <class T>
class [[nodiscard]] Checked {
public:
    Checked(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
    static Checked refused(std::string problem) {
        Checked c;
        c.problem_ = problem.empty() ? std::string("refused") : std::move(problem);
        return c;
    }
    // The same problem for a result of another type.
    template <class U>
    static Checked refused(const Checked<U>& other) {
        return refused(other.problem());
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& problem() const { return problem_; }

    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }

    // The problem with `prefix` before it ("PATH: "); a success stays one.
    Checked&& prefixed(const std::string& prefix) && {
        if (!ok()) problem_ = prefix + problem_;
        return std::move(*this);
    }

private:
    Checked() = default;
    std::optional<T> value_;
    std::string problem_;
};

// A result without a value: done, or the problem.
struct Done {};
using Outcome = Checked<Done>;

}  // namespace mqkit::keyfiles
