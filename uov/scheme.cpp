#include "uov/scheme.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/engine.hpp"
#include "field/basic.hpp"
#include "mq/openssl_algorithms.hpp"
#include "mq/seed_expander.hpp"
#include "field/gf16.hpp"
#include "sign/ct_gf256.hpp"
#include "uov/arithmetic.hpp"

// Memcheck checks that no branch and no address depends on a secret; what
// becomes public (pk_seed, the verdict "singular", the signature) is declared.
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define MQKIT_DECLASSIFY(address, bytes) VALGRIND_MAKE_MEM_DEFINED(address, bytes)
#else
#define MQKIT_DECLASSIFY(address, bytes) ((void)0)
#endif

namespace mqkit::uov {

namespace {

struct DigestCtx {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~DigestCtx() { EVP_MD_CTX_free(ctx); }
};

void require(bool ok) {
    if (!ok) throw std::runtime_error("SHAKE256 is not available from OpenSSL");
}

}  // namespace

void shake256(std::initializer_list<ByteView> parts, std::uint8_t* out, std::size_t size) {
    DigestCtx d;
    require(d.ctx != nullptr && EVP_DigestInit_ex(d.ctx, mq::openssl::shake256(), nullptr) == 1);
    for (ByteView part : parts) require(EVP_DigestUpdate(d.ctx, part.data(), part.size()) == 1);
    require(EVP_DigestFinalXOF(d.ctx, out, size) == 1);
}

// ---- key generation ----

namespace {

// Steps 1-3 of key generation; P3 only `with_p3` (signing needs O, P1 and S).
KeyMaterial expand_key(const Variant& variant, ByteView sk_seed, bool with_p3) {
    const int o = variant.o();
    const std::size_t mb = variant.hash_bytes();
    KeyMaterial key;
    key.variant = &variant;
    key.sk_seed.assign(sk_seed.begin(), sk_seed.end());

    SecretBytes buf(kPkSeedBytes + variant.o_bytes());
    shake256({sk_seed}, buf.data(), buf.size());
    std::copy_n(buf.begin(), kPkSeedBytes, key.pk_seed.begin());
    MQKIT_DECLASSIFY(key.pk_seed.data(), kPkSeedBytes);
    key.o.assign(buf.begin() + kPkSeedBytes, buf.end());

    // P1 then P2: one stream, read into each part where it stays.
    mq::Seed seed;
    std::copy(key.pk_seed.begin(), key.pk_seed.end(), seed.begin());
    mq::SeedStream stream(mq::Expander::aes128ctr, seed);
    key.p1.resize(variant.p1_bytes());
    key.p2.resize(variant.p2_bytes());
    stream.read(key.p1.data(), key.p1.size());
    stream.read(key.p2.data(), key.p2.size());

    const std::size_t row_bytes = static_cast<std::size_t>(o) * mb;
    key.s.assign(variant.s_bytes(), 0);
    SecretBytes mat(with_p3 ? static_cast<std::size_t>(o) * row_bytes : 0);
    arithmetic_of(variant).derive(variant, key.o.data(), key.p1.data(), key.p2.data(), key.s.data(),
                                  with_p3 ? mat.data() : nullptr);
    if (!with_p3) return key;
    // P3 = Upper(M): public.
    key.p3.assign(variant.p3_bytes(), 0);
    for (int a = 0; a < o; ++a) {
        const std::uint8_t* diagonal = &mat[(static_cast<std::size_t>(a) * o + a) * mb];
        std::copy_n(diagonal, mb, &key.p3[tri(o, a, a) * mb]);
        for (int b = a + 1; b < o; ++b) {
            std::uint8_t* out = &key.p3[tri(o, a, b) * mb];
            const std::uint8_t* ab = &mat[(static_cast<std::size_t>(a) * o + b) * mb];
            const std::uint8_t* ba = &mat[(static_cast<std::size_t>(b) * o + a) * mb];
            for (std::size_t k = 0; k < mb; ++k) out[k] = ab[k] ^ ba[k];
        }
    }
    MQKIT_DECLASSIFY(key.p3.data(), key.p3.size());
    return key;
}

}  // namespace

KeyMaterial expand_secret_seed(const Variant& variant, ByteView sk_seed) { return expand_key(variant, sk_seed, true); }

Bytes public_key_bytes(const KeyMaterial& key) {
    Bytes pk;
    if (key.variant->format == Format::classic) {
        pk.reserve(key.variant->expanded_public_bytes());
        pk.insert(pk.end(), key.p1.begin(), key.p1.end());
        pk.insert(pk.end(), key.p2.begin(), key.p2.end());
    } else {
        pk.reserve(key.variant->compressed_public_bytes());
        pk.insert(pk.end(), key.pk_seed.begin(), key.pk_seed.end());
    }
    pk.insert(pk.end(), key.p3.begin(), key.p3.end());
    return pk;
}

SecretBytes secret_key_bytes(const KeyMaterial& key) {
    SecretBytes sk;
    sk.reserve(key.variant->secret_key_bytes());
    sk.insert(sk.end(), key.sk_seed.begin(), key.sk_seed.end());
    if (key.variant->format == Format::pkc_skc) return sk;
    sk.insert(sk.end(), key.o.begin(), key.o.end());
    sk.insert(sk.end(), key.p1.begin(), key.p1.end());
    sk.insert(sk.end(), key.s.begin(), key.s.end());
    return sk;
}

// ---- signing ----

struct SigningKey::State {
    const Variant* variant = nullptr;
    SecretBytes sk_seed, o, p1, s;
};

SigningKey::SigningKey(const Variant& variant, ByteView secret_key) : state_(std::make_unique<State>()) {
    if (secret_key.size() != variant.secret_key_bytes())
        throw std::invalid_argument(std::string(variant.name) + ": secret key of the wrong size");
    State& st = *state_;
    st.variant = &variant;
    if (variant.format == Format::pkc_skc) {
        KeyMaterial key = expand_key(variant, secret_key, false);
        st.sk_seed = std::move(key.sk_seed);
        st.o = std::move(key.o);
        st.p1.assign(key.p1.begin(), key.p1.end());
        st.s = std::move(key.s);
    } else {
        const std::uint8_t* at = secret_key.data();
        auto take = [&](SecretBytes& part, std::size_t size) {
            part.assign(at, at + size);
            at += size;
        };
        take(st.sk_seed, kSkSeedBytes);
        take(st.o, variant.o_bytes());
        take(st.p1, variant.p1_bytes());
        take(st.s, variant.s_bytes());
    }
    arithmetic_of(variant).signing_form(variant, st.p1, st.s);
}

SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
const Variant& SigningKey::variant() const { return *state_->variant; }

std::optional<Bytes> SigningKey::sign(ByteView message, const Salt& salt, int* tries) const {
    const State& st = *state_;
    const Variant& variant = *st.variant;
    const std::size_t mb = variant.hash_bytes();
    const Arithmetic& arithmetic = arithmetic_of(variant);
    if (tries) *tries = 0;

    // The message and salt are absorbed once; each try continues a copy.
    DigestCtx prefix;
    require(prefix.ctx != nullptr && EVP_DigestInit_ex(prefix.ctx, mq::openssl::shake256(), nullptr) == 1 &&
            EVP_DigestUpdate(prefix.ctx, message.data(), message.size()) == 1 &&
            EVP_DigestUpdate(prefix.ctx, salt.data(), salt.size()) == 1);
    Bytes target(mb);
    {
        DigestCtx d;
        require(d.ctx != nullptr && EVP_MD_CTX_copy_ex(d.ctx, prefix.ctx) == 1 &&
                EVP_DigestFinalXOF(d.ctx, target.data(), mb) == 1);
    }
    require(EVP_DigestUpdate(prefix.ctx, st.sk_seed.data(), st.sk_seed.size()) == 1);

    SecretBytes vinegar(variant.vinegar_bytes());
    Bytes signature(variant.signature_bytes());
    const std::size_t salt_at = variant.bytes_of(variant.n);
    for (int ctr = 0; ctr < kMaxVinegarTries; ++ctr) {
        if (tries) *tries = ctr + 1;
        {
            DigestCtx d;
            const std::uint8_t counter = static_cast<std::uint8_t>(ctr);
            require(d.ctx != nullptr && EVP_MD_CTX_copy_ex(d.ctx, prefix.ctx) == 1 &&
                    EVP_DigestUpdate(d.ctx, &counter, 1) == 1 &&
                    EVP_DigestFinalXOF(d.ctx, vinegar.data(), vinegar.size()) == 1);
        }
        std::uint64_t singular = arithmetic.try_vinegar(variant, st.o.data(), st.p1.data(), st.s.data(), vinegar.data(),
                                                        target.data(), signature.data());
        // The verdict is public: a singular system means the next try.
        MQKIT_DECLASSIFY(&singular, sizeof singular);
        if (singular != 0) continue;
        std::copy(salt.begin(), salt.end(), signature.begin() + salt_at);
        MQKIT_DECLASSIFY(signature.data(), signature.size());
        return signature;
    }
    return std::nullopt;
}

// ---- verification ----

Bytes expanded_public_key(const Variant& variant, ByteView public_key) {
    if (public_key.size() != variant.public_key_bytes())
        throw std::invalid_argument(std::string(variant.name) + ": public key of the wrong size");
    if (variant.format == Format::classic) return Bytes(public_key.begin(), public_key.end());
    Bytes epk(variant.expanded_public_bytes());
    mq::Seed seed;
    std::copy_n(public_key.begin(), kPkSeedBytes, seed.begin());
    mq::expand_seed(mq::Expander::aes128ctr, seed, epk.data(), variant.p1_bytes() + variant.p2_bytes());
    std::copy(public_key.begin() + kPkSeedBytes, public_key.end(), epk.begin() + variant.p1_bytes() + variant.p2_bytes());
    return epk;
}

namespace {

// Calls visit(a, b, coefficient vector) for each monomial s_a s_b of epk in its stored order.
template <class Visit>
void for_each_monomial(const Variant& variant, const std::uint8_t* epk, Visit visit) {
    const int v = variant.v(), o = variant.o(), n = variant.n;
    const std::size_t mb = variant.hash_bytes();
    for (int i = 0; i < v; ++i)
        for (int j = i; j < v; ++j, epk += mb) visit(i, j, epk);
    for (int i = 0; i < v; ++i)
        for (int j = 0; j < o; ++j, epk += mb) visit(i, v + j, epk);
    for (int i = v; i < n; ++i)
        for (int j = i; j < n; ++j, epk += mb) visit(i, j, epk);
}

// Element i of an encoded vector, and a product of public elements.
int element(const Variant& variant, const std::uint8_t* encoded, int i) {
    return variant.q == 256 ? encoded[i] : gf16::get(encoded, i);
}
int product(const Variant& variant, int a, int b) { return variant.q == 256 ? mulTable(a, b) : gf16::mul(a, b); }

}  // namespace

Bytes evaluate_plain(const Variant& variant, ByteView epk, ByteView s) {
    std::vector<int> y(variant.m, 0);
    for_each_monomial(variant, epk.data(), [&](int a, int b, const std::uint8_t* coef) {
        const int sab = product(variant, element(variant, s.data(), a), element(variant, s.data(), b));
        for (int k = 0; k < variant.m; ++k) y[k] ^= product(variant, sab, element(variant, coef, k));
    });
    Bytes encoded(variant.hash_bytes(), 0);
    for (int k = 0; k < variant.m; ++k) {
        if (variant.q == 256) encoded[k] = static_cast<std::uint8_t>(y[k]);
        else gf16::set(encoded.data(), k, y[k]);
    }
    return encoded;
}

struct VerifyingKey::State {
    const Variant* variant = nullptr;
    std::unique_ptr<engine::Evaluator> evaluator;
};

engine::PackedKey packed_public_key(const Variant& variant, ByteView public_key) {
    if (public_key.size() != variant.public_key_bytes())
        throw std::invalid_argument(std::string(variant.name) + ": public key of the wrong size");
    // P1 || P2 as stored (classic) or from the seed, P3 as stored; each
    // monomial's coefficient vector is what the engine's row form keeps.
    const std::size_t p12 = variant.p1_bytes() + variant.p2_bytes();
    Bytes expanded;
    const std::uint8_t* p1 = public_key.data();
    const std::uint8_t* p3 = public_key.data() + p12;
    if (variant.format != Format::classic) {
        expanded.resize(p12);
        mq::Seed seed;
        std::copy_n(public_key.begin(), kPkSeedBytes, seed.begin());
        mq::expand_seed(mq::Expander::aes128ctr, seed, expanded.data(), p12);
        p1 = expanded.data();
        p3 = public_key.data() + kPkSeedBytes;
    }
    const int v = variant.v(), o = variant.o();
    const std::size_t mb = variant.hash_bytes();
    const std::uint8_t* const p2 = p1 + variant.p1_bytes();
    // Row i of the triangle: P1's row i then P2's, or P3's row i - v.
    auto run = [&](int i, int j) {
        if (i >= v) return engine::VectorRun{p3 + tri(o, i - v, j - v) * mb, variant.n - j};
        if (j < v) return engine::VectorRun{p1 + tri(v, i, j) * mb, v - j};
        return engine::VectorRun{p2 + (static_cast<std::size_t>(i) * o + (j - v)) * mb, variant.n - j};
    };
    const engine::Field field = variant.q == 256 ? engine::Field::gf256 : engine::Field::gf16;
    return engine::pack_vectors(field, mq::Shape::plain(variant.n, variant.m), run);
}

VerifyingKey::VerifyingKey(const Variant& variant, ByteView public_key) : state_(std::make_unique<State>()) {
    state_->variant = &variant;
    state_->evaluator =
        std::make_unique<engine::Evaluator>(packed_public_key(variant, public_key), engine::best_backend());
}

VerifyingKey::~VerifyingKey() = default;
VerifyingKey::VerifyingKey(VerifyingKey&&) noexcept = default;
VerifyingKey& VerifyingKey::operator=(VerifyingKey&&) noexcept = default;
const Variant& VerifyingKey::variant() const { return *state_->variant; }
const char* VerifyingKey::backend_name() const { return state_->evaluator->backend().name().data(); }

Bytes VerifyingKey::evaluate(ByteView s) {
    const Variant& variant = *state_->variant;
    Bytes y(variant.m);
    if (variant.q == 256) {
        (*state_->evaluator)(s.data(), y.data());
        return y;
    }
    // GF(16): the engine takes and gives one element a byte.
    Bytes x(variant.n);
    gf16::unpack(s.data(), x.size(), x.data());
    (*state_->evaluator)(x.data(), y.data());
    Bytes encoded(variant.hash_bytes());
    gf16::pack(y.data(), y.size(), encoded.data());
    return encoded;
}

bool VerifyingKey::verify(ByteView message, ByteView signature) {
    const Variant& variant = *state_->variant;
    if (signature.size() != variant.signature_bytes()) return false;
    const std::size_t sb = variant.bytes_of(variant.n);
    Bytes expected(variant.hash_bytes());
    shake256({message, signature.subspan(sb)}, expected.data(), expected.size());
    return evaluate(signature.first(sb)) == expected;
}

namespace {

// One row of the key's upper triangle: `count` coefficient vectors, whose sum
// weighted by the signature's elements from `first` on goes to row `sum`.
struct Row {
    int sum, first, count;
};

// The stream's rows are read as many whole rows at a time as fit a window of
// this size (one stream read amortised over short rows); where the longest
// row is over half of it, the window is that row, so that the window, the
// sums and the prepared signature still fit the first-level cache.
constexpr std::size_t kWindowBytes = 16 * 1024;

}  // namespace

bool verify_expanding(const Variant& variant, ByteView public_key, ByteView message, ByteView signature) {
    if (signature.size() != variant.signature_bytes() || public_key.size() != variant.public_key_bytes()) return false;
    const int v = variant.v(), o = variant.o(), n = variant.n;
    const std::size_t mb = variant.hash_bytes(), w = sign::ct::padded(mb);
    // GF(16) vectors are multiplied packed, as they are stored; the
    // signature's elements are unpacked to one a byte to be prepared.
    const sign::ct::Kernels& kernels = sign::ct::kernels(variant.q);
    std::vector<sign::ct::Prepared> s(n);
    if (variant.q == 256) {
        kernels.prepare(s.data(), signature.data(), n);
    } else {
        Bytes elements(n);
        gf16::unpack(signature.data(), n, elements.data());
        kernels.prepare(s.data(), elements.data(), n);
    }

    // Row i of the whole upper triangle, s_j times its coefficients summed
    // over j >= i: P1's and P2's rows from the seed's stream through a
    // window that stays in the first-level cache (a classic key's where they
    // are), then P3's from the key. Each vector is read w bytes long at its
    // stride of mb; the bytes past mb (the next vector's, or the window's
    // slack) land in the padding of sums.
    // Row r of P1 then P2 in the stream's order; row a of P3.
    auto streamed = [v, o](int r) { return r < v ? Row{r, r, v - r} : Row{r - v, v, o}; };
    auto p3_rows = [v, o](int a) { return Row{v + a, v + a, o - a}; };
    const std::size_t longest = static_cast<std::size_t>(std::max(v, o)) * mb;
    const std::size_t window = longest > kWindowBytes / 2 ? longest : kWindowBytes;
    Bytes buffer(window + w, 0);
    Bytes sums(static_cast<std::size_t>(n) * w, 0), y(w, 0);
    // `read(bytes)` gives the next bytes of the rows' part.
    auto walk = [&](int rows, auto&& row_of, auto&& read) {
        for (int r = 0; r < rows;) {
            std::size_t bytes = static_cast<std::size_t>(row_of(r).count) * mb;
            int end = r + 1;
            for (; end < rows && bytes + row_of(end).count * mb <= window; ++end) bytes += row_of(end).count * mb;
            const std::uint8_t* at = read(bytes);
            for (; r < end; ++r) {
                const Row row = row_of(r);
                kernels.gather(&sums[row.sum * w], at, mb, &s[row.first], row.count, w);
                at += row.count * mb;
            }
        }
    };
    // The key's own bytes where the w-byte reads stay inside it; its last
    // rows through the window.
    const std::uint8_t* const key_end = public_key.data() + public_key.size();
    auto from_key = [&](const std::uint8_t* stored) {
        return [&, stored](std::size_t bytes) mutable {
            const std::uint8_t* at = stored;
            stored += bytes;
            if (static_cast<std::size_t>(key_end - at) >= bytes + w - mb) return at;
            std::memcpy(buffer.data(), at, bytes);
            return static_cast<const std::uint8_t*>(buffer.data());
        };
    };
    if (variant.format == Format::classic) {
        walk(2 * v, streamed, from_key(public_key.data()));
        walk(o, p3_rows, from_key(public_key.data() + variant.p1_bytes() + variant.p2_bytes()));
    } else {
        mq::Seed seed;
        std::copy_n(public_key.begin(), kPkSeedBytes, seed.begin());
        mq::SeedStream stream(mq::Expander::aes128ctr, seed);
        walk(2 * v, streamed, [&](std::size_t bytes) {
            stream.read(buffer.data(), bytes);
            return static_cast<const std::uint8_t*>(buffer.data());
        });
        walk(o, p3_rows, from_key(public_key.data() + kPkSeedBytes));
    }
    // y = sum over i of s_i times row i's sum.
    kernels.gather(y.data(), sums.data(), w, s.data(), n, w);
    Bytes expected(mb);
    shake256({message, signature.subspan(variant.bytes_of(n))}, expected.data(), mb);
    return std::equal(expected.begin(), expected.end(), y.begin());
}

}  // namespace mqkit::uov
