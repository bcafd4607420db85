// Conversion of two systems to the engine's tables, the per-step preparation
// (block patterns and the list of set rows) and the choice of a kernel.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {

namespace {

constexpr int kLargestRowBlock = 4;
constexpr int kLargestColumnBlock = 8;

Kernel kernel_of(Backend backend, [[maybe_unused]] const Tables& t) {
    switch (backend) {
#if defined(MQKIT_ENGINE_X86)
        // Packed entries fit one 256-bit register (and a wider load would
        // reach into the next line).
        case Backend::avx512: return t.per_line > 1 ? evaluate_avx2 : evaluate_avx512;
        case Backend::avx2: return evaluate_avx2;
#endif
        default: return evaluate_portable;
    }
}

// Each size given as 0 taken from `chosen`.
Blocks completed(Blocks blocks, Blocks chosen) {
    if (blocks.row_bits == 0) blocks.row_bits = chosen.row_bits;
    if (blocks.column_bits == 0) blocks.column_bits = chosen.column_bits;
    return blocks;
}

// Ones at the bits of an n-bit vector's last word that belong to it.
std::uint64_t top_word_mask(int n) { return (n % 64 == 0) ? ~std::uint64_t{0} : (std::uint64_t{1} << (n % 64)) - 1; }

// Column blocks from the one that holds the row block's first row on.
int first_block_of(int row_block, Blocks blocks) { return row_block * blocks.row_bits / blocks.column_bits; }

int row_blocks_of(int n, Blocks blocks) { return (n + blocks.row_bits - 1) / blocks.row_bits; }

int column_blocks_of(int n, Blocks blocks) { return (n + blocks.column_bits - 1) / blocks.column_bits; }

// The tables' geometry (Tables without the pointers). An entry holds both
// systems a whole number of words apart, or one system in 32-bit words.
// Entries of at most 32 bytes are packed as many to a line as can be read a
// whole word at a time without passing the line's end; n = 160: one system in
// 20 bytes, three to a line.
Tables shape_of(int n, Blocks blocks, int systems) {
    Tables t;
    t.n = n;
    t.row_bits = blocks.row_bits;
    t.block_bits = blocks.column_bits;
    t.blocks = column_blocks_of(n, blocks);
    t.half_words = state_words(n);
    t.systems = systems;
    t.entry_dwords = systems == 2 ? 4 * t.half_words : (n + 31) / 32;
    // An odd count would leave a word's wrong half out where the high half
    // comes first.
    if constexpr (std::endian::native == std::endian::big) t.entry_dwords += t.entry_dwords % 2;
    const int patterns = 1 << blocks.column_bits;
    const int read_dwords = 2 * ((t.entry_dwords + 1) / 2);
    if (read_dwords <= 8) {
        t.per_line = 1;
        while (t.per_line * t.entry_dwords + read_dwords <= 16) ++t.per_line;
        t.slot_lines = 1;
        t.unit = 4;
        t.line_units = 16;
        t.entry_units = t.entry_dwords;
        t.group = (patterns - 1 + t.per_line - 1) / t.per_line * 16;
    } else {
        t.slot_lines = (read_dwords + 15) / 16;
        t.unit = 64 * t.slot_lines;
        t.group = patterns - 1;
    }
    t.divide = (65536u + static_cast<unsigned>(t.per_line) - 1) / static_cast<unsigned>(t.per_line);
    return t;
}

// Units of the entries: per row block, per non-zero row pattern, per column
// block from the first one, a group.
std::int64_t units_for(const Tables& t) {
    const Blocks blocks{t.row_bits, t.block_bits};
    std::int64_t total = 0;
    for (int I = 0; I < row_blocks_of(t.n, blocks); ++I) total += t.blocks - first_block_of(I, blocks);
    return total * ((std::int64_t{1} << t.row_bits) - 1) * t.group;
}

// Lines of the entries (rounded up to whole slots) and of the constant's slot.
std::int64_t lines_for(const Tables& t) {
    const std::int64_t entry_lines = (units_for(t) * t.unit + 63) / 64;
    return entry_lines + t.slot_lines;
}

// position(p) of Tables.
std::uint32_t position_of(const Tables& t, std::uint32_t p) {
    const std::uint32_t index = p - 1;
    const std::uint32_t line = (index * t.divide) >> 16;
    return line * static_cast<std::uint32_t>(t.line_units) +
           (index - line * static_cast<std::uint32_t>(t.per_line)) * static_cast<std::uint32_t>(t.entry_units);
}

// What a step is expected to cost at a random state, in table reads: the
// reads (column blocks without a set bit counted too, though skipped: the
// model ranks the shapes in the order they run only with them), eight more
// per listed row key (its loop's set-up and end), each dearer as the tables
// outgrow the share of the caches they keep (`capacity`). A read's time stays
// about flat while they fit and climbs steeply past it, hence the square.
double step_cost(int n, Blocks blocks, double table_bytes, double capacity) {
    const int columns = column_blocks_of(n, blocks);
    double reads = 0, keys = 0;
    for (int I = 0; I < row_blocks_of(n, blocks); ++I) {
        const int rows = std::min(blocks.row_bits, n - I * blocks.row_bits);
        const double listed = 1.0 - std::ldexp(1.0, -rows);
        keys += listed;
        reads += listed * (columns - first_block_of(I, blocks));
    }
    const double fill = table_bytes / capacity;
    return (reads + 8 * keys) * (1.0 + fill * fill);
}

}  // namespace

