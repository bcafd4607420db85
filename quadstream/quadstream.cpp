/*
 * Generates QUAD keystream bytes from a key file, an IV and a seed file, and either writes them
 * out or XORs them into the input. run_quadstream settles the command line and the engine first,
 * then reads the inputs, expands the seed into four systems, puts them into a Context with the key
 * and IV, and starts the generator. ByteStream then cuts the n-bit blocks into bytes, a chunk at a
 * time. Helpers report trouble by throwing Failure, which run_quadstream turns into a message on
 * `err` and status 1.
 */
#include "quadstream/quadstream.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <m4ri/m4ri.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/command_line.hpp"
#include "common/memory_budget.hpp"
#include "common/numbers.hpp"
#include "mq/seed_expander.hpp"
#include "quad/context.hpp"
#include "quad/engine_choice.hpp"
#include "quad/keystream.hpp"
#include "quad/parameters.hpp"

namespace mqkit {

namespace quadstream {

namespace {

constexpr std::string_view kProgram = "quadstream";
constexpr int kMaxN = 512;  // tables and systems stay below 100 MB
// The longest key, n = 512, takes 128 digits; the rest is room for blanks. The limit also ends the
// reading of a file that has no end.
constexpr std::uintmax_t kMaxKeyFileBytes = 4096;
constexpr std::uintmax_t kMaxSeedBytes = 1u << 20;
// Bytes handled in one step. The output does not depend on it, since ByteStream keeps its bit
// position between calls.
constexpr std::size_t kChunk = 1u << 16;

// Not derived from std::exception, so a handler for that type does not catch it. run_quadstream
// puts the program name before the message and a line break after it.
struct Failure {
    std::string message;
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits, two a byte, first byte first; std::nullopt on another character.
std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view text) {
    // An odd length gives nullopt too, but both callers check the length first, so for them
    // nullopt means a bad digit.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit is the high one: "a7" gives 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Only the ends are trimmed; blanks inside the text stay and count toward the length that read_key
// checks.
std::string trimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// " (reason)" of the last failed call.
std::string reason_of(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// Reads until read returns 0 and does not ask for the size beforehand, so pipes work as well.
// `what` is the file's role in the messages.
std::vector<std::uint8_t> read_file(const std::string& path, const std::string& what, std::uintmax_t limit) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw Failure{"the " + what + " " + path + " could not be opened" + reason_of(errno)};
    // Closes the descriptor on every way out, the thrown Failures and a failed allocation in
    // insert included.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    std::vector<std::uint8_t> bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got == 0) return bytes;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure{"the " + what + " " + path + " could not be read" + reason_of(errno)};
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        // Tested after each block, so at most 4096 bytes beyond the limit are ever held; a file of
        // exactly `limit` bytes passes.
        if (bytes.size() > limit) throw Failure{"the " + what + " " + path + " is longer than " + std::to_string(limit) + " bytes"};
    }
}

// The key: 2 * ceil(n/8) hex digits, blanks and line breaks around them
// allowed; bit i is bit i % 8 of byte i / 8, and the bits from n on are zero.
std::vector<std::uint64_t> read_key(const std::string& path, int n) {
    const std::vector<std::uint8_t> raw = read_file(path, "key file", kMaxKeyFileBytes);
    const std::string text = trimmed(std::string(raw.begin(), raw.end()));
    // Rounded up to whole bytes: n = 160 takes 20 bytes or 40 digits, n = 13 takes 2 bytes or 4
    // digits.
    const std::size_t bytes = static_cast<std::size_t>((n + 7) / 8);
    if (text.size() != 2 * bytes)
        throw Failure{"the key file " + path + " must hold " + std::to_string(2 * bytes) + " hex digits (the " +
                      std::to_string(n) + "-bit key), not " + std::to_string(text.size()) + " characters"};
    const auto key = hex_bytes(text);
    if (!key) throw Failure{"the key file " + path + " holds a character that is not a hex digit"};
    // For n = 13 the last byte may use its low 5 bits, so 1f passes and 20 is refused. When n is a
    // multiple of 8 the last byte is full and there is nothing to test.
    if (n % 8 != 0 && ((*key)[bytes - 1] >> (n % 8)) != 0)
        throw Failure{"the key file " + path + " sets bits beyond the " + std::to_string(n) + "-bit key"};
    std::vector<std::uint64_t> words(static_cast<std::size_t>(quad::state_words(n)), 0);
    // Shifting instead of copying memory makes the words the same on machines of either byte
    // order: byte 9 goes to bits 8 ... 15 of word 1.
    for (std::size_t i = 0; i < bytes; ++i) words[i / 8] |= std::uint64_t{(*key)[i]} << (8 * (i % 8));
    return words;
}

// The 80 IV bits from 20 hex digits: bit i is bit i % 8 of byte i / 8.
void read_iv(const std::string& text, bool iv[80]) {
    // The text is not trimmed, so a blank in the argument counts as a character here.
    if (text.size() != 20)
        throw Failure{"the IV must be 20 hex digits (80 bits), not " + std::to_string(text.size()) + " characters"};
    const auto bytes = hex_bytes(text);
    if (!bytes) throw Failure{"the IV holds a character that is not a hex digit"};
    // Digits come high first but bits low first: an IV that begins with 80 sets iv[7], one that
    // begins with 01 sets iv[0].
    for (int i = 0; i < 80; ++i) iv[i] = (((*bytes)[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1) != 0;
}

// Runs `operation` on `stream`, a Failure `what` if it left the stream bad,
// with the reason when the stream's buffer threw one (descriptor_input.hpp,
// descriptor_output.hpp).
template <class Operation>
void guarded(std::ios& stream, const std::string& what, Operation operation) {
    const std::ios::iostate mask = stream.exceptions();
    std::string reason;
    try {
        // With badbit in the mask the stream rethrows what its buffer threw instead of swallowing
        // it. If the stream is bad already, this call itself throws and the operation is skipped.
        stream.exceptions(mask | std::ios::badbit);
        operation();
    } catch (const std::ios_base::failure&) {
    } catch (const std::system_error& e) {
        // std::ios_base::failure is itself a std::system_error in current libraries, so it has to
        // be caught before this handler; it would add no useful reason.
        reason = " (" + e.code().message() + ")";
    } catch (const std::exception&) {
    }
    // The stream's state decides, not the exception. A read that meets the end sets only eofbit
    // and failbit, which is no failure here.
    const bool bad = stream.bad();
    try {
        // Putting the old mask back throws when the state matches it; that is swallowed so that
        // the caller gets the Failure below instead.
        stream.exceptions(mask);
    } catch (const std::ios_base::failure&) {
    }
    if (bad) throw Failure{what + reason};
}

// Up to `size` bytes of `in`, 0 at its end; a failed read is a Failure.
std::size_t read_input(std::istream& in, char* data, std::size_t size) {
    guarded(in, "standard input could not be read", [&] { in.read(data, static_cast<std::streamsize>(size)); });
    // A short last chunk is counted by gcount; the next call finds the stream at its end and gives
    // 0, which ends the caller's loop.
    return static_cast<std::size_t>(in.gcount());
}

// Writes `size` bytes of `data` to `out`; a failed write is a Failure.
void write_output(std::ostream& out, const char* data, std::size_t size) {
    guarded(out, "the output could not be written", [&] { out.write(data, static_cast<std::streamsize>(size)); });
}

// Needed before success is reported: bytes may still sit in the stream's buffer, and
// DescriptorOutput's destructor would keep a failed write to itself.
void flush_output(std::ostream& out) {
    guarded(out, "the output could not be written", [&] { out.flush(); });
}

// Keystream bytes from n-bit blocks: bit i of the stream is bit i % 8 of
// byte i / 8.
class ByteStream {
public:
    // Holds the generator by reference, so the generator must outlive this object and nothing else
    // should draw blocks from it meanwhile.
    ByteStream(quad::Keystream& generator, int n)
        : generator_(generator), n_(n), block_(static_cast<std::size_t>(quad::state_words(n))) {}
    void fill(std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // A new block is fetched only when a bit of it is needed, and bytes may span
                // blocks: with n = 13, byte 1 takes bits 8 ... 12 of the first block and bits 0
                // ... 2 of the second.
                if (used_ == n_) {
                    generator_.next_block(block_.data());
                    used_ = 0;
                }
                byte |= static_cast<std::uint8_t>(((block_[static_cast<std::size_t>(used_ / 64)] >> (used_ % 64)) & 1) << bit);
                ++used_;
            }
            bytes[i] = byte;
        }
    }

private:
    quad::Keystream& generator_;
    int n_;
    std::vector<std::uint64_t> block_;
    // The initializer reads n_, so n_ must stay declared above it. Starting at n_ makes the first
    // bit fetch the first block.
    int used_ = n_;  // bits of block_ given out; n_: none left
};

// The context of the four systems from the expanded bytes, the key and the IV.
void fill_context(quad::Context& context, const std::vector<std::uint8_t>& bytes, const std::vector<std::uint64_t>& key,
                  const bool iv[80]) {
    const int n = context.n;
    const std::int64_t D = quad::monomial_count(n);
    const std::size_t row_bytes = static_cast<std::size_t>((n + 7) / 8);
    std::size_t at = 0;
    // The order of the systems and their rows fixes which expanded bytes go where; changing it
    // changes the keystream. With n = 160 each system takes 12881 * 20 = 257620 bytes, so Q starts
    // at byte 257620.
    for (mzd_t** system : {&context.P, &context.Q, &context.S0, &context.S1}) {
        quad::replace_vector(*system, mzd_init(static_cast<rci_t>(D), n));
        mzd_t* m = *system;
        for (rci_t r = 0; r < m->nrows; ++r, at += row_bytes) {
            word* row = mzd_row(m, r);
            // The bytes are ORed in below, so the words have to start at zero.
            for (wi_t w = 0; w < m->width; ++w) row[w] = 0;
            for (std::size_t i = 0; i < row_bytes; ++i) row[i / 8] |= word{bytes[at + i]} << (8 * (i % 8));
            // Drops the surplus bits of the last byte: n = 13 reads 16 bits a row and keeps 13.
            row[m->width - 1] &= m->high_bitmask;
        }
    }
    quad::replace_vector(context.key, mzd_init(1, n));
    // Relies on read_key having sized the key to the row's words and refused bits from n on.
    std::copy(key.begin(), key.end(), mzd_row(context.key, 0));
    std::copy_n(iv, 80, context.iv);
}

// The engines as quadstream lists them: m4ri, fast and auto (the same), then
// the backends slowest first.
std::vector<std::string_view> engines_listed() {
    std::vector<std::string_view> names = quad::engine_names();
    // Relies on engine_names giving the three general names first and at least three names in all;
    // only the backends after them are turned round.
    std::reverse(names.begin() + 3, names.end());
    return names;
}

std::string help() {
    std::vector<std::string_view> backends = engines_listed();
    // The usage text spells out the first three names itself, so only the backends are listed from
    // here.
    backends.erase(backends.begin(), backends.begin() + 3);
    return "Usage: quadstream --key-file K --iv HEX --seed-file F (--bytes N | --xor) [--n N] [--engine E]\n"
           "\n"
           "QUAD's keystream over GF(2): the four systems are expanded from SHAKE256 of\n"
           "the seed file, the key file holds the n-bit key in hex, the IV is 80 bits in\n"
           "hex. --bytes N writes N keystream bytes to standard output; --xor XORs\n"
           "standard input into standard output. A research cipher, not for protecting\n"
           "data.\n"
           "\n"
           "  --n N         state bits, 1 ... " + std::to_string(kMaxN) + " (default 160)\n"
           "  --bytes N     keystream bytes, 0 ... " + std::to_string(std::numeric_limits<std::uint64_t>::max()) + "\n"
           "  --engine E    m4ri, fast or auto (the best backend), " +
           engine::listed(backends, " or ") +
           "\n"
           "                (default fast); every engine gives the same bytes\n"
           "\n"
           "The key file holds 2*ceil(n/8) hex digits (first digit of a byte high),\n"
           "blanks and line breaks only around them, at most " + std::to_string(kMaxKeyFileBytes) + " bytes; the IV is 20\n"
           "hex digits; the seed file 1 ... " + std::to_string(kMaxSeedBytes) + " bytes (an empty one is refused).\n"
           "\n"
           "Exit status: 0 done; 1 a key file, IV or seed file that cannot be used or\n"
           "read, standard input that cannot be read, output that cannot be written, an\n"
           "engine this processor or build lacks, not enough memory; 2 a command line\n"
           "that cannot be used (an unknown option or engine, a number out of range).\n";
}

}  // namespace

std::vector<std::uint8_t> expand_seed(const std::vector<std::uint8_t>& seed, int n) {
    // Four systems of D rows, each row rounded up to whole bytes: n = 160 needs 4 * 12881 * 20 =
    // 1030480 bytes. fill_context consumes exactly this many, so the two must change together.
    const std::size_t length =
        4 * static_cast<std::size_t>(quad::monomial_count(n)) * static_cast<std::size_t>((n + 7) / 8);
    std::vector<std::uint8_t> bytes(length);
    if (!mq::shake256_of(seed.data(), seed.size(), bytes.data(), bytes.size()))
        throw Failure{"SHAKE256 is not available from OpenSSL"};
    return bytes;
}

}  // namespace quadstream

int run_quadstream(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
    using namespace quadstream;
    // Comes before the parser, whose required options would refuse a line that holds only --help.
    if (const auto status = answer_help_or_version(args, kProgram, help(), out)) return *status;

    CLI::App app{"quadstream", "quadstream"};
    // Called without arguments, this removes the parser's own help flag; help was answered above.
    app.set_help_flag();
    // Numbers are taken as text so that option_number can judge the range and word the problem;
    // the default of --n passes through the same check.
    std::string key_file, iv_text, seed_file, engine_name = "fast", n_text = "160", bytes_text;
    bool xor_input = false;
    app.add_option("--key-file", key_file)->required();
    app.add_option("--iv", iv_text)->required();
    app.add_option("--seed-file", seed_file)->required();
    app.add_option("--n", n_text);
    app.add_option("--engine", engine_name);
    auto* bytes_option = app.add_option("--bytes", bytes_text);
    auto* xor_option = app.add_flag("--xor", xor_input);
    // This refuses both modes together; `checks` refuses a line with neither.
    bytes_option->excludes(xor_option);
    int n = 0;
    std::uint64_t byte_count = 0;
    const auto checks = [&] {
        if (!xor_input && bytes_option->count() == 0) throw CLI::ValidationError("one of --bytes N or --xor is required");
        std::string problem;
        const auto n_value = option_number("--n", n_text, 1, kMaxN, problem);
        if (!n_value) throw CLI::ValidationError(problem);
        n = static_cast<int>(*n_value);
        // With --xor the length comes from the input, and byte_count stays 0 and unused.
        if (!xor_input) {
            const auto bytes_value =
                option_number("--bytes", bytes_text, 0, std::numeric_limits<std::uint64_t>::max(), problem);
            if (!bytes_value) throw CLI::ValidationError(problem);
            byte_count = *bytes_value;
        }
    };
    if (const auto status = parse_command_line(app, args, kProgram, out, err, checks)) return *status;

    const engine::Refusal refusal = quad::engine_refusal(engine_name);
    if (refusal != engine::Refusal::none) {
        err << kProgram << ": " << quad::refusal_message(engine_name, refusal, engines_listed()) << "\n";
        // A name that does not exist is a usage error; a known engine that cannot run here gives
        // 1.
        return refusal == engine::Refusal::unknown ? kUsageError : 1;
    }
    try {
        bool iv[80];
        // The IV, the key and an empty seed are dealt with before the expansion, so bad input is
        // refused without that work.
        read_iv(iv_text, iv);
        const std::vector<std::uint64_t> key = read_key(key_file, n);
        quad::Context context;
        context.n = n;
        const std::vector<std::uint8_t> seed = read_file(seed_file, "seed file", kMaxSeedBytes);
        if (seed.empty()) throw Failure{"the seed file " + seed_file + " is empty"};
        fill_context(context, expand_seed(seed, n), key, iv);
        const std::string problem = quad::use_engine(context, engine_name, MemoryBudget::of_this_machine());
        if (!problem.empty()) throw Failure{problem};
        quad::Keystream generator(context);
        generator.start();

        ByteStream stream(generator, n);
        std::vector<std::uint8_t> keystream(kChunk);
        std::vector<char> data(kChunk);
        if (xor_input) {
            // Only as much keystream is drawn as input arrived, so short reads lose no bits.
            // Running the output through again with the same key, IV, seed and n gives the input
            // back.
            for (std::size_t count; (count = read_input(in, data.data(), kChunk)) > 0;) {
                stream.fill(keystream.data(), count);
                for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<char>(data[i] ^ keystream[i]);
                write_output(out, data.data(), count);
            }
        } else {
            for (std::uint64_t left = byte_count; left > 0;) {
                // The minimum is taken in 64 bits before narrowing: 100000 bytes go out as 65536
                // and then 34464.
                const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
                stream.fill(keystream.data(), count);
                write_output(out, reinterpret_cast<const char*>(keystream.data()), count);
                left -= count;
            }
        }
        // Inside the try block, so that a failed last write still leads to status 1.
        flush_output(out);
    } catch (const Failure& failure) {
        // Chunks written before the failure stay written; the status is what tells that the output
        // is incomplete.
        err << kProgram << ": " << failure.message << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        err << kProgram << ": not enough memory\n";
        return 1;
    }
    return 0;
}

}  // namespace mqkit
