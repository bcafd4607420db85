// The cipher core with the engine plugged into its evaluation seam: the same
// keystream, last state, ciphertext and decryption as with M4RI's product, on
// every backend; the choice by name and from the environment.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/gf2/gf2.hpp"
#include "quad/context.hpp"
#include "quad/decryption.hpp"
#include "quad/encryption.hpp"
#include "quad/engine_choice.hpp"

namespace gf2 = mqkit::engine::gf2;
using mqkit::quad::Context;

namespace {

// The limit is 2^30, or 1073741824. Tables for every size used with it must fit, up to n = 256, or
// use_engine returns a message instead of an empty string.
const mqkit::MemoryBudget kBudget = mqkit::MemoryBudget::limit(1u << 30);

// Holds the four matrices of one cipher run and frees those that were set. The pointers start as
// null, so a run that ended early can still be destroyed.
struct CipherRun {
    mzd_t* state = nullptr;
    mzd_t* keystream = nullptr;
    mzd_t* ciphertext = nullptr;
    mzd_t* decrypted = nullptr;
    ~CipherRun() {
        for (mzd_t* m : {state, keystream, ciphertext, decrypted})
            if (m != nullptr) mzd_free(m);
    }
};

// Encrypts, then derives the state and keystream a second time for decryption. A derivation that
// is not repeatable therefore shows up as a wrong decrypted message.
void run_cipher(const Context& context, const mzd_t* message, CipherRun& run) {
    mqkit::quad::derive_initial_state(context, run.state);
    mqkit::quad::generate_blocks(context, run.state, run.keystream);
    run.ciphertext = mqkit::quad::encrypt(context, run.keystream, message);
    mzd_t* state = nullptr;
    mzd_t* keystream = nullptr;
    mqkit::quad::derive_initial_state(context, state);
    mqkit::quad::generate_blocks(context, state, keystream);
    run.decrypted = mqkit::quad::decrypt(context, keystream, run.ciphertext);
    // The second state and keystream are not stored in run, so its destructor does not cover them.
    mzd_free(state);
    mzd_free(keystream);
}

// Runs the cipher on M4RI's product first, then on the same context and message with each engine
// name, and compares all four results.
TEST(QuadSeam, EngineGivesTheM4riCipher) {
    for (int n : {1, 2, 63, 64, 65, 127, 128, 160, 256}) {
        for (int L : {1, 2, 160}) {
            // Of the sizes from 127 up, only 160 runs with 160 blocks. This leaves out three
            // combinations and keeps 24.
            if (n >= 127 && L == 160 && n != 160) continue;  // the engine's own tests cover these
            const unsigned seed = static_cast<unsigned>(100 * n + L);
            srandom(seed);
            Context context;
            context.n = n;
            context.L = L;
            mqkit::quad::draw_systems_key_iv(context);
            mzd_t* message = mqkit::quad::draw_message(context);
            CipherRun m4ri;
            run_cipher(context, message, m4ri);
            std::vector<std::string> names{"fast", "auto"};  // the best backend, by either word
            // Unavailable backends are left out, because use_engine refuses them and the assertion
            // below would fail.
            for (gf2::Backend backend : gf2::all_backends())
                if (gf2::backend_available(backend)) names.emplace_back(gf2::backend_name(backend));
            for (const std::string& name : names) {
                ASSERT_EQ(mqkit::quad::use_engine(context, name, kBudget), "") << name;
                // Without this check a silent fallback would compare M4RI with itself and pass.
                ASSERT_EQ(context.evaluator, &mqkit::quad::evaluate_with_gf2);
                CipherRun fast;
                run_cipher(context, message, fast);
                const std::string where = "seed " + std::to_string(seed) + " n " + std::to_string(n) + " L " +
                                          std::to_string(L) + " backend " + name;
                EXPECT_TRUE(mzd_equal(fast.keystream, m4ri.keystream)) << where;
                EXPECT_TRUE(mzd_equal(fast.state, m4ri.state)) << where;
                EXPECT_TRUE(mzd_equal(fast.ciphertext, m4ri.ciphertext)) << where;
                // Compared with the message itself and not with the other run, so both runs cannot
                // agree on a wrong decryption.
                EXPECT_TRUE(mzd_equal(fast.decrypted, message)) << where;
            }
            // Choosing m4ri by name must also undo an engine chosen earlier.
            ASSERT_EQ(mqkit::quad::use_engine(context, "m4ri", kBudget), "");
            EXPECT_EQ(context.evaluator, &mqkit::quad::evaluate_with_m4ri);
            mzd_free(message);
        }
    }
}

// New systems drawn into a context drop the old tables: the evaluator falls
// back to M4RI instead of evaluating stale ones.
TEST(QuadSeam, RedrawnSystemsDropTheTables) {
    srandom(5);
    Context context;
    context.n = 20;
    context.L = 4;
    mqkit::quad::draw_systems_key_iv(context);
    ASSERT_EQ(mqkit::quad::use_engine(context, "fast", kBudget), "");
    // Replaces the systems while the tables made from the old ones are still in place.
    mqkit::quad::draw_systems_key_iv(context);
    EXPECT_EQ(context.prepared, nullptr);
    mzd_t* message = mqkit::quad::draw_message(context);
    // The first run keeps the evaluator as the redraw left it, and the second names M4RI directly.
    // Equal keystreams show that both used the new systems.
    CipherRun with_seam, plain;
    run_cipher(context, message, with_seam);
    context.evaluator = &mqkit::quad::evaluate_with_m4ri;
    run_cipher(context, message, plain);
    EXPECT_TRUE(mzd_equal(with_seam.keystream, plain.keystream));
    mzd_free(message);
}

TEST(QuadSeam, Refusals) {
    srandom(6);
    Context context;
    context.n = 160;
    context.L = 1;
    // The tables are made from the systems, so the choice is refused until they exist.
    EXPECT_EQ(mqkit::quad::use_engine(context, "fast", kBudget), "the systems are not drawn yet");
    mqkit::quad::draw_systems_key_iv(context);
    EXPECT_EQ(mqkit::quad::use_engine(context, "turbo", kBudget),
              "unknown engine \"turbo\" (m4ri, fast, auto, avx512, avx2 or portable)");
    // A refused choice must leave the evaluator as it was, so the context can still be used.
    EXPECT_EQ(context.evaluator, &mqkit::quad::evaluate_with_m4ri);
    // For n = 160 one system alone has 12881 rows of 160 bits, so its tables cannot fit a limit of
    // 1000. Only the presence of a message is checked, not its wording.
    EXPECT_NE(mqkit::quad::use_engine(context, "fast", mqkit::MemoryBudget::limit(1000)), "");
    EXPECT_EQ(context.evaluator, &mqkit::quad::evaluate_with_m4ri);
    // Covers just the backends this processor lacks; where all are available the loop checks
    // nothing.
    for (gf2::Backend backend : gf2::all_backends()) {
        if (gf2::backend_available(backend)) continue;
        const std::string name(gf2::backend_name(backend));
        EXPECT_EQ(mqkit::quad::use_engine(context, name, kBudget), "the engine " + name + " is not available on this processor");
    }
}

TEST(QuadSeam, EnvironmentNamesTheEngine) {
    // Clears a value inherited from the shell, which would otherwise hide the default.
    unsetenv("MQKIT_QUAD_ENGINE");
    EXPECT_EQ(mqkit::quad::engine_from_environment(), "m4ri");
    setenv("MQKIT_QUAD_ENGINE", "fast", 1);
    EXPECT_EQ(mqkit::quad::engine_from_environment(), "fast");
    // The environment belongs to the whole process, so the setting is removed before other tests
    // run.
    unsetenv("MQKIT_QUAD_ENGINE");
}

}  // namespace
