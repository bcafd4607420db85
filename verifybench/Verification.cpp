#include "verifybench/Verification.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "measurement/Timer1.h"
#include "mq/key_forms.hpp"
#include "common/console_input.hpp"
#include "field/fields.hpp"
#include "measurement/statistics.hpp"
#include "common/system_memory.hpp"

#if MQKIT_FIELD == 256
using Field = mqkit::Gf256;
#elif MQKIT_FIELD == 31
using Field = mqkit::Gf31;
#else
#error "MQKIT_FIELD must be 256 or 31"
#endif

int choice1, choice2;
int vinegar, oil1, oil2, oil, vinegar2, nvar, D;
int*** MP;
int** MPK;
int* sign;
#if MQKIT_FIELD == 256
int* Gamma;
#endif

namespace {

mqkit::mq::MatrixArrays mp_storage;
mqkit::mq::RowArrays mpk_storage;
std::vector<int> gamma_storage;
std::vector<int> sign_storage;
std::ostream* console = &std::cout;

mqkit::mq::Shape shape() {
    return choice1 == 2 ? mqkit::mq::Shape::rainbow(vinegar, oil1, oil2) : mqkit::mq::Shape::uov(vinegar, oil);
}

// The verifiers drop what they compute; `hash` lives for the call only. The
// empty asm tells the compiler that the values may be read, so the evaluation
// that the benchmark measures is never optimised away with them.
template <class Evaluate>
void evaluate_and_drop(std::int64_t work_ints, Evaluate evaluate) {
    const std::unique_ptr<int[]> hash(new int[oil > 0 ? oil : 1]);
    const std::unique_ptr<int[]> work(new int[work_ints > 0 ? work_ints : 1]);
    evaluate(hash.get(), work.get());
    asm volatile("" : : "r"(hash.get()) : "memory");
}

}  // namespace

void generate_MPK() {
    MPK = mpk_storage.allocate(oil, D);
    mqkit::mq::generate_mpk<Field>(MPK, shape());
}

void generate_MP() {
    MP = mp_storage.allocate(oil, nvar);
    mqkit::mq::generate_mp<Field>(MP, shape());
}

void verifyMPK(int* sign) {
    evaluate_and_drop(shape().D, [&](int* hash, int* work) { mqkit::mq::verify_mpk<Field>(MPK, shape(), sign, hash, work); });
}

void verify(int* sign) {
    evaluate_and_drop(2 * std::int64_t{nvar}, [&](int* hash, int* work) { mqkit::mq::verify_mp<Field>(MP, shape(), sign, hash, work); });
}

void generate_MPcyclic() {
    MP = mp_storage.allocate(oil, nvar);
    mqkit::mq::generate_mpcyclic<Field>(MP, shape());
}

void generate_MPRbcyclic() {
    MP = mp_storage.allocate(oil, nvar);
    mqkit::mq::generate_mprbcyclic<Field>(MP, shape());
}

void verifycyclic(int* sign) {
    evaluate_and_drop(2 * std::int64_t{nvar}, [&](int* hash, int* work) { mqkit::mq::verify_cyclic<Field>(MP, shape(), sign, hash, work); });
}

void verifyRbcyclic(int* sign) {
    evaluate_and_drop(2 * std::int64_t{nvar}, [&](int* hash, int* work) { mqkit::mq::verify_rbcyclic<Field>(MP, shape(), sign, hash, work); });
}

#if MQKIT_FIELD == 256
void generate_Gamma() {
    gamma_storage.assign(oil > 0 ? oil : 0, 0);
    Gamma = gamma_storage.data();
    mqkit::mq::generate_gamma<Field>(Gamma, shape());
    *console << std::endl;
}

void generate_MPLRS() {
    MP = mp_storage.allocate(oil, nvar);
    mqkit::mq::generate_mplrs<Field>(MP, shape(), Gamma);
}

void generate_MPRbLRS() {
    MP = mp_storage.allocate(oil, nvar);
    mqkit::mq::generate_mprblrs<Field>(MP, shape(), Gamma);
}

void verifyLRS(int* sign) {
    evaluate_and_drop(2 * std::int64_t{nvar}, [&](int* hash, int* work) { mqkit::mq::verify_lrs<Field>(MP, shape(), Gamma, sign, hash, work); });
}