struct Layout {
    Tables tables;
    Backend backend = Backend::portable;
    Kernel kernel = evaluate_portable;
    Prepare prepare = prepare_scalar;
    std::vector<Line> lines;  // the entries, then the constant slot
    std::vector<std::int64_t> row_base;   // per row key
    std::vector<std::int32_t> first_block;  // per row block: the block of its first row
    std::vector<std::int32_t> keys;       // scratch: the row keys of a state
    std::vector<std::int32_t> begins;     // scratch: per key, its first column
    std::vector<std::uint32_t> offsets;   // scratch: per column, K * 2^b + pattern of block K
    std::vector<std::int32_t> column_of;  // scratch: per block K, the first column from K on
    std::vector<std::uint8_t> state;      // scratch: the state's bytes, one zero byte after them
    std::vector<Line> out;                // scratch: one slot
    Line state_mask{};                    // ones at the state's bits (the first 512)
    std::vector<std::uint32_t> position;  // per column pattern: position(p), 0 for p = 0
    Lists lists;                          // the scratch above, for the preparation
};

std::int64_t monomial_count(std::int64_t n) { return n * (n + 1) / 2 + 1; }

int state_words(int n) { return (n + 63) / 64; }

std::size_t PairSystem::table_bytes_for(int n, Blocks blocks, int systems) {
    const Tables t = shape_of(n, blocks, systems);
    const auto row_blocks = static_cast<std::size_t>(row_blocks_of(n, blocks));
    return static_cast<std::size_t>(lines_for(t)) * sizeof(Line) +
           (row_blocks << blocks.row_bits) * sizeof(std::int64_t) + row_blocks * sizeof(std::int32_t);
}

namespace {

// step_cost's capacities, fitted on this project's machine (AMD EPYC: 1 MiB
// of L2 a core, L3 shared with the host's other guests; the measurements are
// in README.md). Tables read at every step keep about 12 MiB of the caches:
// a step's time per read stays flat up to there and climbs past it. Tables
// read only at each start, after the other pair's steps pushed them out, keep
// half that (QuadTables::default_blocks).
constexpr double kWarmCapacity = 12 << 20;
constexpr double kColdCapacity = 6 << 20;

// The cheapest blocks by step_cost for `tables` tables of `systems` systems
// each, rows in up to 4 bits and columns in up to 6.
Blocks cheapest_blocks(int n, double capacity, int systems, int tables) {
    Blocks best{1, 1};
    double lowest = 0;
    for (int r = 1; r <= 4; ++r)
        for (int b = 1; b <= 6; ++b) {
            const Blocks blocks{r, b};
            const double bytes = static_cast<double>(tables) * PairSystem::table_bytes_for(n, blocks, systems);
            const double cost = step_cost(n, blocks, bytes, capacity);
            if (lowest == 0 || cost < lowest) {
                lowest = cost;
                best = blocks;
            }
        }
    return best;
}

}  // namespace

// Larger blocks mean fewer reads and fewer row keys to walk, but larger
// tables, which stay less in the caches.
Blocks PairSystem::default_blocks(int n) { return cheapest_blocks(n, kWarmCapacity, 2, 1); }

PairSystem::PairSystem() : layout_(std::make_unique<Layout>()) {}
PairSystem::~PairSystem() = default;

int PairSystem::n() const { return layout_->tables.n; }
Blocks PairSystem::blocks() const { return {layout_->tables.row_bits, layout_->tables.block_bits}; }
Backend PairSystem::backend() const { return layout_->backend; }
std::size_t PairSystem::table_bytes() const {
    return layout_->lines.size() * sizeof(Line) + layout_->row_base.size() * sizeof(std::int64_t) +
           layout_->first_block.size() * sizeof(std::int32_t);
}

