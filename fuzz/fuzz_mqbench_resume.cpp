// The rows a `mqbench --resume` file holds, read for a fixed run (grid "g" of
// four configurations, seed 1, shard 1/1, a build and processor named by
// single letters). Its promises: the rows it returns are of that run, each
// configuration within the grid and whole (sign: its three or four operations), or
// a UsageError naming the line.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "mqbench/outputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mqkit::mqbench;
    static const Machine machine = [] {
        Machine m;
        m.cpu_model = "p";
        m.compiler = "c";
        m.flags = "f";
        m.version = "v";
        return m;
    }();
    static const GridStamp stamp{4, "g", nullptr};
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    try {
        for (const auto& [config, rows] : read_resumed(input, "input", stamp, "1/1", 1, machine)) {
            if (config < 0 || config >= stamp.total || rows.empty()) __builtin_trap();
            if (rows.size() != operations_of(rows.front().command, rows.front().variant).size()) __builtin_trap();
            for (const Row& row : rows)
                if (row.config != config || row.grid != stamp.grid || row.seed != 1 || row.shard != "1/1")
                    __builtin_trap();
        }
    } catch (const mqkit::UsageError&) {
    }
    return 0;
}
