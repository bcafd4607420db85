#pragma once
// The backends of both evaluation engines in one form: per engine a table,
// best first, from which the names, the lookups and the choice of the best one
// are derived, and one answer to why a name cannot be used. Each engine words
// that answer in its own messages.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cpu.hpp"

namespace mqkit::engine {

// Why a backend name cannot be used; `none` when it can.
enum class Refusal { none, unknown, not_built, not_on_this_processor };

template <class Item>
struct BackendEntry {
    std::string_view name;
    Item item;
    bool built;                     // whether this build compiled the backend
    bool (*runs)(const Cpu& cpu);  // whether a processor runs it
};

template <class Item>
class BackendTable {
public:
    using Entry = BackendEntry<Item>;

    // `entries` best first, the last one runs everywhere.
    constexpr explicit BackendTable(std::span<const Entry> entries) : entries_(entries) {}

    // Every name, built or not, best first.
    std::vector<std::string_view> names() const {
        std::vector<std::string_view> names;
        for (const Entry& e : entries_) names.push_back(e.name);
        return names;
    }

    const Entry* find(std::string_view name) const {
        for (const Entry& e : entries_)
            if (e.name == name) return &e;
        return nullptr;
    }

    static Refusal refusal_of(const Entry& e) {
        if (!e.built) return Refusal::not_built;
        return e.runs(cpu()) ? Refusal::none : Refusal::not_on_this_processor;
    }

    Refusal refusal(std::string_view name) const {
        const Entry* e = find(name);
        return e == nullptr ? Refusal::unknown : refusal_of(*e);
    }

    bool present(std::string_view name) const { return refusal(name) == Refusal::none; }

    // The first present entry.
    const Entry& best() const {
        for (const Entry& e : entries_)
            if (refusal_of(e) == Refusal::none) return e;
        return entries_.back();
    }

private:
    std::span<const Entry> entries_;
};

// The names joined by ", ", the last two by `last` instead:
// ("a", "b", "c") with " or " gives "a, b or c".
inline std::string listed(std::span<const std::string_view> names, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += (i + 1 == names.size()) ? last : std::string_view(", ");
        text += names[i];
    }
    return text;
}

}  // namespace mqkit::engine
