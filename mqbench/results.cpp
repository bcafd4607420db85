/*
 * Defines how a measured Row is shown, stored and read back. fill_speedups completes the rows once
 * all are known; print_table then lays them out for reading, while csv_text and json_text write
 * them for programs. csv_header fixes the columns that csv_fields fills by position and
 * row_from_csv looks up by name, so these three have to change together. A size that does not
 * apply is -1 in a Row, an empty CSV field and a JSON null.
 */
#include "mqbench/results.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <tuple>

#include "mqbench/lists.hpp"
#include "uov/variants.hpp"

namespace mqkit::mqbench {

namespace {

// Formats with a set number of decimals and no exponent, so large tick counts stay plain digits.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Only negative values mean that a size does not apply; 0 is written as a number. row_from_csv
// turns the empty text back into -1.
std::string size_or_empty(int value) { return value < 0 ? "" : std::to_string(value); }

// 1234567 -> "1,234,567"
std::string grouped(double value) {
    // Rounds before formatting, so that halves go away from zero: 2.5 shows as 3, where printf
    // alone would give 2.
    const std::string digits = fixed(std::round(value), 0);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: in 1234567 before the 2,
        // with six left, and before the 5, with three left. The test for the minus sign keeps
        // -123456 from becoming "-,123,456".
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') text += ',';
        text += digits[i];
    }
    return text;
}

// A standard UOV key shows its variant where the toolkit's keys show their form.
const std::string& form_cell(const Row& r) { return r.variant.empty() ? r.form : r.variant; }

}  // namespace

std::string Row::size_label() const {
    // The command is tested before the scheme because a quad row is labelled by n and L whatever
    // its scheme says.
    if (command == "quad") return "n=" + std::to_string(n) + " L=" + std::to_string(L);
    if (scheme == "uov") return "UOV(" + std::to_string(v) + "," + std::to_string(o) + ")";
    return "Rainbow(" + std::to_string(v1) + "," + std::to_string(o1) + "," + std::to_string(o2) + ")";
}

// The operations one configuration gives a row for. read_resumed compares their number with the
// rows it found, so this list must match what the subcommands produce; an empty list marks a
// combination that does not exist.
std::vector<std::string> operations_of(const std::string& command, const std::string& variant) {
    const uov::Variant* standard = variant.empty() ? nullptr : uov::variant_named(variant);
    // The name must match exactly, even if the lookup finds a variant for another spelling. The
    // cipher has no key variants, so a variant with quad is refused as well.
    if (!variant.empty() && (standard == nullptr || standard->name != variant || command == "quad")) return {};
    // One row without an operation name, which is not the same as the empty list returned for an
    // unknown command.
    if (command == "verify" || command == "quad") return {""};
    if (command != "sign") return {};
    // Variants in a format other than classic have a further row for the verification that expands
    // the key's seed each time.
    if (standard && standard->format != uov::Format::classic) return {"keygen", "sign", "verify", "verify-expanding"};
    return {"keygen", "sign", "verify"};
}

// Divides a baseline's median by the row's own, so values above 1 are faster than the baseline:
// with 3000 ticks for the alternative form, a row of 1200 ticks gets 2.5. The baselines are
// collected in a pass of their own, so the order of the rows does not matter. Sign rows are left
// alone.
void fill_speedups(std::vector<Row>& rows) {
    using Group = std::tuple<int, std::string, int, int, int, int, int, std::string>;
    // The engine belongs to the key, so a form is compared with the alternative form on the same
    // engine, field, scheme and sizes. For quad it is the engines that are compared, so their key
    // is n and L alone.
    auto group = [](const Row& r) { return Group{r.field, r.scheme, r.v, r.o, r.v1, r.o1, r.o2, r.engine}; };
    std::map<Group, double> alternative;
    for (const Row& r : rows)
        if (r.command == "verify" && r.form == "alternative") alternative[group(r)] = r.median;
    // The cipher's engines over the M4RI path of the same n and L.
    std::map<std::pair<int, int>, double> m4ri;
    for (const Row& r : rows)
        if (r.command == "quad" && r.engine == "m4ri") m4ri[{r.n, r.L}] = r.median;
    for (Row& r : rows) {
        if (r.command == "quad") {
            const auto found = m4ri.find({r.n, r.L});
            // A row without a baseline, or with a median of 0, is left as it is. An m4ri row is
            // its own baseline and gets 1.
            if (found != m4ri.end() && r.median > 0) r.speedup = found->second / r.median;
            continue;
        }
        if (r.command != "verify") continue;
        const auto found = alternative.find(group(r));
        if (found != alternative.end() && r.median > 0) r.speedup = found->second / r.median;
    }
}

