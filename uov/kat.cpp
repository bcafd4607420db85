/*
 * Builds the text of a known-answer file and pushes it piece by piece into the caller's sink. A
 * master generator first yields a seed and a message for every count. Each requested count then
 * gets its own generator, from which the key pair and salt come. The signature is verified before
 * any line of that count is sent, but earlier counts have already reached the sink if a later one
 * throws.
 */
#include "uov/kat.hpp"

#include <array>
#include <stdexcept>
#include <vector>

#include "uov/drbg.hpp"
#include "uov/scheme.hpp"

namespace mqkit::uov {

// Two digits a byte, high nibble first: 0x3C becomes "3C". Empty input gives an empty string.
std::string upper_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

void write_rsp(const Variant& variant, const TextSink& sink, std::span<const int> counts) {
    // Every count's seed and message first, in the generator's interleaved order.
    CtrDrbg::Entropy entropy;
    for (std::size_t i = 0; i < entropy.size(); ++i) entropy[i] = static_cast<std::uint8_t>(i);
    CtrDrbg master(entropy);
    // All kKatCounts pairs are drawn even when one count is asked for, since each draw moves the
    // master generator on: count 5's seed depends on the draws for counts 0 to 4.
    std::vector<CtrDrbg::Entropy> seeds(kKatCounts);
    std::vector<Bytes> messages(kKatCounts);
    for (int i = 0; i < kKatCounts; ++i) {
        master.generate(seeds[i].data(), seeds[i].size());
        // Lengths grow by 33 bytes a count: 33 for count 0, 66 for count 1, 3300 for count 99.
        messages[i].resize(33 * static_cast<std::size_t>(i + 1));
        master.generate(messages[i].data(), messages[i].size());
    }

    sink("# " + variant.algorithm_name() + "\n\n");
    // Declared outside the if because counts is a span that views this vector throughout the loop
    // below.
    std::vector<int> all;
    if (counts.empty()) {
        for (int i = 0; i < kKatCounts; ++i) all.push_back(i);
        counts = all;
    }
    for (int count : counts) {
        // at() throws std::out_of_range for a count outside the table, which also covers the
        // unchecked messages[count] further down.
        CtrDrbg drbg(seeds.at(count));
        SkSeed sk_seed;
        drbg.generate(sk_seed.data(), sk_seed.size());
        const KeyMaterial key = expand_secret_seed(variant, sk_seed);
        const Bytes pk = public_key_bytes(key);
        const SecretBytes sk = secret_key_bytes(key);
        // The salt must be the second draw from this count's generator, after sk_seed; swapping
        // the two would change both values.
        Salt salt;
        drbg.generate(salt.data(), salt.size());
        const Bytes& msg = messages[count];
        // Signing and verifying start from the encoded keys, the same bytes that are printed
        // below, so the round trip covers the encodings too.
        const std::optional<Bytes> signature = SigningKey(variant, sk).sign(msg, salt);
        if (!signature || !VerifyingKey(variant, pk).verify(msg, *signature))
            throw std::runtime_error(std::string(variant.name) + ": count " + std::to_string(count) +
                                     " gave no valid signature");
        sink("count = " + std::to_string(count) + "\n");
        sink("seed = " + upper_hex(seeds[count]) + "\n");
        sink("mlen = " + std::to_string(msg.size()) + "\n");
        sink("msg = " + upper_hex(msg) + "\n");
        sink("pk = " + upper_hex(pk) + "\n");
        const std::string sk_hex = upper_hex(sk);
        sink("sk = " + sk_hex + "\n");
        // The signed message is the message followed by the signature, so smlen is the sum of both
        // sizes.
        sink("smlen = " + std::to_string(msg.size() + signature->size()) + "\n");
        sink("sm = " + upper_hex(msg) + upper_hex(*signature) + "\n\n");
    }
}

}  // namespace mqkit::uov
