// Conversion of two systems to the engine's tables, the per-step preparation
// (block patterns and the list of set rows) and the choice of a kernel.

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/gf2/cpu.hpp"
#include "engine/gf2/gf2.hpp"
#include "engine/gf2/kernel.hpp"

namespace mqkit::engine::gf2 {

namespace {

constexpr std::array<Backend, 3> kBackends{Backend::avx512, Backend::avx2, Backend::portable};

// Tables of one pair up to this size: the step is bound by the lines that reach
// L1, and past about this size (two pairs per key, shared caches) larger blocks
// were slower here (n = 160 chooses b = 5, n = 256 b = 4).
constexpr std::size_t kTableBudget = (17u << 20) / 2;
constexpr int kLargestBlock = 6;

Kernel kernel_of(Backend backend) {
    switch (backend) {
#if defined(MQKIT_GF2_X86)
        case Backend::avx512: return evaluate_avx512;
        case Backend::avx2: return evaluate_avx2;
#endif
        default: return evaluate_portable;
    }
}

int slot_lines_of(int n) {
    const int words = 2 * state_words(n);
    return (words + 7) / 8;
}

std::int64_t slots_for(int n, int b) {
    const std::int64_t blocks = (n + b - 1) / b;
    std::int64_t total = 0;
    for (int j = 0; j < n; ++j) total += blocks - j / b;
    return total << b;
}

}  // namespace

struct Layout {
    Tables tables;
    Backend backend = Backend::portable;
    Kernel kernel = evaluate_portable;
    std::vector<Line> lines;  // the entries, then the constant slot
    std::vector<std::int64_t> row_base;
    std::vector<std::int32_t> rows;       // scratch: set rows of a state
    std::vector<std::uint32_t> offsets;   // scratch: K * 2^b + pattern of block K
    std::vector<std::uint64_t> state;     // scratch: the state, one zero word after it
    std::vector<Line> out;                // scratch: one slot
};

std::string_view backend_name(Backend backend) {
    switch (backend) {
        case Backend::avx512: return "avx512";
        case Backend::avx2: return "avx2";
        default: return "portable";
    }
}

bool backend_available(Backend backend) {
    switch (backend) {
        case Backend::portable: return true;
#if defined(MQKIT_GF2_X86)
        case Backend::avx2: return cpu_has_avx2();
        case Backend::avx512: return cpu_has_avx512();
#endif
        default: return false;
    }
}

std::span<const Backend> all_backends() { return kBackends; }

std::optional<Backend> backend_named(std::string_view name) {
    for (Backend backend : kBackends)
        if (backend_name(backend) == name) return backend;
    return std::nullopt;
}

Backend best_backend() {
    for (Backend backend : kBackends)
        if (backend_available(backend)) return backend;
    return Backend::portable;
}

std::int64_t monomial_count(std::int64_t n) { return n * (n + 1) / 2 + 1; }

int state_words(int n) { return (n + 63) / 64; }

std::size_t PairSystem::table_bytes_for(int n, int b) {
    const std::size_t slots = static_cast<std::size_t>(slots_for(n, b)) + 1;
    return slots * static_cast<std::size_t>(slot_lines_of(n)) * sizeof(Line) +
           static_cast<std::size_t>(n) * sizeof(std::int64_t);
}

int PairSystem::default_block_bits(int n) {
    // The largest block whose tables stay in the budget: the step is bound by
    // the lines that reach L1, and larger blocks mean fewer reads.
    for (int b = kLargestBlock; b > 1; --b)
        if (table_bytes_for(n, b) <= kTableBudget) return b;
    return 1;
}

PairSystem::PairSystem() : layout_(std::make_unique<Layout>()) {}
PairSystem::~PairSystem() = default;

int PairSystem::n() const { return layout_->tables.n; }
int PairSystem::block_bits() const { return layout_->tables.block_bits; }
Backend PairSystem::backend() const { return layout_->backend; }
std::size_t PairSystem::table_bytes() const {
    return layout_->lines.size() * sizeof(Line) + layout_->row_base.size() * sizeof(std::int64_t);
}

std::unique_ptr<PairSystem> PairSystem::create(int n, SystemRows first, SystemRows second, Backend backend,
                                               int block_bits, std::string& error) {
    if (n < 1 || n > 65535) {
        error = "the number of variables must be 1 ... 65535";
        return nullptr;
    }
    const std::int64_t D = monomial_count(n);
    if (static_cast<std::int64_t>(first.size()) != D || static_cast<std::int64_t>(second.size()) != D) {
        error = "a system must have n(n+1)/2 + 1 rows";
        return nullptr;
    }
    if (!backend_available(backend)) {
        error = "the backend " + std::string(backend_name(backend)) + " is not available here";
        return nullptr;
    }
    if (block_bits == 0) block_bits = default_block_bits(n);
    if (block_bits < 1 || block_bits > 8) {
        error = "the block size must be 1 ... 8 bits";
        return nullptr;
    }
    // Sizes past the address space (32-bit builds, large n) would wrap.
    const double lines_needed = (static_cast<double>(slots_for(n, block_bits)) + 1) * slot_lines_of(n);
    if (lines_needed * sizeof(Line) > static_cast<double>(PTRDIFF_MAX) / 2) {
        error = "not enough memory for the tables";
        return nullptr;
    }
    try {
        std::unique_ptr<PairSystem> result(new PairSystem());
        Layout& layout = *result->layout_;
        Tables& t = layout.tables;
        const int b = block_bits;
        const int half = state_words(n);
        const int lines = slot_lines_of(n);
        const std::int64_t patterns = std::int64_t{1} << b;
        t.n = n;
        t.block_bits = b;
        t.blocks = (n + b - 1) / b;
        t.half_words = half;
        t.slot_lines = lines;
        layout.backend = backend;
        layout.kernel = kernel_of(backend);

        const std::int64_t slots = slots_for(n, b);
        layout.lines.assign(static_cast<std::size_t>((slots + 1) * lines), Line{});
        layout.row_base.resize(static_cast<std::size_t>(n));
        Line* table = layout.lines.data();
        auto slot = [&](std::int64_t index) { return table[index * lines].word; };
        const int used = 2 * half;
        // The coefficients of monomial `row` into a slot, the bits at n and
        // above of each system's row cleared.
        const std::uint64_t top = (n % 64 == 0) ? ~std::uint64_t{0} : (std::uint64_t{1} << (n % 64)) - 1;
        auto put_monomial = [&](std::int64_t row, std::uint64_t* words) {
            for (int w = 0; w < half; ++w) {
                const std::uint64_t mask = (w == half - 1) ? top : ~std::uint64_t{0};
                words[w] = first[static_cast<std::size_t>(row)][w] & mask;
                words[half + w] = second[static_cast<std::size_t>(row)][w] & mask;
            }
        };
        // The block's columns (zero where k < j or k >= n), then entry p =
        // entry (p without its lowest bit) XOR the column of that bit.
        std::vector<std::uint64_t> columns(static_cast<std::size_t>(b * used));
        std::int64_t next = 0;
        for (int j = 0; j < n; ++j) {
            const int first_block = j / b;
            layout.row_base[static_cast<std::size_t>(j)] = next - first_block * patterns;
            const std::int64_t row_start = static_cast<std::int64_t>(j) * n - static_cast<std::int64_t>(j) * (j - 1) / 2;
            for (int K = first_block; K < t.blocks; ++K, next += patterns) {
                for (int i = 0; i < b; ++i) {
                    const int k = K * b + i;
                    std::uint64_t* column = columns.data() + i * used;
                    if (k >= j && k < n) {
                        put_monomial(row_start + (k - j), column);
                    } else {
                        for (int w = 0; w < used; ++w) column[w] = 0;
                    }
                }
                for (std::int64_t p = 1; p < patterns; ++p) {
                    const int low = __builtin_ctzll(static_cast<unsigned long long>(p));
                    const std::uint64_t* column = columns.data() + low * used;
                    std::uint64_t* entry = slot(next + p);
                    const std::uint64_t* rest = slot(next + (p & (p - 1)));
                    for (int w = 0; w < used; ++w) entry[w] = rest[w] ^ column[w];
                }
            }
        }
        put_monomial(D - 1, slot(slots));
        t.table = table;
        t.row_base = layout.row_base.data();
        t.constant = table + slots * lines;

        layout.rows.resize(static_cast<std::size_t>(n));
        layout.offsets.resize(static_cast<std::size_t>(t.blocks));
        layout.state.resize(static_cast<std::size_t>(half) + 1);
        layout.out.resize(static_cast<std::size_t>(lines));
        return result;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the tables (" + std::to_string(table_bytes_for(n, block_bits)) + " bytes)";
        return nullptr;
    } catch (const std::length_error&) {
        error = "not enough memory for the tables";
        return nullptr;
    }
}

void PairSystem::evaluate(const std::uint64_t* state, std::uint64_t* first_out, std::uint64_t* second_out) {
    Layout& layout = *layout_;
    const Tables& t = layout.tables;
    const int n = t.n;
    const int half = t.half_words;
    const int b = t.block_bits;
    std::uint64_t* words = layout.state.data();
    for (int w = 0; w < half; ++w) words[w] = state[w];
    if (n % 64 != 0) words[half - 1] &= (std::uint64_t{1} << (n % 64)) - 1;
    words[half] = 0;

    // Block patterns: b bits from bit K*b on, across a word boundary by
    // shifts (the word after the state is zero).
    const std::uint64_t pattern_mask = (std::uint64_t{1} << b) - 1;
    std::uint32_t* offsets = layout.offsets.data();
    for (int K = 0; K < t.blocks; ++K) {
        const int position = K * b;
        const int shift = position & 63;
        const int index = position >> 6;
        const std::uint64_t bits = (words[index] >> shift) | ((words[index + 1] << 1) << (63 - shift));
        offsets[K] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(K) << b) | (bits & pattern_mask));
    }
    // The set rows, listed without a branch per bit: every row is written and
    // the count advances by the bit.
    std::int32_t* rows = layout.rows.data();
    int count = 0;
    for (int j = 0; j < n; ++j) {
        rows[count] = j;
        count += static_cast<int>((words[j >> 6] >> (j & 63)) & 1);
    }

    std::uint64_t* out = layout.out.data()->word;
    layout.kernel(t, rows, count, offsets, out);
    for (int w = 0; w < half; ++w) {
        first_out[w] = out[w];
        second_out[w] = out[half + w];
    }
}