// Collects every cell as text first and prints afterwards, because a column's width is known only
// when its longest cell is. The first line of cells is the heading, and each row must give its
// cells in the heading's order.
void print_table(std::ostream& out, const std::vector<Row>& rows, const std::string& command) {
    std::vector<std::vector<std::string>> cells;
    // Seeded keys add their two other costs, and every engine row its
    // representation; tables without a seeded key keep their columns.
    bool seeded = false;
    // One row with a seeded key is enough to widen the whole table; rows without such a key then
    // have blanks in those columns.
    for (const Row& r : rows) seeded |= r.expanding_median.has_value() || r.setup_ticks.has_value();
    if (command == "quad")
        cells.push_back({"engine", "n", "L", "median", "q1", "q3", "min", "ticks/bit", "speed-up"});
    else if (command == "sign")
        cells.push_back({"key size", "structure", "operation", "median", "q1", "q3", "min", "runs", "key bytes"});
    else
        cells.push_back({"field", "key size", "form", "engine", "median", "q1", "q3", "min", "field ops", "ticks/op",
                         "speed-up"});
    // These titles follow the eleven of the verify table, in the order in which the row loop adds
    // its cells.
    if (seeded && command == "verify")
        for (const char* title : {"key bytes", "representation", "expanding", "set-up", "set-up bytes"})
            cells.front().push_back(title);
    for (const Row& r : rows) {
        if (command == "quad") {
            // Values that were not measured become blank cells, so the columns after them keep
            // their places.
            cells.push_back({r.engine, std::to_string(r.n), std::to_string(r.L), grouped(r.median), grouped(r.q1),
                             grouped(r.q3), grouped(static_cast<double>(r.min)),
                             r.ticks_per_bit ? fixed(*r.ticks_per_bit, 1) : "",
                             r.speedup ? fixed(*r.speedup, 2) + "x" : ""});
        } else if (command == "sign") {
            cells.push_back({r.size_label(), form_cell(r), r.operation, grouped(r.median), grouped(r.q1), grouped(r.q3),
                             grouped(static_cast<double>(r.min)), std::to_string(r.reps),
                             grouped(static_cast<double>(r.key_bytes))});
        } else {
            cells.push_back({"GF(" + std::to_string(r.field) + ")", r.size_label(), form_cell(r), r.engine, grouped(r.median),
                             grouped(r.q1), grouped(r.q3), grouped(static_cast<double>(r.min)),
                             r.field_ops ? grouped(static_cast<double>(*r.field_ops)) : "",
                             r.ticks_per_op ? fixed(*r.ticks_per_op, 2) : "",
                             r.speedup ? fixed(*r.speedup, 2) + "x" : ""});
            if (seeded) {
                // Takes optional integers and doubles alike, and gives a blank for an unset one.
                auto optional = [](const auto& value) { return value ? grouped(static_cast<double>(*value)) : ""; };
                for (std::string cell : {grouped(static_cast<double>(r.key_bytes)), r.representation,
                                         optional(r.expanding_median), optional(r.setup_ticks),
                                         optional(r.setup_bytes)})
                    cells.back().push_back(cell);
            }
        }
    }
    // Sized by the heading, so no row may have more cells than it. The heading is there even when
    // there are no rows.
    std::vector<std::size_t> width(cells.front().size(), 0);
    for (const auto& line : cells)
        for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
    // left-aligned; numbers to the right
    const std::size_t text_columns = command == "quad" ? 1 : command == "sign" ? 3 : 4;
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::string pad(width[c] - line[c].size(), ' ');
            if (c) text += "  ";
            // Column 12 counts from 0: the eleven verify columns are 0 to 10, key bytes is 11 and
            // representation 12. It must move if a column is added before it.
            const bool left = c < text_columns || (seeded && command == "verify" && c == 12);  // representation
            text += left ? line[c] + pad : pad + line[c];
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    }
    bool standard = false;
    for (const Row& r : rows) standard |= !r.variant.empty();
    if (command == "sign") {
        out << "ticks: time-stamp-counter ticks per key generation, signature or verification; median, quartiles "
               "and minimum of the runs measured; key bytes: public-key bytes the structure leaves to store\n";
        if (standard)
            out << "standard UOV variants: signing and verification of a 32-byte message, its hash included; "
                   "key bytes: the standard's public key; a pkc-skc key expanded at every signature; "
                   "verify-expanding: a pkc key's seed expanded at every verification\n";
        // Sign tables have a legend of their own; the lines below describe the other two commands.
        return;
    }
    // The number of runs is taken from the first row, as these tables have no column for it; an
    // empty table says 0.
    out << "ticks: time-stamp-counter ticks per " << (command == "quad" ? "keystream run" : "verification")
        << "; median, quartiles and minimum of " << (rows.empty() ? 0 : rows.front().reps) << " measured runs\n";
    if (seeded && command == "verify")
        out << "seeded keys: median and quartiles after the set-up (the seed expanded once at key load); "
               "expanding: median with the seed expanded at every verification; set-up: median ticks of one "
               "expansion at key load, set-up bytes: the key it leaves to evaluate\n";
    if (standard && command == "verify")
        out << "standard UOV variants: the evaluation of P at a signature, on the engine's best backend, key bytes "
               "the standard's public key; a pkc key's expanding: a whole verification (the hash of a 32-byte "
               "message included) with its seed expanded, its set-up: expanded and packed once\n";
}

