#pragma once
// The rows of a measuring run and their three outputs: the table on standard
// output, CSV (one header line, then rows; files of shards concatenate) and
// JSON (written as common/output_file.hpp says).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/output_file.hpp"
#include "mqbench/machine.hpp"

namespace mqkit::mqbench {

struct Row {
    std::string command;    // "verify", "quad" or "sign"
    std::string operation;  // sign: keygen, sign, verify, verify-expanding; "" for the others
    int field = 0;          // 256, 31; 2 for the cipher
    std::string scheme;     // uov, rainbow; quad
    std::string form;       // standard, alternative, cyclic, lrs; sign: plain, cyclic, lrs; "" for quad;
                            // a standard UOV key: its format, classic, pkc, pkc-skc
    std::string variant;    // a standard UOV key's variant ("OV-Ip-pkc"); "" for the toolkit's keys
    std::string engine;
    // -1 where the column does not apply.
    int v = -1, o = -1, v1 = -1, o1 = -1, o2 = -1, n = -1, m = -1, L = -1;
    long long reps = 0, warmup = 0;
    double median = 0, q1 = 0, q3 = 0;
    std::uint64_t min = 0;
    std::optional<long long> field_ops;
    std::optional<double> ticks_per_op, ticks_per_bit, speedup;
    std::uint64_t key_bytes = 0;              // bytes of the key as stored
    std::optional<std::uint64_t> work_bytes;  // verify: the key's arrays as the engine holds them
    // verify with a vector engine: the representation it evaluates (engine::
    // Representation's word); for a seeded key also the median of evaluations
    // that expand the seed each time, and the set-up (one expansion at key
    // load: ticks, bytes of the key it leaves).
    std::string representation;
    std::optional<double> expanding_median;
    std::optional<double> setup_ticks;
    std::optional<std::uint64_t> setup_bytes;
    std::uint64_t seed = 0;
    long long config = 0;   // index in the whole (unsharded) grid
    long long configs = 0;  // size of the whole grid
    std::string shard;      // "i/N"
    std::string grid;       // the options that define the grid, canonical

    // "UOV(56,28)", "Rainbow(17,13,13)", "n=160 L=160".
    std::string size_label() const;
};

// The operations a configuration of `command` gives a row each, in order:
// "" for verify and quad; sign: keygen, sign, verify, and verify-expanding
// for a standard UOV key with a seed (pkc, pkc-skc). None for a command or
// variant mqbench does not have.
std::vector<std::string> operations_of(const std::string& command, const std::string& variant);

// Fills `speedup`: for verify rows whose group (field, scheme, sizes,
// engine) has an alternative-form row, that row's median over this one's; for
// quad rows with an m4ri row of the same n and L, that row's median over this
// one's.
void fill_speedups(std::vector<Row>& rows);

// `command` picks the columns, so that a shard with no rows still prints
// its subcommand's header.
void print_table(std::ostream& out, const std::vector<Row>& rows, const std::string& command);

std::vector<std::string> csv_header();
std::vector<std::string> csv_fields(const Row& row, const Machine& machine);
std::string csv_line(const std::vector<std::string>& fields);
// One CSV record per line (fields never hold line breaks); quotes undone.
std::vector<std::string> parse_csv_line(const std::string& line);

// A row from the fields of one CSV line in csv_header()'s order (the machine's
// columns left out); throws std::invalid_argument naming the column that is
// not a number where one belongs.
Row row_from_csv(const std::vector<std::string>& fields);

std::string csv_text(const std::vector<Row>& rows, const Machine& machine);
std::string json_text(const std::vector<Row>& rows, const Machine& machine, const std::vector<std::string>& arguments,
                      std::uint64_t seed);

}  // namespace mqkit::mqbench