// The cipher.

std::unique_ptr<QuadKeystream> QuadKeystream::create(int n, SystemRows P, SystemRows Q, SystemRows S0, SystemRows S1,
                                                     Backend backend, int block_bits, std::string& error) {
    std::unique_ptr<PairSystem> pq = PairSystem::create(n, P, Q, backend, block_bits, error);
    if (!pq) return nullptr;
    std::unique_ptr<PairSystem> s = PairSystem::create(n, S0, S1, backend, block_bits, error);
    if (!s) return nullptr;
    try {
        std::unique_ptr<QuadKeystream> result(new QuadKeystream());
        result->n_ = n;
        result->pq_ = std::move(pq);
        result->s_ = std::move(s);
        const auto words = static_cast<std::size_t>(state_words(n));
        result->current_.assign(words, 0);
        result->next_.assign(words, 0);
        result->scratch_.assign(2 * words, 0);
        return result;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the cipher's state";
        return nullptr;
    }
}

void QuadKeystream::start(const std::uint64_t* key, const bool iv[80]) {
    const int words = state_words(n_);
    std::uint64_t* state = current_.data();
    std::uint64_t* zero = scratch_.data();
    std::uint64_t* one = scratch_.data() + words;
    for (int w = 0; w < words; ++w) state[w] = key[w];
    if (n_ % 64 != 0) state[words - 1] &= (std::uint64_t{1} << (n_ % 64)) - 1;
    for (int i = 0; i < 80; ++i) {
        s_->evaluate(state, zero, one);
        const std::uint64_t take_one = std::uint64_t{0} - static_cast<std::uint64_t>(iv[i]);
        for (int w = 0; w < words; ++w) state[w] = (zero[w] & ~take_one) | (one[w] & take_one);
    }
    for (int i = 0; i < 80; ++i) pq_->evaluate(state, state, zero);
    fresh_ = true;
}

void QuadKeystream::next_block(std::uint64_t* block) {
    if (!fresh_) current_.swap(next_);
    pq_->evaluate(current_.data(), next_.data(), block);
    fresh_ = false;
}

}  // namespace mqkit::engine::gf2
