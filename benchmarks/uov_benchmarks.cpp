// The standard UOV's key generation, signing and verification, every variant
// of both rounds (OV-Ip is the classic format, OV-Ip-pkc, OV-Ip-pkc-skc).
// Each operation is timed on its own with the time-stamp counter;
// `median_ticks` is the median over the run.
//   keygen/VARIANT           sk_seed from the system, the key's parts, pk and sk
//                            encoded (crypto_sign_keypair's work)
//   sign/VARIANT             s || salt for a 32-byte message: hash, salt from the
//                            system, vinegar, the linear system (the public code's
//                            work); a pkc-skc key (its 32-byte sk_seed) expanded at
//                            every signature, as crypto_sign does, the others loaded once
//   verify/VARIANT           the key prepared once (a pkc key expanded, packed for
//                            the engine), the hash of the 32-byte message included
//   setup/VARIANT            that preparation: a VerifyingKey built from the public key
//   verify_expanding/VARIANT a pkc or pkc-skc key expanded at every verification
//                            (AES-128-CTR of P1 and P2), walked row by row on the
//                            kernels (GF(16)'s on its packed vectors)
// keygen_on/ and sign_on/ time the classic format of each set on each
// constant-time kernel set this processor runs; verify_on/BACKEND/VARIANT the
// classic key's verification on each engine backend present (VerifyingKey
// runs the best one): the message hash, the key packed as VerifyingKey packs
// it, evaluated on that backend, checked once against VerifyingKey.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "benchmarks/clocks.hpp"
#include "benchmarks/run.hpp"
#include "engine/engine.hpp"
#include "field/gf16.hpp"
#include "measurement/process_memory.hpp"
#include "measurement/statistics.hpp"
#include "sign/ct_gf256.hpp"
#include "mq/openssl_algorithms.hpp"
#include "sign/random.hpp"
#include "uov/scheme.hpp"

namespace {

using namespace mqkit::uov;
namespace ct = mqkit::sign::ct;

using mqkit::bench::measure_ticks;

mqkit::SecretBytes system_bytes(std::size_t size) {
    mqkit::SecretBytes bytes(size);
    if (!mqkit::sign::system_random_bytes(bytes.data(), size)) throw std::runtime_error("no random bytes");
    return bytes;
}

void keygen(benchmark::State& state, const Variant* v) {
    measure_ticks(state, [&] {
        const KeyMaterial key = expand_secret_seed(*v, system_bytes(kSkSeedBytes));
        return std::pair(public_key_bytes(key), secret_key_bytes(key));
    });
    state.counters["public_key_bytes"] = static_cast<double>(v->public_key_bytes());
}

void sign(benchmark::State& state, const Variant* v) {
    const KeyMaterial key = expand_secret_seed(*v, system_bytes(kSkSeedBytes));
    const mqkit::SecretBytes secret_key = secret_key_bytes(key);
    const SigningKey signer(*v, secret_key);
    const Bytes message(32, 'm');
    measure_ticks(state, [&] {
        Salt salt;
        mqkit::sign::system_random_bytes(salt.data(), salt.size());
        if (v->format == Format::pkc_skc) return SigningKey(*v, secret_key).sign(message, salt);
        return signer.sign(message, salt);
    });
}

struct Signed {
    Bytes public_key, signature;
    Bytes message = Bytes(32, 'm');
};

Signed signed_message(const Variant& v) {
    Signed s;
    const KeyMaterial key = expand_secret_seed(v, system_bytes(kSkSeedBytes));
    s.public_key = public_key_bytes(key);
    s.signature = SigningKey(v, secret_key_bytes(key)).sign(s.message, Salt{}).value();
    return s;
}

void verify(benchmark::State& state, const Variant* v) {
    const Signed s = signed_message(*v);
    VerifyingKey verifier(*v, s.public_key);
    if (!verifier.verify(s.message, s.signature)) state.SkipWithError("the signature does not verify");
    measure_ticks(state, [&] { return verifier.verify(s.message, s.signature); });
    state.SetLabel(verifier.backend_name());
}

void setup(benchmark::State& state, const Variant* v) {
    const KeyMaterial key = expand_secret_seed(*v, system_bytes(kSkSeedBytes));
    const Bytes public_key = public_key_bytes(key);
    measure_ticks(state, [&] { return VerifyingKey(*v, public_key); });
}

// VerifyingKey::verify's work on a named backend: SHAKE256(message || salt),
// P(s) on the key's row form (P1 and P2 row by row, then P3), compared.
void verify_on(benchmark::State& state, const Variant* v, std::string_view backend_name) {
    const Signed s = signed_message(*v);
    const int n = v->n;
    const std::size_t mb = v->hash_bytes(), sb = v->bytes_of(n);
    const bool gf16 = v->q == 16;
    mqkit::engine::Evaluator evaluate(packed_public_key(*v, s.public_key), mqkit::engine::backend_named(backend_name));
    Bytes x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(v->m)), value(mb), expected(mb);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    auto check = [&] {
        EVP_DigestInit_ex(ctx, mqkit::mq::openssl::shake256(), nullptr);
        EVP_DigestUpdate(ctx, s.message.data(), s.message.size());
        EVP_DigestUpdate(ctx, s.signature.data() + sb, kSaltBytes);
        EVP_DigestFinalXOF(ctx, expected.data(), mb);
        if (gf16) mqkit::gf16::unpack(s.signature.data(), x.size(), x.data());
        evaluate(gf16 ? x.data() : s.signature.data(), y.data());
        if (gf16) mqkit::gf16::pack(y.data(), y.size(), value.data());
        else value = y;
        return value == expected;
    };
    if (!check()) state.SkipWithError("the signature does not verify on this backend");
    measure_ticks(state, check);
    EVP_MD_CTX_free(ctx);
    state.SetLabel(std::string(backend_name));
}