void verifyRbLRS(int* sign) {
    evaluate_and_drop(2 * std::int64_t{nvar}, [&](int* hash, int* work) { mqkit::mq::verify_rblrs<Field>(MP, shape(), Gamma, sign, hash, work); });
}
#endif

void print_MP() {
    for (int k = 0; k < oil; ++k) {
        for (int i = 0; i < nvar; ++i) {
            for (int j = 0; j < nvar; ++j) *console << MP[k][i][j] << "\t";
            *console << std::endl;
        }
        *console << std::endl;
    }
}

void print_MPK() {
    for (int i = 0; i < oil; ++i) {
        for (int j = 0; j < D; ++j) *console << MPK[i][j] << "\t";
        *console << std::endl;
    }
    *console << std::endl;
}

namespace mqkit::mq {

namespace {

#if MQKIT_FIELD == 256
constexpr const char* kProgram = "verifybench256";
constexpr int kForms = 4;
constexpr const char* kFormsList = "1, 2, 3 or 4";
constexpr const char* kUovTitle = "***UOV***";
constexpr const char* kMenuLast = "3 for cyclic polynomials and 4 for LRS polynomials:";
#else
constexpr const char* kProgram = "verifybench31";
constexpr int kForms = 3;
constexpr const char* kFormsList = "1, 2 or 3";
constexpr const char* kUovTitle = "***UOV over GF(31)***";
constexpr const char* kMenuLast = "and 3 for cyclic polynomials:";
#endif

struct Mode {
    void (*generate)();
    void (*verify)(int*);
};

#if MQKIT_FIELD == 256
void generate_uov_lrs() {
    generate_Gamma();
    generate_MPLRS();
}
void generate_rainbow_lrs() {
    generate_Gamma();
    generate_MPRbLRS();
}
#endif

// The rows of the mode table; choice1 and choice2 are already known valid.
Mode select_mode() {
    if (choice2 == 2) return {generate_MP, verify};
    if (choice2 == 1) return {generate_MPK, verifyMPK};
    const bool uov = choice1 == 1;
#if MQKIT_FIELD == 256
    if (choice2 == 4) return uov ? Mode{generate_uov_lrs, verifyLRS} : Mode{generate_rainbow_lrs, verifyRbLRS};
#endif
    return uov ? Mode{generate_MPcyclic, verifycyclic} : Mode{generate_MPRbcyclic, verifyRbcyclic};
}

const char* form_name() { return choice2 == 3 ? "cyclic" : "LRS"; }

// Reads one size parameter into `target`: a whole number from `minimum`
// (1 for the structured forms, 0 otherwise) up to the int range.
bool read_size(ConsoleInput& input, const char* name, int minimum, int& target) {
    const auto value = input.read_number(name);
    if (!value) return false;
    if (*value < minimum) {
        input.fail(minimum == 0 ? std::string(name) + " must not be negative, got " + std::to_string(*value)
                                : std::string(name) + " must be at least 1 for " + form_name() + " keys, got " +
                                      std::to_string(*value));
        return false;
    }
    if (*value > INT_MAX) {
        input.fail(std::string(name) + " is too large, got " + std::to_string(*value));
        return false;
    }
    target = static_cast<int>(*value);
    return true;
}

// Derived sizes in 64 bits first: nvar, D and the key must fit an int, and
// the key this machine's memory (filling a larger one would only end in the
// system's out-of-memory killer, long after the dialogue).
bool derive_sizes(ConsoleInput& input, unsigned long long max_key_bytes) {
    const long long m = static_cast<long long>(choice1 == 2 ? oil1 : 0) + (choice1 == 2 ? oil2 : oil);
    const long long n = static_cast<long long>(vinegar) + m;
    if (n > INT_MAX) {
        input.fail("n = " + std::to_string(n) + " variables is too large");
        return false;
    }
    const long long row = (n + 1) * (n + 2) / 2 - 1;
    if (row > INT_MAX) {
        input.fail("n = " + std::to_string(n) + " variables is too large: a key row would need " +
                   std::to_string(row) + " coefficients, more than " + std::to_string(INT_MAX));
        return false;
    }
    // The key, and a verification's own arrays (the monomial vector of the row
    // form, column sums otherwise) with the signature: the latter do not shrink
    // with the key, so with no polynomials they alone can exceed the memory.
    const unsigned long long key_bytes =
        static_cast<unsigned long long>(m) * static_cast<unsigned long long>(choice2 == 1 ? row : n * n) * sizeof(int);
    const unsigned long long working_bytes =
        static_cast<unsigned long long>((choice2 == 1 ? row : 2 * n) + n) * sizeof(int);
    const std::uint64_t limit = max_key_bytes == 0 ? physical_memory_bytes() : max_key_bytes;
    const std::string beyond = max_key_bytes == 0 ? " does not fit in this machine's memory of "
                                                  : " is larger than the limit of ";
    for (const auto& [what, bytes] : {std::pair<const char*, unsigned long long>{"a key of ", key_bytes},
                                      {"the working memory of one verification, ", working_bytes}}) {
        if (limit != 0 && bytes > limit) {
            input.fail(what + std::to_string(bytes) + " bytes," + beyond + std::to_string(limit) + " bytes");
            return false;
        }
    }
    oil = static_cast<int>(m);
    nvar = static_cast<int>(n);
    D = static_cast<int>(row);
    if (choice1 == 2) vinegar2 = vinegar + oil1;
    return true;
}

void write_form_menu(std::ostream& out) {
    out << "Enter 1 for random polynomials with the standard approach" << std::endl
        << "2 for random polynomials with the alternative approach," << std::endl
        << kMenuLast;
}

bool read_dialogue(ConsoleInput& input, std::ostream& out, unsigned long long max_key_bytes) {
#if MQKIT_FIELD == 256
    out << "Verification Process for UOV and Rainbow Schemes over GF(256)" << std::endl << std::endl;
#endif
    out << "Enter 1 for UOV and 2 for Rainbow" << std::endl;
    const auto scheme = input.read_number("the scheme");
    if (!scheme) return false;
    if (*scheme != 1 && *scheme != 2) {
        input.fail("the scheme must be 1 (UOV) or 2 (Rainbow), not " + std::to_string(*scheme));
        return false;
    }
    choice1 = static_cast<int>(*scheme);

    out << (choice1 == 1 ? kUovTitle : "***Rainbow***") << std::endl;
    write_form_menu(out);
    const auto form = input.read_number("the form");
    if (!form) return false;
    if (*form < 1 || *form > kForms) {
        input.fail(std::string("the form must be ") + kFormsList + ", not " + std::to_string(*form));
        return false;
    }
    choice2 = static_cast<int>(*form);

    const int least = choice2 >= 3 ? 1 : 0;
    if (choice1 == 1) {
        out << "v:";
        if (!read_size(input, "v", least, vinegar)) return false;
        out << "o:";
        if (!read_size(input, "o", least, oil)) return false;
    } else {
        out << "v1:";
        if (!read_size(input, "v1", least, vinegar)) return false;
        out << "o1:";
        if (!read_size(input, "o1", least, oil1)) return false;
        out << "o2:";
        if (!read_size(input, "o2", least, oil2)) return false;
    }
    return derive_sizes(input, max_key_bytes);
}

}  // namespace

int run_verifybench(std::istream& in, std::ostream& out, std::ostream& err, int number,
                    unsigned long long max_key_bytes) {
    Timer1 timer;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    console = &out;

    ConsoleInput input(in, err, kProgram);
    if (!read_dialogue(input, out, max_key_bytes)) {
        out.flush();
        return 1;
    }

    std::vector<double> time_measure(number);
    std::vector<std::uint64_t> cpu_cycles(number);
    const Mode mode = select_mode();
    try {
        sign_storage.assign(nvar, 0);
        sign = sign_storage.data();
        mode.generate();
        for (int i = 0; i < number; ++i) {
            for (int j = 0; j < nvar; ++j) sign[j] = Field::random();
            measurement_bracket(timer, cpu_cycles[i], [&] { mode.verify(sign); });
            time_measure[i] = timer.getElapsedTimeInMicroSec();
        }
    } catch (const std::bad_alloc&) {
        out.flush();
        input.fail("not enough memory for a key of this size");
        return 1;
    }
    print_statistics_report(out, time_measure.data(), cpu_cycles.data(), number);
    return 0;
}

}  // namespace mqkit::mq
