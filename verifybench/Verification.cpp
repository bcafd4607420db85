/*
 * Holds the benchmark's global program state and connects it to the key generators and verifiers
 * of the mq core. The sizes and the scheme choice must be set first, because shape() reads them
 * afresh at each call. A generator then takes arrays from the one key object and publishes their
 * pointers in the globals, and a verifier evaluates that key at a signature. The fixed entry
 * points read the global pointers, while generate_key and verify_key work for whichever form they
 * are given.
 */
#include "verifybench/Verification.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string_view>

#include "verifybench/module.hpp"

int choice1, choice2;
// For Rainbow, oil is oil1 + oil2, the total number of polynomials. nvar is vinegar + oil, and D
// is the length of one MPK row.
int vinegar, oil1, oil2, oil, vinegar2, nvar, D;
int*** MP;
int** MPK;
int* sign;

namespace {

namespace mq = mqkit::mq;
using mqkit::verifybench::Field;
using mqkit::verifybench::shape;

// MP, MPK and Gamma are plain pointers to arrays obtained from this object, so they must not be
// freed through the globals.
mq::Key key;
std::ostream* console = &std::cout;

// Gamma of the program state, where the program has one.
void publish_multipliers(int* multipliers);

// The table core's row of the form with this word: the functions below are
// the program's fixed entry points, each of one form.
const mq::KeyForm& form_of(std::string_view word) { return mq::key_form<Field>(*mq::form_named(word)); }

// One verification with its own `hash` and working arrays, both allocated on
// entry and released on return. The values are dropped; the empty asm tells
// the compiler that they may be read, so the evaluation is never optimised
// away with them.
template <class Evaluate>
void evaluate_and_drop(const mq::KeyForm& form, Evaluate evaluate) {
    const mq::Shape p = shape();
    // new int[] leaves the values unset, so an evaluation must write an element before reading it.
    // The minimum of 1 covers a shape without polynomials, where p.m is 0.
    const std::unique_ptr<int[]> hash(new int[std::max(p.m, 1)]);
    const std::unique_ptr<int[]> work(new int[std::max<std::int64_t>(form.workspace_ints(p), 1)]);
    evaluate(p, hash.get(), work.get());
    asm volatile("" : : "r"(hash.get()) : "memory");
}

}  // namespace

void generate_MPK() {
    MPK = key.rows(shape());
    mq::generate_mpk<Field>(MPK, shape());
}

void generate_MP() {
    MP = key.matrices(shape());
    mq::generate_mp<Field>(MP, shape());
}

void verifyMPK(int* sign) {
    // The static reference makes the table lookup by word happen at the first call only, so later
    // calls do not repeat the search.
    static const mq::KeyForm& form = form_of("standard");
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        mq::verify_mpk<Field>(MPK, p, sign, hash, work);
    });
}

void verify(int* sign) {
    static const mq::KeyForm& form = form_of("alternative");
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        mq::verify_mp<Field>(MP, p, sign, hash, work);
    });
}

void generate_MPcyclic() {
    MP = key.matrices(shape());
    mq::generate_mpcyclic<Field>(MP, shape());
}

void generate_MPRbcyclic() {
    MP = key.matrices(shape());
    mq::generate_mprbcyclic<Field>(MP, shape());
}

void verifycyclic(int* sign) {
    static const mq::KeyForm& form = form_of("cyclic");
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        mq::verify_cyclic<Field>(MP, p, sign, hash, work);
    });
}

void verifyRbcyclic(int* sign) {
    static const mq::KeyForm& form = form_of("cyclic");
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        mq::verify_rbcyclic<Field>(MP, p, sign, hash, work);
    });
}

#if MQKIT_FIELD == 256
int* Gamma;

namespace {
void publish_multipliers(int* multipliers) { Gamma = multipliers; }
}  // namespace

void generate_Gamma() {
    Gamma = key.multipliers(shape());
    mq::generate_gamma<Field>(Gamma, shape());
    *console << std::endl;
}

void generate_MPLRS() {
    MP = key.matrices(shape());
    // Reads Gamma, so generate_Gamma must have run for the same shape before this.
    mq::generate_mplrs<Field>(MP, shape(), Gamma);
}

void generate_MPRbLRS() {
    MP = key.matrices(shape());
    mq::generate_mprblrs<Field>(MP, shape(), Gamma);
}

void verifyLRS(int* sign) {
    static const mq::KeyForm& form = form_of("lrs-geometric");
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        mq::verify_lrs<Field>(MP, p, Gamma, sign, hash, work);
    });
}

void verifyRbLRS(int* sign) {
    static const mq::KeyForm& form = form_of("lrs-geometric");
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        mq::verify_rblrs<Field>(MP, p, Gamma, sign, hash, work);
    });
}
#else
namespace {
// This field has no Gamma; the empty body lets generate_key be written once for both modules.
void publish_multipliers(int*) {}
}  // namespace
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

namespace mqkit::verifybench {

mq::Shape shape() { return choice1 == 2 ? mq::Shape::rainbow(vinegar, oil1, oil2) : mq::Shape::uov(vinegar, oil); }

void set_console(std::ostream& out) { console = &out; }

void generate_key(const mq::KeyForm& form) {
    const mq::Shape p = shape();
    const mq::KeyArrays& arrays = key.allocate(form.layout, p);
    // The globals are set before the key is filled, so the fixed verifiers and the print functions
    // see the new arrays too.
    MP = arrays.MP;
    MPK = arrays.MPK;
    publish_multipliers(arrays.Gamma);
    form.generate(arrays, p);
    if (arrays.Gamma != nullptr) *console << std::endl;
}

void verify_key(const mq::KeyForm& form, const int* s) {
    evaluate_and_drop(form, [&](const mq::Shape& p, int* hash, int* work) {
        // Takes the arrays from the key object, not from MP, MPK or Gamma, so reassigning those
        // globals does not change what is evaluated here.
        form.verify(key.arrays(), p, s, hash, work);
    });
}

}  // namespace mqkit::verifybench
