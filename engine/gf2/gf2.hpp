#pragma once
// A fast evaluation engine for QUAD over GF(2): two quadratic systems in n
// variables evaluated together at one state (or one alone), on tables built
// once per key.
//
// Layout: per monomial x_j x_k the two systems' coefficients side by side in
// one entry (the first system's n bits from word 0, the second's from word
// ceil(n/64)); entries of more than 32 bytes take whole 64-byte lines, smaller
// ones are packed several to a line. The rows j go in blocks of r state bits
// and the columns k in blocks of b; per (row block, column block) and per
// pattern of both blocks' bits the sum of the matching entries is stored
// (method of four Russians on both indices), so a step is one table read per
// (row block with a set bit, column block with a set bit).
//
// No M4RI here: systems come in as row pointers (m4ri_rows.hpp adapts mzd_t),
// so the engine builds where the cipher does not (MinGW).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/registry.hpp"

namespace mqkit::engine::gf2 {

enum class Backend { portable, avx2, avx512 };

// The table of the backends (engine/registry.hpp): names fastest first,
// "avx512", "avx2", "portable", and why one cannot be used.
const BackendTable<Backend>& backend_table();
std::string_view backend_name(Backend backend);
// Whether this build has the backend and this processor runs it.
bool backend_available(Backend backend);
// The fastest available backend.
Backend best_backend();
// The backend of that name, or nullopt for an unknown name.
std::optional<Backend> backend_named(std::string_view name);
// Every backend, fastest first.
std::span<const Backend> all_backends();

// D = n(n+1)/2 + 1 rows, each the n coefficient bits of one monomial (bit c of
// the row = polynomial c), 64 bits a word, bit c in word c/64 at c%64; bits
// at n and above are ignored. Row j*n - j(j-1)/2 + (k-j) is x_j x_k, row
// D - 1 the constant.
using SystemRows = std::span<const std::uint64_t* const>;

std::int64_t monomial_count(std::int64_t n);
// Words of an n-bit vector: ceil(n/64).
int state_words(int n);

struct Layout;

// The tables' blocks: rows in blocks of `row_bits` state bits (1 ... 4), the
// columns in blocks of `column_bits` (1 ... 8); 0 chooses by size.
struct Blocks {
    int row_bits = 0;
    int column_bits = 0;
    bool operator==(const Blocks&) const = default;
};

// Two systems in n variables (or one), converted for one backend.
class PairSystem {
public:
    // Converts `first` and `second` (D rows each) in tables of `blocks`; an
    // empty `second` converts `first` alone (entries half as wide, so more of
    // them to a cache line). nullptr and `error` set when n is out of range
    // (1 ... 65535), a span has the wrong size, a block size is out of range,
    // the backend is not available, or the tables cannot be allocated.
    static std::unique_ptr<PairSystem> create(int n, SystemRows first, SystemRows second, Backend backend,
                                              Blocks blocks, std::string& error);
    ~PairSystem();
    PairSystem(const PairSystem&) = delete;
    PairSystem& operator=(const PairSystem&) = delete;

    // first(state) into `first_out`, second(state) into `second_out`
    // (state_words(n) words each, bits at n and above zero; `second_out` is
    // not written when there is one system). `state` holds
    // state_words(n) words; its bits at n and above are ignored. Either output
    // may alias `state`. Not for concurrent calls on one object (scratch).
    void evaluate(const std::uint64_t* state, std::uint64_t* first_out, std::uint64_t* second_out);

    int n() const;
    Blocks blocks() const;
    Backend backend() const;
    // Bytes of the tables and the per-row offsets.
    std::size_t table_bytes() const;

    // The blocks that `create` chooses for n (for each size given as 0).
    static Blocks default_blocks(int n);
    // Bytes of the tables of n variables in these blocks (both sizes given),
    // for two systems or one.
    static std::size_t table_bytes_for(int n, Blocks blocks, int systems = 2);

private:
    PairSystem();
    std::unique_ptr<Layout> layout_;
};

// The blocks of the cipher's tables: P with Q, which serve every step after
// the loading, and those of S0 and of S1 (one system each, the same blocks),
// which serve the 80 loading steps of each start. A size given as 0 is chosen.
struct KeystreamBlocks {
    Blocks update_output;
    Blocks loading;
};

// The cipher's four systems on the engine: P and Q as one pair, S0 and S1
// each alone (a loading step needs only the one its IV bit names). The
// cipher's schedule runs in quad/ (quad/keystream.hpp) and evaluates these
// through its seam.
class QuadTables {
public:
    static std::unique_ptr<QuadTables> create(int n, SystemRows P, SystemRows Q, SystemRows S0, SystemRows S1,
                                              Backend backend, KeystreamBlocks blocks, std::string& error);

    // The blocks that `create` chooses for n: P and Q in default_blocks(n);
    // S0 and S1 in smaller tables (see the definition).
    static KeystreamBlocks default_blocks(int n);
    // Bytes of all three tables (every size given, or chosen as `create` does).
    static std::size_t table_bytes_for(int n, KeystreamBlocks blocks);

    // P(state) and Q(state) in one step (PairSystem::evaluate).
    void update_output(const std::uint64_t* state, std::uint64_t* p_out, std::uint64_t* q_out) {
        pq_->evaluate(state, p_out, q_out);
    }
    // S1(state) for a set IV bit, S0(state) otherwise. The IV is public: its
    // bit chooses the tables.
    void load(bool bit, const std::uint64_t* state, std::uint64_t* out) { (bit ? *s1_ : *s0_).evaluate(state, out, nullptr); }

    int n() const { return pq_->n(); }
    const PairSystem& update_output() const { return *pq_; }
    // S0's tables (S1's have the same blocks).
    const PairSystem& loading() const { return *s0_; }
    std::size_t table_bytes() const { return pq_->table_bytes() + s0_->table_bytes() + s1_->table_bytes(); }

private:
    QuadTables() = default;
    std::unique_ptr<PairSystem> pq_;
    std::unique_ptr<PairSystem> s0_, s1_;
};

}  // namespace mqkit::engine::gf2
