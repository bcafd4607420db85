// quadstream's inputs through its entry: part 0 is the --n argument, part 1
// the key file, part 2 the IV argument, part 3 the seed file, part 4 (when
// there) standard input for --xor; without part 4 it writes 40 bytes.
//
// Every engine present (m4ri, fast, auto and each backend this processor
// runs) must give the same status, output and message; the run checks the
// program's promises: exit 0, 1 or 2 only, a message and no output whenever it
// refuses, the length asked for, --xor as the keystream XORed in, and an empty
// seed file refused. n is kept at most 80 (two state words) so that an input
// runs in milliseconds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.hpp"
#include "common/root_path.hpp"
#include "engine/gf2/gf2.hpp"
#include "fuzz/fuzz_support.hpp"
#include "quadstream/quadstream.hpp"

namespace {

constexpr std::uint64_t kMaxN = 80;
constexpr std::size_t kBytes = 40;

struct Outcome {
    int status;
    std::string out, err;
    bool operator==(const Outcome&) const = default;
};

Outcome run(const mqkit::Arguments& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = mqkit::run_quadstream(args, in, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> engines_present() {
    std::vector<std::string> engines{"m4ri", "fast", "auto"};
    for (const auto backend : mqkit::engine::gf2::all_backends())
        if (mqkit::engine::gf2::backend_available(backend)) engines.emplace_back(mqkit::engine::gf2::backend_name(backend));
    return engines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = mqkit::fuzz::split_parts(data, size);
    const auto part = [&](std::size_t i) { return i < parts.size() ? std::optional(parts[i]) : std::nullopt; };
    const std::string n_text(part(0).value_or(""));
    std::string ignored;
    if (const auto n = mqkit::option_number("--n", n_text, 0, UINT64_MAX, ignored); n && *n > kMaxN) return 0;

    mqkit::fuzz::place_file("/quadstream/key", part(1));
    mqkit::fuzz::place_file("/quadstream/seed", part(3));
    const std::string key = mqkit::root_path("/quadstream/key"), seed = mqkit::root_path("/quadstream/seed");
    const bool xor_input = part(4).has_value();
    const std::string input(part(4).value_or(""));
    // "--n=TEXT", "--iv=TEXT": a part is a value even where it looks like an option.
    mqkit::Arguments args{"--n=" + n_text, "--key-file", key, "--iv=" + std::string(part(2).value_or("")),
                          "--seed-file", seed};
    if (xor_input) args.push_back("--xor");
    else args.insert(args.end(), {"--bytes", std::to_string(kBytes)});

    std::optional<Outcome> first;
    for (const std::string& engine : engines_present()) {
        mqkit::Arguments with_engine = args;
        with_engine.insert(with_engine.end(), {"--engine", engine});
        const Outcome outcome = run(with_engine, input);
        if (outcome.status < 0 || outcome.status > 2) __builtin_trap();
        if (outcome.status != 0 && (outcome.err.empty() || !outcome.out.empty())) __builtin_trap();
        if (outcome.status == 0 && (!outcome.err.empty() || outcome.out.size() != (xor_input ? input.size() : kBytes)))
            __builtin_trap();
        if (outcome.status == 0 && part(3) && part(3)->empty()) __builtin_trap();
        if (!first) first = outcome;
        else if (!(outcome == *first)) __builtin_trap();
    }
    if (xor_input && first->status == 0) {
        mqkit::Arguments keystream_args = args;
        keystream_args.back() = "--bytes";
        keystream_args.push_back(std::to_string(input.size()));
        const Outcome keystream = run(keystream_args, "");
        if (keystream.status != 0) __builtin_trap();
        for (std::size_t i = 0; i < input.size(); ++i)
            if (static_cast<char>(first->out[i] ^ input[i]) != keystream.out[i]) __builtin_trap();
    }
    return 0;
}
