#pragma once
// The standard UOV's parameter sets and key formats: one row per variant,
// every byte size derived from (q, n, m) and the format. Round 2's twelve
// variants carry the SHA-256 of their published known-answer file; round 3's
// sets (Ip, III and V resized, Is unchanged) are named with "-r3" and have
// no published file to be held to.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mq/parameter_sets.hpp"

namespace mqkit::uov {

// classic: expanded public and secret keys; pkc: the public key as pk_seed
// and P3; pkc-skc: that public key and the 32-byte sk_seed as secret key.
enum class Format { classic, pkc, pkc_skc };

inline constexpr std::size_t kSkSeedBytes = 32;
inline constexpr std::size_t kPkSeedBytes = 16;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr int kMaxVinegarTries = 256;

// One variant: a set of the toolkit's table of parameter sets
// (mq/parameter_sets.hpp, which holds its field and sizes) in one format.
struct Variant {
    const char* name;  // as the standard names it: "OV-Ip-pkc"
    const mq::ParameterSet* set;  // "OV-Ip"
    int q;             // 16 or 256, from the set
    int n;             // variables, from the set
    int m;             // equations, also the oil variables, from the set
    Format format;
    int round;              // 2 or 3
    const char* kat_sha256;  // of the published .rsp (round 2), else nullptr

    int v() const { return n - m; }
    int o() const { return m; }
    // Bytes of k field elements: one per element in GF(256), two per byte in GF(16).
    std::size_t bytes_of(std::size_t k) const { return q == 256 ? k : k / 2; }
    std::size_t hash_bytes() const { return bytes_of(m); }
    std::size_t vinegar_bytes() const { return bytes_of(v()); }
    std::size_t p1_positions() const { return tri(v()); }
    std::size_t p2_positions() const { return static_cast<std::size_t>(v()) * o(); }
    std::size_t p3_positions() const { return tri(o()); }
    std::size_t p1_bytes() const { return hash_bytes() * p1_positions(); }
    std::size_t p2_bytes() const { return hash_bytes() * p2_positions(); }
    std::size_t p3_bytes() const { return hash_bytes() * p3_positions(); }
    std::size_t o_bytes() const { return vinegar_bytes() * o(); }
    std::size_t s_bytes() const { return p2_bytes(); }
    std::size_t expanded_public_bytes() const { return p1_bytes() + p2_bytes() + p3_bytes(); }
    std::size_t compressed_public_bytes() const { return kPkSeedBytes + p3_bytes(); }
    std::size_t expanded_secret_bytes() const { return kSkSeedBytes + o_bytes() + p1_bytes() + s_bytes(); }
    std::size_t public_key_bytes() const {
        return format == Format::classic ? expanded_public_bytes() : compressed_public_bytes();
    }
    std::size_t secret_key_bytes() const {
        return format == Format::pkc_skc ? kSkSeedBytes : expanded_secret_bytes();
    }
    std::size_t signature_bytes() const { return bytes_of(n) + kSaltBytes; }
    // "OV(256,112,44)-classic": the algorithm name the known-answer files print.
    std::string algorithm_name() const;
    // The set without the format: "OV-Ip", "OV-Ip-r3".
    std::string set_name() const { return set->name; }

private:
    static std::size_t tri(int k) { return static_cast<std::size_t>(k) * (k + 1) / 2; }
};

const char* format_word(Format f);  // "classic", "pkc", "pkc-skc"

// Every variant: round 2's twelve (Is, Ip, III, V; classic, pkc, pkc-skc each),
// then round 3's nine.
std::span<const Variant> variants();

// The variant of that name, case-insensitive ("ov-ip-pkc" is OV-Ip-pkc); the
// classic format may be named with "-classic" too.
const Variant* variant_named(std::string_view name);

// The names, comma-separated, for help texts and refusals.
std::string variant_list();


}  // namespace mqkit::uov
