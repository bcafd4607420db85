// `mqbench merge` on CSV parts: the input cut at NUL bytes, each part one
// file given to merge in that order. Its promises: status 0 with the merged
// file, its JSON (a document with a row for each CSV row) and nothing on the
// error stream, or 1 with a message and neither file; no lock or partial
// file left either way.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/root_path.hpp"
#include "fuzz/fuzz_support.hpp"
#include "mqbench/mqbench.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mqkit::fuzz::use_temporary_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::vector<std::string_view> parts = mqkit::fuzz::split_parts(data, size);
    if (parts.size() > 8) return 0;  // a handful of shards says as much as many
    const fs::path dir = mqkit::root_path("/merge");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    mqkit::Arguments arguments = {"merge"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string file = (dir / ("part" + std::to_string(i) + ".csv")).string();
        std::ofstream(file, std::ios::binary).write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));
        arguments.push_back(file);
    }
    const std::string merged = (dir / "merged.csv").string();
    const std::string json = (dir / "merged.json").string();
    arguments.insert(arguments.end(), {"--csv", merged, "--json", json});
    std::istringstream in;
    std::ostringstream out, err;
    const int status = mqkit::run_mqbench(arguments, in, out, err);
    const bool written = fs::exists(merged);
    const bool sound = (status == 0 && err.str().empty() && written && fs::exists(json)) ||
                       (status == 1 && !err.str().empty() && !written && !fs::exists(json));
    if (!sound) __builtin_trap();
    if (written) {
        std::ifstream csv(merged);
        std::size_t lines = 0;
        for (std::string line; std::getline(csv, line);) ++lines;
        std::ifstream text(json);
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        if (document.is_discarded() || !document.contains("rows") || document["rows"].size() + 1 != lines)
            __builtin_trap();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".lock") != std::string::npos || name.find(".partial") != std::string::npos) __builtin_trap();
    }
    return 0;
}
