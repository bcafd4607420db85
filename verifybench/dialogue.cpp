// The benchmark program's dialogue, measurement and report, written once; what
// differs between the fields (texts, the forms offered) is a trait of the field.

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/console_input.hpp"
#include "measurement/Timer1.h"
#include "measurement/statistics.hpp"
#include "verifybench/Verification.hpp"
#include "verifybench/module.hpp"

namespace mqkit::verifybench {

// The texts of the program over F.
template <class F>
struct Dialogue;

// The primary template has no definition, so a field without its own texts fails to compile. Each
// module uses just the specialisation of its Field, through Texts.
template <>
struct Dialogue<Gf256> {
    static constexpr const char* program = "verifybench256";
    static constexpr const char* banner = "Verification Process for UOV and Rainbow Schemes over GF(256)";
    static constexpr const char* uov_title = "***UOV***";
    static constexpr const char* menu_last = "3 for cyclic polynomials and 4 for LRS polynomials:";
    // For the help.
    static constexpr const char* field = "GF(256)";
    // The form counts and names are plain text, not derived from mq::key_forms. A change in the
    // forms offered needs these strings and menu_last changed with it, whereas offered_list
    // follows the table by itself.
    static constexpr const char* form_count = "four";
    static constexpr const char* structured_forms = "3 cyclic, 4 LRS (linear recurring sequence)";
    static constexpr const char* structured_names = "the cyclic and LRS forms";
};

template <>
struct Dialogue<Gf31> {
    static constexpr const char* program = "verifybench31";
    // No banner for this field; read_dialogue tests for null before writing, since a null char
    // pointer must not be streamed.
    static constexpr const char* banner = nullptr;
    static constexpr const char* uov_title = "***UOV over GF(31)***";
    static constexpr const char* menu_last = "and 3 for cyclic polynomials:";
    static constexpr const char* field = "GF(31)";
    static constexpr const char* form_count = "three";
    static constexpr const char* structured_forms = "3 cyclic";
    static constexpr const char* structured_names = "the cyclic form";
};

namespace {

using Texts = Dialogue<Field>;

std::string help() {
    const std::string program = Texts::program;
    return "Usage: " + program + " [--help | --version]\n"
           "\n"
           "Measures how long verifying one UOV or Rainbow signature over " + Texts::field + " takes,\n"
           "with the public key held in one of " + Texts::form_count + " forms. Verifying evaluates every\n"
           "public polynomial at the signature.\n"
           "\n"
           "Questions on standard input, answered with whole numbers separated by white\n"
           "space (so that they can be piped in: printf '1 3 56 28' | " + program + "):\n"
           "  the scheme: 1 UOV, 2 Rainbow\n"
           "  the form:   1 standard approach (random rows of all monomials),\n"
           "              2 alternative approach (random triangular matrices),\n"
           "              " + Texts::structured_forms + "\n"
           "  UOV:        v (vinegar variables), o (oil variables = polynomials)\n"
           "  Rainbow:    v1, o1, o2 (vinegar variables, oil variables of layers 1 and 2)\n"
           "Sizes are at least 0, and at least 1 for " + Texts::structured_names + ".\n"
           "\n"
           "The program builds one key with random coefficients, verifies 10000 random\n"
           "signatures against it and prints the average, maximum and minimum time\n"
           "(microseconds) and time-stamp-counter ticks of one verification.\n"
           "\n"
           "Exit status: 0 after the report; 1 when an answer cannot be used or the key\n"
           "does not fit in the memory budget (a message on standard error, no key is\n"
           "built); 2 for a command-line argument other than --help or --version.\n";
}

// Lines on `err` that tell how many of the measured verifications are done,
// as `progress` says; nothing without it, nor once all are done.
class ProgressLines {
public:
    using Clock = std::chrono::steady_clock;
    ProgressLines(std::ostream& err, int total, const std::optional<Progress>& progress)
        : err_(err), total_(total), progress_(progress), start_(Clock::now()) {
        // Without progress, next_ keeps its default value, which is harmless because done returns
        // before comparing it.
        if (progress_) next_ = start_ + progress_->first;
    }
    // `count` must be at least 1, as the estimate divides by it; the measuring loop passes i + 1.
    void done(int count) {
        if (!progress_ || count >= total_) return;
        const Clock::time_point now = Clock::now();
        if (now < next_) return;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // Assumes the rest runs at the average pace so far and rounds up: 2500 of 10000 done after
        // 2.1 s gives 2.1 / 2500 * 7500 = 6.3, shown as 7.
        const auto left = static_cast<long long>(std::ceil(seconds / count * (total_ - count)));
        if (first_) err_ << (progress_->break_line_first ? "\n" : "");
        first_ = false;
        err_ << Texts::program << ": " << count << " of " << total_ << " verifications, about " << left
             << " s to go" << std::endl;
        // Counted from now and not from the missed deadline, so one very slow verification is not
        // followed by a burst of overdue lines.
        next_ = now + progress_->every;
    }

private:
    std::ostream& err_;
    int total_;
    std::optional<Progress> progress_;
    Clock::time_point start_, next_;
    bool first_ = true;
};

// `sign` of the program state points here.
std::vector<int> signature;

// The form with menu number `choice`, if the field offers it.
const mq::KeyForm* offered_form(long long choice) {
    // `choice` stays a long long here, so a huge answer such as 4294967297 is refused and not cut
    // down to 1. A form with menu number 0 cannot be chosen.
    for (const mq::KeyForm& form : mq::key_forms<Field>())
        if (form.menu != 0 && form.menu == choice && form.offered_in(Field::order)) return &form;
    return nullptr;
}

// "1, 2, 3 or 4": the menu numbers of the forms offered.
std::string offered_list() {
    std::vector<std::string> numbers;
    for (const mq::KeyForm& form : mq::key_forms<Field>())
        if (form.menu != 0 && form.offered_in(Field::order)) numbers.push_back(std::to_string(form.menu));
    std::string list;
    // The separator depends on the position: none before the first number, " or " before the last,
    // a comma otherwise. Three forms give "1, 2 or 3".
    for (std::size_t i = 0; i < numbers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == numbers.size() ? " or " : ", ") + numbers[i];
    return list;
}

// Reads one size parameter into `target`: a whole number from 0 (1 for the
// structured forms) up to the int range.
bool read_size(ConsoleInput& input, const char* name, const mq::KeyForm& form, int& target) {
    const auto value = input.read_number(name);
    if (!value) return false;
    // A 0 passes for the standard and alternative forms but is refused for structured ones, whose
    // message also covers negative answers. `target` is written only once both range checks have
    // passed.
    if (*value < 0 || (form.structured && *value < 1)) {
        input.fail(form.structured ? std::string(name) + " must be at least 1 for " + form.name + " keys, got " +
                                         std::to_string(*value)
                                   : std::string(name) + " must not be negative, got " + std::to_string(*value));
        return false;
    }
    if (*value > INT_MAX) {
        input.fail(std::string(name) + " is too large, got " + std::to_string(*value));
        return false;
    }
    target = static_cast<int>(*value);
    return true;
}

// Derived sizes in 64 bits first: n and the row length must fit an int, the
// key and one verification's working memory the budget (filling a larger key
// would end in the kernel's out-of-memory killer, long after the dialogue).
bool derive_sizes(ConsoleInput& input, const mq::KeyForm& form, const MemoryBudget& budget) {
    // The sum is widened before adding: o1 = 2147483647 with o2 = 1 would overflow an int, but
    // here it reaches the check on n and gets a message.
    const long long m = choice1 == 2 ? static_cast<long long>(oil1) + oil2 : oil;
    const long long n = static_cast<long long>(vinegar) + m;
    if (n > INT_MAX) {
        input.fail("n = " + std::to_string(n) + " variables is too large");
        return false;
    }
    const long long row = mq::Shape::row_length(n);
    if (row > INT_MAX) {
        input.fail("n = " + std::to_string(n) + " variables is too large: a key row would need " +
                   std::to_string(row) + " coefficients, more than " + std::to_string(INT_MAX));
        return false;
    }
    // Stored only after both limits hold, so the casts lose nothing, and before shape() is called
    // below, which for UOV reads oil. vinegar2 cannot overflow either, being at most n.
    oil = static_cast<int>(m);
    nvar = static_cast<int>(n);
    D = static_cast<int>(row);
    if (choice1 == 2) vinegar2 = vinegar + oil1;

    // The working memory does not shrink with the key: with no polynomials it
    // alone can exceed the budget. It holds the form's workspace, the values
    // and the signature.
    const mq::Shape p = shape();
    const std::uint64_t key_bytes = static_cast<std::uint64_t>(form.key_ints(p)) * sizeof(int);
    // For v = 56 and o = 28, p.m + p.n is 28 + 84 = 112 ints on top of the form's workspace.
    const std::uint64_t working_bytes =
        static_cast<std::uint64_t>(form.workspace_ints(p) + p.m + p.n) * sizeof(int);
    // The key is checked first, so when both exceed the budget the message is about the key.
    // Nothing has been allocated for either yet.
    for (const auto& [what, bytes] : {std::pair<const char*, std::uint64_t>{"a key", key_bytes},
                                      {"the working memory of one verification", working_bytes}}) {
        const std::string problem = budget.problem(what, bytes);
        if (!problem.empty()) {
            input.fail(problem);
            return false;
        }
    }
    return true;
}

void write_form_menu(std::ostream& out) {
    // The last menu line stays open so that the answer follows on it; when answers are piped in,
    // nothing closes it, which is why progress may need a line break first.
    out << "Enter 1 for random polynomials with the standard approach" << std::endl
        << "2 for random polynomials with the alternative approach," << std::endl
        << Texts::menu_last;
}

// The questions; the chosen form, or nullptr after a message.
const mq::KeyForm* read_dialogue(ConsoleInput& input, std::ostream& out, const MemoryBudget& budget) {
    if (Texts::banner != nullptr) out << Texts::banner << std::endl << std::endl;
    out << "Enter 1 for UOV and 2 for Rainbow" << std::endl;
    const auto scheme = input.read_number("the scheme");
    if (!scheme) return nullptr;
    if (*scheme != 1 && *scheme != 2) {
        input.fail("the scheme must be 1 (UOV) or 2 (Rainbow), not " + std::to_string(*scheme));
        return nullptr;
    }
    // Set before the sizes are read, because derive_sizes and shape() choose between UOV and
    // Rainbow by it.
    choice1 = static_cast<int>(*scheme);

    out << (choice1 == 1 ? Texts::uov_title : "***Rainbow***") << std::endl;
    write_form_menu(out);
    const auto choice = input.read_number("the form");
    if (!choice) return nullptr;
    const mq::KeyForm* form = offered_form(*choice);
    if (form == nullptr) {
        input.fail("the form must be " + offered_list() + ", not " + std::to_string(*choice));
        return nullptr;
    }
    choice2 = static_cast<int>(*choice);

    if (choice1 == 1) {
        out << "v:";
        if (!read_size(input, "v", *form, vinegar)) return nullptr;
        out << "o:";
        if (!read_size(input, "o", *form, oil)) return nullptr;
    } else {
        out << "v1:";
        if (!read_size(input, "v1", *form, vinegar)) return nullptr;
        out << "o1:";
        if (!read_size(input, "o1", *form, oil1)) return nullptr;
        out << "o2:";
        if (!read_size(input, "o2", *form, oil2)) return nullptr;
    }
    // The sizes are checked together only now, since each can be acceptable alone while their sum
    // or the resulting key is too large.
    return derive_sizes(input, *form, budget) ? form : nullptr;
}

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const Options& options) {
    Timer1 timer;
    // The seed has a resolution of one second, so two runs started within the same second begin
    // with the same std::rand sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Must come before generate_key, which may write an empty line to the console.
    set_console(out);

    ConsoleInput input(in, err, Texts::program);
    const MemoryBudget budget = options.memory ? *options.memory : MemoryBudget::of_this_machine();
    const mq::KeyForm* form = read_dialogue(input, out, budget);
    if (form == nullptr) {
        // Prompts such as "v:" end without a newline or a flush, so they may still be buffered
        // when the dialogue fails.
        out.flush();
        return 1;
    }

    const int number = options.verifications;
    // Both arrays get their full size up front, so storing a result never allocates between two
    // measurements.
    std::vector<double> time_measure(number);
    std::vector<std::uint64_t> cpu_cycles(number);
    try {
        signature.assign(nvar, 0);
        // Taken after assign, which may move the storage. The vector outlives this function, so
        // sign does not dangle after the return.
        sign = signature.data();
        generate_key(*form);
        // Created after the key is built, so that key generation does not count towards the pace
        // from which the remaining time is estimated.
        ProgressLines progress(err, number, options.progress);
        for (int i = 0; i < number; ++i) {
            // Every round draws a new signature, before the timer starts, so the drawing is not
            // measured.
            for (int j = 0; j < nvar; ++j) sign[j] = Field::random();
            // The measured time includes allocating and releasing the hash and working arrays,
            // which verify_key does at each call.
            measurement_bracket(timer, cpu_cycles[i], [&] { verify_key(*form, sign); });
            time_measure[i] = timer.getElapsedTimeInMicroSec();
            // Called once the elapsed time has been stored, so writing a progress line does not
            // enter a measurement.
            progress.done(i + 1);
        }
    } catch (const std::bad_alloc&) {
        out.flush();
        // The budget check is made in advance and cannot guarantee the allocation, so a failure
        // here still ends with a message and status 1, without a report.
        input.fail("not enough memory for a key of this size");
        return 1;
    }
    print_statistics_report(out, time_measure.data(), cpu_cycles.data(), number);
    return 0;
}

}  // namespace

template <int Order>
int run(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err, const Options& options) {
    static_assert(Order == Field::order, "a module runs the program of its own field");
    // A status is present when the arguments already settle the run, as --help does; it is
    // returned before any question is asked.
    if (const auto status = take_no_arguments(args, Texts::program, help(), out, err)) return *status;
    return run_dialogue(in, out, err, options);
}

// The template's body is visible only here, so this instantiation is what callers elsewhere link
// to. Calling run for another order in this module fails at link time.
template int run<Field::order>(const Arguments&, std::istream&, std::ostream&, std::ostream&, const Options&);

}  // namespace mqkit::verifybench