std::unique_ptr<PairSystem> PairSystem::create(int n, SystemRows first, SystemRows second, Backend backend,
                                               Blocks blocks, std::string& error) {
    if (n < 1 || n > 65535) {
        error = "the number of variables must be 1 ... 65535";
        return nullptr;
    }
    const std::int64_t D = monomial_count(n);
    const int systems = second.empty() ? 1 : 2;
    if (static_cast<std::int64_t>(first.size()) != D || (systems == 2 && static_cast<std::int64_t>(second.size()) != D)) {
        error = "a system must have n(n+1)/2 + 1 rows";
        return nullptr;
    }
    if (!backend_available(backend)) {
        error = "the backend " + std::string(backend_name(backend)) + " is not available here";
        return nullptr;
    }
    if (blocks.row_bits == 0 || blocks.column_bits == 0) blocks = completed(blocks, default_blocks(n));
    if (blocks.column_bits < 1 || blocks.column_bits > kLargestColumnBlock) {
        error = "the block size must be 1 ... 8 bits";
        return nullptr;
    }
    if (blocks.row_bits < 1 || blocks.row_bits > kLargestRowBlock) {
        error = "the row block size must be 1 ... 4 bits";
        return nullptr;
    }
    const Tables shape = shape_of(n, blocks, systems);
    // Sizes past the address space (32-bit builds, large n) would wrap.
    if (static_cast<double>(lines_for(shape)) * sizeof(Line) > static_cast<double>(PTRDIFF_MAX) / 2) {
        error = "not enough memory for the tables";
        return nullptr;
    }
    try {
        std::unique_ptr<PairSystem> result(new PairSystem());
        Layout& layout = *result->layout_;
        Tables& t = layout.tables;
        t = shape;
        const int r = blocks.row_bits;
        const int b = blocks.column_bits;
        const int half = t.half_words;
        const int patterns = 1 << b;
        const int row_patterns = 1 << r;
        const int row_blocks = row_blocks_of(n, blocks);
        layout.backend = backend;
        layout.kernel = kernel_of(backend, t);

        const std::int64_t entry_lines = lines_for(t) - t.slot_lines;
        layout.lines.assign(static_cast<std::size_t>(lines_for(t)), Line{});
        const auto keys = static_cast<std::size_t>(row_blocks) << r;
        layout.row_base.assign(keys, 0);
        layout.first_block.assign(static_cast<std::size_t>(row_blocks), 0);
        char* table = reinterpret_cast<char*>(layout.lines.data());
        // An entry's words: each system's n bits from a word's start (the
        // second from word `half`); 32-bit words of them go to the table.
        const int used = systems * half;
        const auto entry_bytes = static_cast<std::size_t>(4 * t.entry_dwords);
        // The coefficients of monomial `row`, the bits at n and above of each
        // system's row cleared.
        const std::uint64_t top = top_word_mask(n);
        auto put_monomial = [&](std::int64_t row, std::uint64_t* words) {
            for (int w = 0; w < half; ++w) {
                const std::uint64_t mask = (w == half - 1) ? top : ~std::uint64_t{0};
                words[w] = first[static_cast<std::size_t>(row)][w] & mask;
                if (systems == 2) words[half + w] = second[static_cast<std::size_t>(row)][w] & mask;
            }
        };
        auto monomial_row = [&](std::int64_t j) { return j * n - j * (j - 1) / 2; };
        // Per row pattern q and column i of a block: the sum over the set
        // rows j of q of x_j x_k (k the column; zero where k < j or past n),
        // built from q without its lowest row. Entry (q, p) is then entry
        // (q, p without its lowest bit) XOR column (q, that bit).
        std::vector<std::uint64_t> columns(static_cast<std::size_t>(row_patterns) * b * used, 0);
        std::vector<std::uint64_t> monomial(static_cast<std::size_t>(used));
        std::vector<std::uint64_t> entries(static_cast<std::size_t>(patterns) * used, 0);
        auto column = [&](int q, int i) { return columns.data() + (static_cast<std::size_t>(q) * b + i) * used; };
        auto entry = [&](int p) { return entries.data() + static_cast<std::size_t>(p) * used; };
        std::int64_t next = 0;
        for (int I = 0; I < row_blocks; ++I) {
            const int first_row = I * r;
            const int first_column_block = first_block_of(I, blocks);
            layout.first_block[static_cast<std::size_t>(I)] = first_column_block;
            const std::int64_t row_block_units = std::int64_t{t.blocks - first_column_block} * t.group;
            for (int q = 1; q < row_patterns; ++q) {
                const auto key = (static_cast<std::size_t>(I) << r) | static_cast<std::size_t>(q);
                layout.row_base[key] = next + (q - 1) * row_block_units - std::int64_t{first_column_block} * t.group;
            }
            for (int K = first_column_block; K < t.blocks; ++K) {
                for (int q = 1; q < row_patterns; ++q) {
                    const int j = first_row + __builtin_ctz(static_cast<unsigned>(q));
                    for (int i = 0; i < b; ++i) {
                        const int k = K * b + i;
                        const bool present = j < n && k >= j && k < n;
                        if (present) put_monomial(monomial_row(j) + (k - j), monomial.data());
                        const std::uint64_t* rest = column(q & (q - 1), i);
                        std::uint64_t* sum = column(q, i);
                        for (int w = 0; w < used; ++w) sum[w] = rest[w] ^ (present ? monomial[w] : 0);
                    }
                    const std::int64_t group = layout.row_base[(static_cast<std::size_t>(I) << r) | q] + K * t.group;
                    for (int p = 1; p < patterns; ++p) {
                        const std::uint64_t* add = column(q, __builtin_ctz(static_cast<unsigned>(p)));
                        const std::uint64_t* rest = entry(p & (p - 1));
                        std::uint64_t* sum = entry(p);
                        for (int w = 0; w < used; ++w) sum[w] = rest[w] ^ add[w];
                        const std::int64_t at = (group + position_of(t, static_cast<std::uint32_t>(p))) * t.unit;
                        std::memcpy(table + at, sum, entry_bytes);
                    }
                }
            }
            next += (row_patterns - 1) * row_block_units;
        }
        std::vector<std::uint64_t> constant(static_cast<std::size_t>(used));
        put_monomial(D - 1, constant.data());
        std::memcpy(table + entry_lines * 64, constant.data(), entry_bytes);
        t.table = layout.lines.data();
        t.row_base = layout.row_base.data();
        t.constant = layout.lines.data() + entry_lines;

        layout.keys.resize(static_cast<std::size_t>(row_blocks));
        layout.begins.resize(static_cast<std::size_t>(row_blocks));
        layout.offsets.resize(static_cast<std::size_t>(t.blocks));
        layout.column_of.resize(static_cast<std::size_t>(t.blocks));
        layout.state.resize(8 * static_cast<std::size_t>(half) + 1);
        layout.out.resize(static_cast<std::size_t>(t.slot_lines));
        for (int i = 0; i < n && i < 512; ++i) layout.state_mask.word[i / 64] |= std::uint64_t{1} << (i % 64);
        layout.position.assign(std::size_t{1} << blocks.column_bits, 0);
        for (std::uint32_t p = 1; p < layout.position.size(); ++p) layout.position[p] = position_of(t, p);
        layout.lists = Lists{layout.keys.data(), layout.begins.data(), layout.offsets.data(), layout.column_of.data(),
                             layout.state.data(), layout.first_block.data(), row_blocks, &layout.state_mask, layout.position.data()};
#if defined(MQKIT_ENGINE_X86)
        if (backend == Backend::avx512 && n <= kVectorPrepareBits) layout.prepare = prepare_avx512;
#endif
        return result;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the tables (" + std::to_string(table_bytes_for(n, blocks, systems)) + " bytes)";
        return nullptr;
    } catch (const std::length_error&) {
        error = "not enough memory for the tables";
        return nullptr;
    }
}

