/*
 * Writes a seed-expanded public key as labelled text and reads it back. The writer puts out the
 * header words, the parameters, the seed in hex and one line of numbers per stored row. The reader
 * takes the same order and hands the filled header to the caller's layout function, which says how
 * many values each stored row has. The first problem ends the read as a refused result, so no
 * partly filled key is returned.
 */
#include <string_view>

#include "keyfiles/formats.hpp"
#include "keyfiles/text.hpp"

namespace mqkit::keyfiles {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Value 0 to 15 of a hex digit in either case, -1 for any other character; read_seed relies on the
// negative value to reject a line.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The seed of its line, or why not.
std::string read_seed(std::string_view line, mq::Seed& seed) {
    if (line.size() != 2 * seed.size())
        return "the seed has " + std::to_string(line.size()) + " characters, not the " +
               std::to_string(2 * seed.size()) + " hex digits of " + std::to_string(seed.size()) + " bytes";
    // Checked before any byte is built, because a -1 from hex_value would spoil the shift and OR
    // below.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (hex_value(line[i]) < 0) return "the seed holds " + quoted(line.substr(i, 1)) + ", not a hex digit";
    // Two digits make a byte, high half first: "2f" gives 2 << 4 | 15 = 47.
    for (std::size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<std::uint8_t>(hex_value(line[2 * i]) << 4 | hex_value(line[2 * i + 1]));
    return {};
}

const char* scheme_word(mq::Scheme scheme) { return scheme == mq::Scheme::uov ? "uov" : "rainbow"; }

}  // namespace

// Leaves out key.field, which the reader takes after the last row.
void write_seeded_public_key(std::ostream& file, const SeededPublicKey& key) {
    file << "structure\n" << mq::structure_word(key.structure) << "\nexpander\n" << mq::expander_word(key.expander)
         << "\nscheme\n" << scheme_word(key.scheme) << "\nv1\n" << key.v1 << "\no1\n" << key.o1 << "\no2\n" << key.o2
         << "\nseed\n";
    for (const std::uint8_t byte : key.seed) file << kHexDigits[byte >> 4] << kHexDigits[byte & 15];
    file << "\nstored\n";
    for (const std::vector<std::uint8_t>& row : key.stored) {
        // The unary plus promotes the byte to int, so 65 is written as "65" and not as the
        // character A.
        for (std::size_t i = 0; i < row.size(); ++i) file << (i > 0 ? " " : "") << +row[i];
        file << "\n";
    }
}

Checked<SeededPublicKey> read_seeded_public_key(const std::string& path, const SeededLayout& layout) {
    using Result = Checked<SeededPublicKey>;
    Notices unused;
    LineReader file(path, unused, Mode::exact);
    SeededPublicKey key;
    std::string problem;
    // Copies the reader's current problem into `problem`, so a refusal below must follow a call of
    // this.
    const auto stopped = [&] {
        problem = file.stopped_by();
        return !problem.empty();
    };
    if (!file.is_open()) return Result::refused("cannot be opened");
    const std::string structure = file.read_word("structure");
    if (stopped()) return Result::refused(problem);
    if (const auto s = mq::structure_named(structure); s && mq::is_seeded(*s))
        key.structure = *s;
    else
        file.refuse(quoted(structure) + " is not a seeded structure (seeded, cyclic-seeded)");
    const std::string expander = file.read_word("expander");
    if (stopped()) return Result::refused(problem);
    if (const auto e = mq::expander_named(expander)) key.expander = *e;
    else file.refuse(quoted(expander) + " is not an expander (aes128ctr, shake256)");
    const std::string scheme = file.read_word("scheme");
    if (stopped()) return Result::refused(problem);
    if (scheme == "uov" || scheme == "rainbow") key.scheme = scheme == "uov" ? mq::Scheme::uov : mq::Scheme::rainbow;
    else file.refuse(quoted(scheme) + " is not a scheme (uov, rainbow)");
    key.v1 = file.read_parameter("v1");
    key.o1 = file.read_parameter("o1");
    key.o2 = file.read_parameter("o2");
    const std::string seed = file.read_word("seed");
    if (stopped()) return Result::refused(problem);
    if (const std::string why = read_seed(seed, key.seed); !why.empty()) file.refuse(why);
    if (stopped()) return Result::refused(problem);
    // The layout depends on the header, so it runs only once the seed and parameters have passed;
    // key.stored and key.field are not yet filled.
    const Checked<std::vector<long long>> layout_read = layout(key);
    if (!layout_read) return Result::refused(layout_read);
    const std::vector<long long>& counts = *layout_read;
    file.read_key("stored");
    std::vector<int> row;
    key.stored.resize(counts.size());
    for (std::size_t k = 0; k < counts.size() && !stopped(); ++k) {
        // A count must be non-negative and fit an int, as it is cast to both size types here.
        row.assign(static_cast<std::size_t>(counts[k]), 0);
        file.read_list(row.data(), static_cast<int>(row.size()), RowName{"stored", static_cast<int>(k)});
        key.stored[k].assign(row.begin(), row.end());
    }
    key.field = file.read_field_and_end();
    if (stopped()) return Result::refused(problem);
    return key;
}

}  // namespace mqkit::keyfiles
