#pragma once
// The benchmark module `Verification`, built once per field (MQKIT_FIELD = 256
// for verifybench256, 31 for verifybench31): the program state, key
// generators and verifiers under their program names, thin wrappers over the
// core of mq/, and the programs' entries.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>

#include "common/memory_budget.hpp"
#include "common/program.hpp"

extern int choice1, choice2;
extern int vinegar, oil1, oil2, oil, vinegar2, nvar, D;
extern int*** MP;
extern int** MPK;
extern int* sign;

void generate_MPK();
void generate_MP();
void verifyMPK(int* sign);
void verify(int* sign);
void print_MP();
void print_MPK();

void generate_MPcyclic();
void generate_MPRbcyclic();
void verifycyclic(int* sign);
void verifyRbcyclic(int* sign);

// LRS keys belong to the GF(256) program only.
#if MQKIT_FIELD == 256
extern int* Gamma;
void generate_Gamma();
void generate_MPLRS();
void generate_MPRbLRS();
void verifyLRS(int* sign);
void verifyRbLRS(int* sign);
#endif

namespace mqkit::verifybench {

// What tests and fuzzing change in a run.
// When progress lines are written: the first after `first`, the next ones
// `every` apart; the first after a line break where the answers were not
// typed on a terminal, which leaves the prompts' line open.
struct Progress {
    std::chrono::milliseconds first{2000};
    std::chrono::milliseconds every{5000};
    bool break_line_first = false;
};

struct Options {
    int verifications = 10000;          // measured verifications (at least 1)
    std::optional<MemoryBudget> memory; // default: MemoryBudget::of_this_machine()
    // Lines on `err` saying how many verifications are done; none by default.
    // The programs write them where standard error is a terminal.
    std::optional<Progress> progress;
};

// The options of the programs themselves: progress where `err` is a terminal.
inline Options program_options(const std::istream& in, const std::ostream& err) {
    Options options;
    if (is_terminal(err)) options.progress = Progress{.break_line_first = !is_terminal(in)};
    return options;
}

// The program over GF(order): command line, dialogue on `in`/`out`, the
// measured verifications and the report. Returns the exit status: 0 after a
// run (or --help, --version), 1 after a message on `err` when the input cannot
// be used, 2 for a command line that cannot. Defined only in the module
// built for that order.
template <int Order>
int run(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err, const Options& options = {});

}  // namespace mqkit::verifybench

// The programs' entries, one in each module.
int run_verifybench256(const mqkit::Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
int run_verifybench31(const mqkit::Arguments& args, std::istream& in, std::ostream& out, std::ostream& err);
