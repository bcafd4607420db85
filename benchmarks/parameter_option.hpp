#pragma once
// --param NAME[,NAME...] of the benchmark programs: named parameter sets
// (mq/parameter_sets.hpp) in place of the program's default sizes. Taken out
// of the arguments before Google Benchmark reads them.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mq/parameter_sets.hpp"

namespace mqkit::benchmarks {

// The sets named by --param NAMES or --param=NAMES (the last one given), or
// an empty list without the option; an unknown name, an empty list or a
// missing value ends the program with status 2 and a message.
inline std::vector<const mq::ParameterSet*> take_param_option(int& argc, char** argv, const char* program) {
    std::vector<const mq::ParameterSet*> sets;
    const auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "%s: --param: %s (the sets: %s)\n", program, why.c_str(),
                     mq::parameter_set_names().c_str());
        std::exit(2);
    };
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (arg == "--param") {
            if (i + 1 >= argc) refuse("needs the names of parameter sets");
            value = argv[++i];
        } else if (arg.rfind("--param=", 0) == 0) {
            value = std::string(arg.substr(8));
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        sets.clear();
        std::size_t from = 0;
        while (true) {
            const std::size_t comma = value.find(',', from);
            const std::string name = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            const mq::ParameterSet* set = mq::parameter_set_named(name);
            if (set == nullptr) refuse("\"" + name + "\" is not a parameter set");
            sets.push_back(set);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return sets;
}

}  // namespace mqkit::benchmarks
