// mqbench's option parsers on every part of the input (cut at NUL bytes):
// lists and ranges, name lists, typed words, engine names, shards, counts and
// the standard UOV's variant names.
// Each either returns a value that keeps its promise or throws UsageError;
// any other exception ends the process and is reported.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "mqbench/cli.hpp"
#include "mqbench/engines.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/values.hpp"

namespace {

using namespace mqkit::mqbench;

template <class Parse>
void refused_or(Parse parse) {
    try {
        parse();
    } catch (const mqkit::UsageError&) {
    }
}

void check(bool promise) {
    if (!promise) __builtin_trap();
}

// Digits only, as the number rule reads them: the value, or -1 when it is
// not such a number or has more than 18 digits after its leading zeros.
long long digits_value(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (text.size() > 18) return -1;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void every_parser(std::string_view text) {
    refused_or([&] {
        const std::vector<int> values = parse_int_list("--v", text);
        check(!values.empty() && values.size() <= 1'000'000);
        check(std::all_of(values.begin(), values.end(), [](int x) { return x >= 0; }));
    });
    refused_or([&] {
        const std::vector<std::string> allowed = {"uov", "rainbow"};
        const std::vector<std::string> names = parse_name_list("--scheme", text, allowed);
        check(!names.empty() && std::set<std::string>(names.begin(), names.end()).size() == names.size());
        for (const std::string& name : names) check(name == "uov" || name == "rainbow");
    });
    refused_or([&] {
        const Shard shard = parse_shard("--shard", text);
        check(shard.count >= 1 && shard.index >= 1 && shard.index <= shard.count);
    });
    const long long expected = digits_value(text);
    bool accepted = false;
    refused_or([&] {
        const std::uint64_t reps = parse_count("--reps", std::string(text), 1, kMaxReps);
        check(static_cast<long long>(reps) == expected);
        accepted = true;
    });
    check(accepted == (expected >= 1 && expected <= static_cast<long long>(kMaxReps)));
    refused_or([&] {
        const std::vector<const mqkit::uov::Variant*> variants = parse_variants("--variant", text);
        check(!variants.empty() && std::set(variants.begin(), variants.end()).size() == variants.size());
        for (const mqkit::uov::Variant* v : variants) check(v != nullptr && mqkit::uov::variant_named(v->name) == v);
    });
    refused_or([&] { check(!join_names(parse_names<Field>("--field", text)).empty()); });
    refused_or([&] { check(!join_names(parse_names<Scheme>("--scheme", text)).empty()); });
    refused_or([&] { check(!join_names(parse_names<mqkit::mq::Form>("--form", text)).empty()); });
    refused_or([&] { check(!join_names(parse_names<mqkit::sign::Structure>("--structure", text)).empty()); });
    refused_or([&] {
        const std::vector<VerifyEngine> engines = parse_verify_engines("--engine", text);
        check(!engines.empty());
        for (std::size_t i = 0; i < engines.size(); ++i)
            for (std::size_t j = 0; j < i; ++j) check(!(engines[i] == engines[j]));
    });
    refused_or([&] { check(!parse_quad_engines("--engine", text).empty()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::string_view part : mqkit::fuzz::split_parts(data, size)) every_parser(part);
    return 0;
}