namespace {

// The bits of `mask` (at most 8 of them) from bit `position` on of a bit
// string held as bytes (bit i at bit i % 8 of byte i / 8, a zero byte after
// the last): one 16-bit read.
inline unsigned field(const std::uint8_t* bytes, unsigned position, unsigned mask) {
    std::uint16_t pair;
    std::memcpy(&pair, bytes + (position >> 3), sizeof pair);
    if constexpr (std::endian::native == std::endian::big) pair = static_cast<std::uint16_t>((pair >> 8) | (pair << 8));
    return (static_cast<unsigned>(pair) >> (position & 7)) & mask;
}

}  // namespace

// The column blocks with a set bit (the others' entries are zero), and the
// row keys of the row blocks with a set bit, each with its first column;
// listed without a branch per block: every entry is written and the count
// advances when it is set.
Step prepare_scalar(const Tables& t, const Lists& lists, const std::uint64_t* state) {
    const int n = t.n;
    const int half = t.half_words;
    const int b = t.block_bits;
    const int r = t.row_bits;
    // The state as bytes: every block's pattern is then one short read.
    std::uint8_t* bytes = lists.bytes;
    for (int w = 0; w < half; ++w) {
        std::uint64_t word = state[w];
        if (w == half - 1) word &= top_word_mask(n);
        for (int i = 0; i < 8; ++i) bytes[8 * w + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    bytes[8 * half] = 0;

    std::uint32_t* offsets = lists.offsets;
    std::int32_t* column_of = lists.column_of;
    int columns = 0;
    unsigned position = 0, block = 0;
    for (int K = 0; K < t.blocks; ++K, position += b, block += static_cast<unsigned>(t.group)) {
        const unsigned pattern = field(bytes, position, (1u << b) - 1);
        offsets[columns] = block + lists.position[pattern];
        column_of[K] = columns;
        columns += static_cast<int>(pattern != 0);
    }
    std::int32_t* keys = lists.keys;
    std::int32_t* begins = lists.begins;
    int count = 0;
    unsigned key = 0;
    position = 0;
    for (int I = 0; I < lists.row_blocks; ++I, position += r, key += 1u << r) {
        const unsigned pattern = field(bytes, position, (1u << r) - 1);
        keys[count] = static_cast<std::int32_t>(key | pattern);
        begins[count] = column_of[lists.first_block[I]];
        count += static_cast<int>(pattern != 0);
    }
    return Step{keys, begins, count, offsets, columns};
}

void PairSystem::evaluate(const std::uint64_t* state, std::uint64_t* first_out, std::uint64_t* second_out) {
    Layout& layout = *layout_;
    const Tables& t = layout.tables;
    const int half = t.half_words;
    std::uint64_t* out = layout.out.data()->word;
    layout.kernel(t, layout.prepare(t, layout.lists, state), out);
    // Packed entries of one system leave the next entry's bits past n.
    const std::uint64_t top = top_word_mask(t.n);
    for (int w = 0; w < half; ++w) first_out[w] = out[w] & (w == half - 1 ? top : ~std::uint64_t{0});
    if (t.systems == 2)
        for (int w = 0; w < half; ++w) second_out[w] = out[half + w];
}

// The cipher's tables.

KeystreamBlocks QuadTables::default_blocks(int n) {
    // S0's and S1's tables are read in the 80 steps of each start, after the
    // other pair's steps have pushed them out of the caches, so there a step
    // waits on memory more than on its reads, and smaller tables are steadier
    // when neighbours take the shared cache. Both tables' bytes count against
    // the capacity: n = 160 gets r = 2, b = 4, 1.6 MB each.
    return {PairSystem::default_blocks(n), cheapest_blocks(n, kColdCapacity, 1, 2)};
}

namespace {

// Both pairs' sizes given as 0 chosen, as `create` chooses them.
KeystreamBlocks completed(int n, KeystreamBlocks blocks) {
    const KeystreamBlocks chosen = QuadTables::default_blocks(n);
    return {completed(blocks.update_output, chosen.update_output), completed(blocks.loading, chosen.loading)};
}

}  // namespace

std::size_t QuadTables::table_bytes_for(int n, KeystreamBlocks blocks) {
    blocks = completed(n, blocks);
    return PairSystem::table_bytes_for(n, blocks.update_output) + 2 * PairSystem::table_bytes_for(n, blocks.loading, 1);
}

std::unique_ptr<QuadTables> QuadTables::create(int n, SystemRows P, SystemRows Q, SystemRows S0, SystemRows S1,
                                               Backend backend, KeystreamBlocks blocks, std::string& error) {
    blocks = completed(n, blocks);
    std::unique_ptr<PairSystem> pq = PairSystem::create(n, P, Q, backend, blocks.update_output, error);
    if (!pq) return nullptr;
    std::unique_ptr<PairSystem> s0 = PairSystem::create(n, S0, {}, backend, blocks.loading, error);
    if (!s0) return nullptr;
    std::unique_ptr<PairSystem> s1 = PairSystem::create(n, S1, {}, backend, blocks.loading, error);
    if (!s1) return nullptr;
    try {
        std::unique_ptr<QuadTables> result(new QuadTables());
        result->pq_ = std::move(pq);
        result->s0_ = std::move(s0);
        result->s1_ = std::move(s1);
        return result;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the tables";
        return nullptr;
    }
}

}  // namespace mqkit::engine::gf2
