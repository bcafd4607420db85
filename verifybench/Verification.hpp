#pragma once
// The benchmark module `Verification`: program state, key generators and
// verifiers over the module's field, and the console dialogue. The same source
// builds verifybench256 (GF(256)) and verifybench31 (GF(31), no LRS forms).

#include <iosfwd>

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

#if MQKIT_FIELD == 256
extern int* Gamma;
void generate_Gamma();
void generate_MPLRS();
void generate_MPRbLRS();
void verifyLRS(int* sign);
void verifyRbLRS(int* sign);
#endif

namespace mqkit::mq {
// One benchmark run: the dialogue on `in`/`out`, `number` measured
// verifications, the statistics report. Returns the exit status: 0, or 1 after
// a message on `err` when the input cannot be used. Keys larger than
// `max_key_bytes` are refused (0: this machine's physical memory).
int run_verifybench(std::istream& in, std::ostream& out, std::ostream& err, int number,
                    unsigned long long max_key_bytes = 0);
}  // namespace mqkit::mq
