// The driver module `main` of quadcipher: the dialogue, the four measured
// steps with their reports, and the two result files. The function main is in
// quadcipher.cpp.

#include "quad/main.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "common/console_input.hpp"
#include "measurement/Timer1.h"
#include "measurement/statistics.hpp"
#include "quad/decryption.hpp"
#include "quad/encryption.hpp"
#include "quad/parameters.hpp"

namespace mqkit::quad {

namespace {

constexpr const char* kHelp =
    "Usage: quadcipher [--help | --version]\n"
    "\n"
    "Runs the QUAD stream cipher over GF(2) once with random material: four random\n"
    "quadratic systems in n variables, a random n-bit key, an 80-bit initialisation\n"
    "vector and a random message of n*L bits. It generates the keystream, encrypts,\n"
    "generates the keystream again and decrypts, and prints the time in milliseconds\n"
    "and the time-stamp counter ticks (\"Cpu Cycles\") of these four steps.\n"
    "\n"
    "Dialogue on standard input:\n"
    "  n       the state size: a whole number from 1 to 65535 (e.g. 2 for small tests)\n"
    "  L       the number of n-bit keystream blocks: at least 1, n*L at most 2147483647\n"
    "  choice  the first character of the next line: 'c' asks for n and L again,\n"
    "          'e' ends at once, any other character runs the cipher; the rest of\n"
    "          that line is ignored\n"
    "A value out of range, or a run larger than half of the memory this program may\n"
    "use, is refused on standard error and asked for again.\n"
    "\n"
    "Files written below the root, which is $MQKIT_ROOT or, when that is not set,\n"
    "/home/velmora:\n"
    "  quad/quad_output/quad_GF2/encryption.txt  key, message, keystream, ciphertext\n"
    "  quad/quad_output/quad_GF2/decryption.txt  the decrypted message\n"
    "Before the cipher runs, the directories are created and a probe file is\n"
    "created and removed in the last one.\n"
    "\n"
    "Exit status:\n"
    "  0  both files were written, or 'e' was chosen (and after --help, --version)\n"
    "  1  standard input ended, or held no whole number where one was asked for; or\n"
    "     the result directories or files could not be created or written\n"
    "  2  an argument other than --help, -h or --version\n";

enum class Answer { value, retry, stop };

// Reads one whitespace-delimited token as a whole number. At the end of the
// input, for a token that is not a number, or for one beyond 64 bits, writes a
// message to `err`; only the last is asked for again.
Answer read_integer(std::istream& in, std::ostream& err, const char* name, std::int64_t& value) {
    const NumberToken number = read_number_token(in);
    switch (number.error) {
        case NumberError::none:
            value = number.value;
            return Answer::value;
        case NumberError::ended:
            err << "quadcipher: the input ended before a value of " << name << " was entered\n";
            return Answer::stop;
        case NumberError::not_a_number:
            err << "quadcipher: " << name << " must be a whole number, not \"" << shown_token(number.token) << "\"\n";
            return Answer::stop;
        case NumberError::out_of_range:
            err << "quadcipher: " << name << " = " << shown_token(number.token) << " is out of range; please enter "
                << name << " again\n";
            return Answer::retry;
    }
    return Answer::stop;
}

// Asks for n until a valid value is entered; false when the dialogue must end.
bool ask_n(std::istream& in, std::ostream& out, std::ostream& err, const MemoryBudget& budget) {
    for (;;) {
        out << "\nPlease enter the value of n (e.g 2 for small tests) ";
        out.flush();
        std::int64_t value = 0;
        const Answer answer = read_integer(in, err, "n", value);
        if (answer == Answer::stop) return false;
        if (answer == Answer::retry) continue;
        const std::string problem = check_n(value, budget);
        if (!problem.empty()) {
            err << "quadcipher: " << problem << "; please enter n again\n";
            continue;
        }
        n = static_cast<int>(value);
        return true;
    }
}

// Asks for L until a valid value is entered; false when the dialogue must end.
bool ask_L(std::istream& in, std::ostream& out, std::ostream& err, const MemoryBudget& budget) {
    for (;;) {
        out << "\nPlease enter the value of L (e.g 10 for small tests) ";
        out.flush();
        std::int64_t value = 0;
        const Answer answer = read_integer(in, err, "L", value);
        if (answer == Answer::stop) return false;
        if (answer == Answer::retry) continue;
        const std::string problem = check_L(n, value, budget);
        if (!problem.empty()) {
            err << "quadcipher: " << problem << "; please enter L again\n";
            continue;
        }
        L = static_cast<int>(value);
        return true;
    }
}

// After print_data or print_decrypted_message: whether the file was written.
// On failure says which path failed, and why when the system said so.
bool result_file_written(const std::ofstream& file, const std::string& path, int error, std::ostream& err) {
    if (file.is_open() && file.good()) return true;
    err << "quadcipher: the result file " << path
        << (file.is_open() ? " could not be written" : " could not be opened for writing");
    if (error != 0) err << " (" << std::strerror(error) << ")";
    err << "\n";
    return false;
}

// The choice: the first non-blank character, with the rest of its line
// discarded, so that a word ("continue", "exit now") is one answer and not the
// next question's.
bool read_choice(std::istream& in, char& choice) {
    if (!(in >> choice)) return false;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return true;
}

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const MemoryBudget& budget) {
    Timer1 timer;
    char choice = 0;
    std::uint64_t cycles_first = 0;
    std::uint64_t cycles_second = 0;
    double time_first = 0.0;
    double time_second = 0.0;

    out << "\n**********Implementation of QUAD stream cipher using random polynomials***********\n";
    for (;;) {
        if (!ask_n(in, out, err, budget)) return 1;
        if (!ask_L(in, out, err, budget)) return 1;
        out << "\nIf you want change input press 'c',If you want to exit press 'e',\nelse press any alphabet to continue  ";
        out.flush();
        if (!read_choice(in, choice)) {
            err << "quadcipher: the input ended before the choice was entered\n";
            return 1;
        }
        if (choice == 'c') continue;
        if (choice == 'e') return 0;
        break;
    }

    srandom(static_cast<unsigned>(std::time(nullptr)));
    D = static_cast<int>(monomial_count(n));  // checked to fit when n was entered

    // Before any work: a run of hours must not end in a file that cannot be written.
    if (const std::string problem = prepare_result_directories(); !problem.empty()) {
        err << "quadcipher: " << problem << "\n";
        return 1;
    }

    out << "\nInitialising Public maps,Key,Initialisation vector and choosing random message of " << n * L
        << " bits....";
    out.flush();
    initilize_quadraticSystem_key_IV();
    initialize_message();
    out << "Initialisation completed\n";

    out << "\nEncrypting ....";
    out.flush();
    measurement_bracket(timer, cycles_first, keystream_generation);
    time_first = timer.getElapsedTimeInMilliSec();
    measurement_bracket(timer, cycles_second, encryption);
    time_second = timer.getElapsedTimeInMilliSec();
    out << "Message encrypted\n";
    out << "Time Elapsed in  Milli-Seconds for Keystream generation using GF2\n";
    out << "Time: " << time_first;
    out << "\n\nNumber of Cpu Cycles used for Keystream generation using GF2\n";
    out << "Cpu Cycles: " << cycles_first;
    out << "\n\nTime Elapsed in  Milli-Seconds for Ciphertext generation using message and keystream\n";
    out << "Time: " << time_second;
    out << "\n\nNumber of Cpu Cycles used for Ciphertext generation using message and keystream\n";
    out << "Cpu Cycles: " << cycles_second;

    out << "\n\n\nDecrypting ....";
    out.flush();
    measurement_bracket(timer, cycles_first, keystream_generation_decryption);
    time_first = timer.getElapsedTimeInMilliSec();
    measurement_bracket(timer, cycles_second, decryption);
    time_second = timer.getElapsedTimeInMilliSec();
    out << "Message decrypted\n";
    out << "Time Elapsed in  Milli-Seconds for Keystream generation using GF2\n";
    out << "Time: " << time_first;
    out << "\n\nNumber of Cpu Cycles used for Keystream generation using GF2\n";
    out << "Cpu Cycles: " << cycles_first;
    out << "\n\nTime Elapsed in  Milli-Seconds for Message generation using keystream and ciphertext\n";
    out << "Time: " << time_second;
    out << "\n\nNumber of Cpu Cycles used for Message generation using keystream and ciphertext\n";
    out << "Cpu Cycles: " << cycles_second;
    out.flush();

    // Each file is written and flushed before its announcement, so that a
    // file that could not be written is never announced: the dialogue's text
    // is the same byte for byte, only the order of writing the file and
    // printing its announcement is swapped.
    const std::string encryption_path = encryption_file_path();
    errno = 0;
    print_data();
    if (!result_file_written(myfile_en, encryption_path, errno, err)) return 1;
    out << "\n\nKey,Message,Keystream vector and ciphertext are written in \n" << encryption_path << "\n";
    out.flush();

    const std::string decryption_path = decryption_file_path();
    errno = 0;
    print_decrypted_message();
    if (!result_file_written(myfile_de, decryption_path, errno, err)) return 1;
    out << "\nDecrypted message is written in " << decryption_path << "\n";
    out.flush();
    return 0;
}

}  // namespace

int run_quadcipher(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
    return run_quadcipher(args, in, out, err, QuadcipherOptions{});
}

int run_quadcipher(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err,
                   const QuadcipherOptions& options) {
    if (const auto status = take_no_arguments(args, "quadcipher", kHelp, out, err)) return *status;
    // Said before the dialogue: otherwise a user learns it only after typing every answer.
    if (!root_is_set())
        if (const std::string obstacle = result_directories_obstacle(options.default_root); !obstacle.empty())
            err << "quadcipher: MQKIT_ROOT is not set and " << obstacle
                << ": the results could not be written after the dialogue; set MQKIT_ROOT to a directory of your "
                   "own (see quadcipher --help)\n";
    return run_dialogue(in, out, err, options.budget);
}

}  // namespace mqkit::quad