// The order here is the file format. csv_fields must give its values in the same order, because
// nothing checks one against the other. A new or renamed column also makes --resume refuse files
// written before the change, since their first line no longer equals this header.
std::vector<std::string> csv_header() {
    return {"command", "operation", "field", "scheme", "form", "engine", "v", "o", "v1", "o1", "o2", "n", "m", "L",
            "reps", "warmup", "median_ticks", "q1_ticks", "q3_ticks", "min_ticks", "field_ops", "ticks_per_op",
            "ticks_per_bit", "speedup_vs_alternative", "key_bytes", "work_bytes", "seed", "config", "configs", "shard", "grid",
            "cpu_model", "cpu_flags", "tsc_hz", "cores", "memory_bytes", "compiler", "build_flags", "version",
            "representation", "expanding_median_ticks", "setup_ticks", "setup_bytes", "variant"};
}

// Decimals are limited here, so a row read back is slightly rounded: a median of 1234.56 is stored
// as 1234.6. An unset optional becomes an empty field, which keeps it apart from a measured 0.
std::vector<std::string> csv_fields(const Row& r, const Machine& m) {
    return {r.command,
            r.operation,
            std::to_string(r.field),
            r.scheme,
            r.form,
            r.engine,
            size_or_empty(r.v),
            size_or_empty(r.o),
            size_or_empty(r.v1),
            size_or_empty(r.o1),
            size_or_empty(r.o2),
            size_or_empty(r.n),
            size_or_empty(r.m),
            size_or_empty(r.L),
            std::to_string(r.reps),
            std::to_string(r.warmup),
            fixed(r.median, 1),
            fixed(r.q1, 1),
            fixed(r.q3, 1),
            std::to_string(r.min),
            r.field_ops ? std::to_string(*r.field_ops) : "",
            r.ticks_per_op ? fixed(*r.ticks_per_op, 4) : "",
            r.ticks_per_bit ? fixed(*r.ticks_per_bit, 2) : "",
            r.speedup ? fixed(*r.speedup, 4) : "",
            std::to_string(r.key_bytes),
            r.work_bytes ? std::to_string(*r.work_bytes) : "",
            std::to_string(r.seed),
            std::to_string(r.config),
            std::to_string(r.configs),
            r.shard,
            r.grid,
            m.cpu_model,
            m.cpu_flags,
            fixed(m.tsc_hz, 0),
            std::to_string(m.cores),
            std::to_string(m.memory_bytes),
            m.compiler,
            m.flags,
            m.version,
            r.representation,
            r.expanding_median ? fixed(*r.expanding_median, 1) : "",
            r.setup_ticks ? fixed(*r.setup_ticks, 1) : "",
            r.setup_bytes ? std::to_string(*r.setup_bytes) : "",
            r.variant};
}