void verify_expanding(benchmark::State& state, const Variant* pkc) {
    const Signed s = signed_message(*pkc);
    if (!verify_expanding(*pkc, s.public_key, s.message, s.signature)) state.SkipWithError("the signature does not verify");
    measure_ticks(state, [&] { return verify_expanding(*pkc, s.public_key, s.message, s.signature); });
}

template <class Body>
void on_set(benchmark::State& state, const char* set, Body&& body) {
    const std::string chosen = ct::kernels_name();
    ct::use(set);
    body(state);
    ct::use(chosen);
}

void register_benchmarks() {
    for (const Variant& v : variants()) {
        const Variant* p = &v;
        const std::string name = v.name;
        benchmark::RegisterBenchmark(("keygen/" + name).c_str(), keygen, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("sign/" + name).c_str(), sign, p)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("verify/" + name).c_str(), verify, p)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("setup/" + name).c_str(), setup, p)->Unit(benchmark::kMicrosecond);
        if (v.format != Format::classic)
            benchmark::RegisterBenchmark(("verify_expanding/" + name).c_str(), verify_expanding, p)
                ->Unit(benchmark::kMicrosecond);
        if (v.format != Format::classic) continue;
        for (const std::string_view backend : mqkit::engine::backend_names()) {
            if (!mqkit::engine::backend_present(backend)) continue;
            benchmark::RegisterBenchmark(("verify_on/" + std::string(backend) + "/" + name).c_str(),
                                         [=](benchmark::State& st) { verify_on(st, p, backend); })
                ->Unit(benchmark::kMicrosecond);
        }
        for (const ct::Backend& backend : ct::backends()) {
            if (!backend.runs_here()) continue;
            const char* kernels = backend.name;
            benchmark::RegisterBenchmark(("keygen_on/" + std::string(kernels) + "/" + name).c_str(),
                                         [=](benchmark::State& s) { on_set(s, kernels, [&](auto& st) { keygen(st, p); }); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("sign_on/" + std::string(kernels) + "/" + name).c_str(),
                                         [=](benchmark::State& s) { on_set(s, kernels, [&](auto& st) { sign(st, p); }); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    mqkit::keep_freed_memory();
    register_benchmarks();
    return mqkit::benchmarks::run_benchmarks(argc, argv);
}