// Quotes a field only if it holds a comma or a quote, and doubles the quotes inside: a "b", c
// becomes "a ""b"", c". A field must not contain a line break, since read_resumed takes the file
// line by line.
std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (const char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\n";
}

// Undoes csv_line for one line without its line break, going through the characters once and
// noting whether it is inside quotes. The line a,"b,""c""", gives the three fields a then b,"c"
// and an empty one.
std::vector<std::string> parse_csv_line(const std::string& line) {
    // Starts with one field because commas only separate; an empty line thus gives one empty
    // field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote is tested before a single one, or the first of the pair would end
            // the quoted part. The extra step of i skips the second.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            // A carriage return outside quotes is dropped, so files with Windows line ends compare
            // equal to the header.
            fields.back() += c;
        }
    }
    return fields;
}

// Rebuilds a Row from what csv_fields wrote. The machine's columns are not taken over, because a
// Row has no place for them; rows that are written again get the values of the current machine.
// Throws std::invalid_argument, naming the column, if a number cannot be read.
Row row_from_csv(const std::vector<std::string>& fields) {
    const std::vector<std::string> header = csv_header();
    if (fields.size() != header.size())
        throw std::invalid_argument(std::to_string(fields.size()) + " fields, not " + std::to_string(header.size()));
    // The name must be one of csv_header's, since a name not found would index past the last
    // field.
    const auto at = [&](const char* name) -> const std::string& {
        return fields[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin())];
    };
    // Whole text as a number, or the column named.
    const auto whole = [&](const char* name, auto parse) {
        const std::string& text = at(name);
        std::size_t used = 0;
        try {
            const auto value = parse(text, &used);
            // The conversion functions stop quietly at the first character that does not fit, so
            // "12x" would pass as 12; comparing the length used refuses it. Empty text and numbers
            // out of range make them throw, and end in the same message.
            if (used == text.size() && !text.empty()) return value;
        } catch (const std::exception&) {
        }
        throw std::invalid_argument(std::string(name) + " \"" + text.substr(0, 40) + "\" is not a number");
    };
    const auto integer = [&](const char* name) {
        return whole(name, [](const std::string& t, std::size_t* used) { return std::stoll(t, used); });
    };
    const auto unsigned_number = [&](const char* name) {
        // Checked beforehand because stoull accepts a minus sign and wraps around: "-1" would come
        // back as 18446744073709551615.
        if (!at(name).empty() && at(name)[0] == '-') throw std::invalid_argument(std::string(name) + " is negative");
        return whole(name, [](const std::string& t, std::size_t* used) { return std::stoull(t, used); });
    };
    const auto real = [&](const char* name) {
        return whole(name, [](const std::string& t, std::size_t* used) { return std::stod(t, used); });
    };
    // The counterpart of size_or_empty: an empty field is a size that does not apply.
    const auto size = [&](const char* name) { return at(name).empty() ? -1 : static_cast<int>(integer(name)); };
    Row r;
    r.command = at("command");
    r.operation = at("operation");
    r.field = static_cast<int>(integer("field"));
    r.scheme = at("scheme");
    r.form = at("form");
    r.engine = at("engine");
    r.v = size("v"), r.o = size("o"), r.v1 = size("v1"), r.o1 = size("o1"), r.o2 = size("o2");
    r.n = size("n"), r.m = size("m"), r.L = size("L");
    r.reps = integer("reps");
    r.warmup = integer("warmup");
    r.median = real("median_ticks"), r.q1 = real("q1_ticks"), r.q3 = real("q3_ticks");
    r.min = unsigned_number("min_ticks");
    // Empty optional fields are skipped and not parsed, so the member stays unset and the column
    // is blank again when the row is written.
    if (!at("field_ops").empty()) r.field_ops = integer("field_ops");
    if (!at("ticks_per_op").empty()) r.ticks_per_op = real("ticks_per_op");
    if (!at("ticks_per_bit").empty()) r.ticks_per_bit = real("ticks_per_bit");
    if (!at("speedup_vs_alternative").empty()) r.speedup = real("speedup_vs_alternative");
    r.key_bytes = unsigned_number("key_bytes");
    if (!at("work_bytes").empty()) r.work_bytes = unsigned_number("work_bytes");
    r.seed = unsigned_number("seed");
    r.config = integer("config");
    r.configs = integer("configs");
    r.shard = at("shard");
    r.grid = at("grid");
    r.representation = at("representation");
    if (!at("expanding_median_ticks").empty()) r.expanding_median = real("expanding_median_ticks");
    if (!at("setup_ticks").empty()) r.setup_ticks = real("setup_ticks");
    if (!at("setup_bytes").empty()) r.setup_bytes = unsigned_number("setup_bytes");
    r.variant = at("variant");
    return r;
}

// Builds the whole file, header included, from the finished rows; measure_all uses the same two
// functions for the lines it records on the way.
std::string csv_text(const std::vector<Row>& rows, const Machine& machine) {
    std::string text = csv_line(csv_header());
    for (const Row& r : rows) text += csv_line(csv_fields(r, machine));
    return text;
}

// Unlike the CSV file, which repeats the machine and the build in every row, this stores them once
// for the whole run, with the command's arguments. Numbers go in without the rounding of
// csv_fields, so a freshly measured median can have more digits here.
std::string json_text(const std::vector<Row>& rows, const Machine& m, const std::vector<std::string>& arguments,
                      std::uint64_t seed) {
    using nlohmann::json;
    // JSON can say that a value is absent, so sizes that do not apply become null and not -1.
    auto size = [](int value) { return value < 0 ? json(nullptr) : json(value); };
    json document;
    document["tool"] = "mqbench";
    document["version"] = m.version;
    document["arguments"] = arguments;
    document["seed"] = seed;
    document["machine"] = {{"cpu_model", m.cpu_model}, {"cpu_flags", m.cpu_flags}, {"tsc_hz", m.tsc_hz},
                           {"cores", m.cores},         {"memory_bytes", m.memory_bytes}};
    document["build"] = {{"compiler", m.compiler}, {"flags", m.flags}};
    json list = json::array();
    for (const Row& r : rows) {
        // These keys are present in every row, with null where a value does not apply, so a reader
        // need not test for them.
        json row = {{"command", r.command}, {"operation", r.operation.empty() ? json(nullptr) : json(r.operation)},
                    {"field", r.field}, {"scheme", r.scheme},
                    {"form", r.form.empty() ? json(nullptr) : json(r.form)},
                    {"engine", r.engine}, {"v", size(r.v)}, {"o", size(r.o)}, {"v1", size(r.v1)},
                    {"o1", size(r.o1)}, {"o2", size(r.o2)}, {"n", size(r.n)}, {"m", size(r.m)}, {"L", size(r.L)},
                    {"reps", r.reps}, {"warmup", r.warmup}, {"median_ticks", r.median}, {"q1_ticks", r.q1},
                    {"q3_ticks", r.q3}, {"min_ticks", r.min},
                    {"field_ops", r.field_ops ? json(*r.field_ops) : json(nullptr)},
                    {"ticks_per_op", r.ticks_per_op ? json(*r.ticks_per_op) : json(nullptr)},
                    {"ticks_per_bit", r.ticks_per_bit ? json(*r.ticks_per_bit) : json(nullptr)},
                    {"speedup_vs_alternative", r.speedup ? json(*r.speedup) : json(nullptr)},
                    {"key_bytes", r.key_bytes},
                    {"work_bytes", r.work_bytes ? json(*r.work_bytes) : json(nullptr)}, {"seed", r.seed}, {"config", r.config}, {"configs", r.configs},
                    {"shard", r.shard}, {"grid", r.grid}};
        // The keys from here on appear only in rows that have the value, so a reader must expect
        // them to be missing.
        if (!r.representation.empty()) row["representation"] = r.representation;
        if (r.expanding_median) row["expanding_median_ticks"] = *r.expanding_median;
        if (r.setup_ticks) row["setup_ticks"] = *r.setup_ticks;
        if (r.setup_bytes) row["setup_bytes"] = *r.setup_bytes;
        if (!r.variant.empty()) row["variant"] = r.variant;
        list.push_back(std::move(row));
    }
    document["rows"] = std::move(list);
    // Indents by two spaces. The library's default object type sorts its keys, so they come out in
    // alphabetical order and not in the order assigned above.
    return document.dump(2) + "\n";
}

}  // namespace mqkit::mqbench
