/*
 * Turns public keys into compact bytes and back, leaving out the entries that the key's structure
 * lets a reader recompute. One predicate decides which entries those are, and one walk over the
 * remaining ones serves both directions, so writer and reader agree on the order without storing
 * any positions. Writing emits the connection polynomial and the seed where the structure has
 * them, then the entries. Reading turns the header into parameters, sizes the body from them,
 * checks its bytes, places the stored entries and finally derives the omitted ones.
 */
#include "sign/compact_keys.hpp"

#include "field/basic.hpp"
#include "field/gf16.hpp"
#include "keyfiles/compact_key.hpp"
#include "mq/structure.hpp"
#include "sign/seed_given.hpp"

namespace mqkit::sign {

namespace {

// The rotated run of polynomial k of a rotating structure (rows [0, rows),
// columns up to end - 1), as key generation rotates it; rows 0 for none.
struct Run {
    // The end column is exclusive. Even when it equals n, column n, which holds the linear
    // coefficients and the constant, stays outside the run and is stored.
    int rows = 0, end = 0;
    bool has(int r, int c) const { return r < rows && c >= r && c < end; }
};
Run rotated_run(const Parameters& p, int k) {
    if (k == 0) return {};
    if (p.scheme() == Scheme::uov) return {p.v1(), p.n()};
    // With o1 = 3, polynomials 1 to 3 use this shorter run and polynomials 4 onward the longer one
    // below.
    if (k <= p.o1()) return {p.v1(), p.v2()};  // polynomial o1's first-layer part continues layer 1
    return {p.v2(), p.n()};
}

// Visits the stored entries in file order. Changing the loop order or the predicate changes the
// file format for writing and reading alike. For n = 3 the loops cover 10 positions, less those
// the structure gives.
template <class Visit>
void for_compact_entry(const Parameters& p, int k, Visit visit) {
    const int n = p.n();
    for (int r = 0; r <= n; ++r)
        for (int c = r; c <= n; ++c)
            if (!structure_gives(p, k, r, c)) visit(r, c);
}

keyfiles::CompactHead head_of(const Parameters& p) {
    return {p.scheme(), p.structure, p.expander, p.field, p.v1(), p.o1(), p.o2()};
}

// Inverse of head_of. It checks nothing itself, so body_bytes runs parameters_problem on the
// result.
Parameters parameters_of(const keyfiles::CompactHead& h) {
    Parameters p = h.scheme == Scheme::uov ? Parameters::uov(h.structure, h.v1, h.o1)
                                           : Parameters::rainbow(h.structure, h.v1, h.o1, h.o2);
    p.expander = h.expander;
    return p.over(h.field);
}

// Passed to the keyfiles readers as a callback, since the body's length depends on structure rules
// applied here.
Checked<long long> body_bytes(const keyfiles::CompactHead& h) {
    const Parameters p = parameters_of(h);
    if (std::string why = parameters_problem(p); !why.empty())
        return Checked<long long>::refused("the header's sizes v1 = " + std::to_string(h.v1) + ", o1 = " +
                                           std::to_string(h.o1) + ", o2 = " + std::to_string(h.o2) + " of a " +
                                           scheme_name(h.scheme) + " " + structure_name(h.structure) +
                                           " key: " + why);
    return public_key_bytes(p);
}

// Stored entries must be in place before any rule runs, because rotation and recurrence compute
// from them.
Checked<PublicKey> key_of(const Checked<keyfiles::CompactPublicKey>& read) {
    if (!read) return Checked<PublicKey>::refused(read);
    PublicKey key;
    const Parameters& p = key.params = parameters_of(read->head);
    const SignerStructure& rule = *signer_structure(p.structure);
    const std::vector<std::uint8_t>& body = read->body;
    std::size_t at = 0;
    if (rule.connection) {
        key.connection.assign(body.begin(), body.begin() + p.m());
        at += static_cast<std::size_t>(p.m());
    }
    if (is_seeded(p.structure)) {
        std::copy(body.begin() + static_cast<std::ptrdiff_t>(at),
                  body.begin() + static_cast<std::ptrdiff_t>(at + key.seed.size()), key.seed.begin());
        at += key.seed.size();
    }
    // Every body byte but the seed's is a field element.
    const std::size_t seed_from = rule.connection ? static_cast<std::size_t>(p.m()) : 0;
    const std::size_t seed_to = seed_from + (is_seeded(p.structure) ? key.seed.size() : 0);
    // Over GF(16) a byte of 16 or more is refused; over GF(256) no byte can be.
    for (std::size_t i = 0; i < body.size(); ++i)
        if ((i < seed_from || i >= seed_to) && body[i] >= p.field)
            return Checked<PublicKey>::refused("body byte " + std::to_string(i) + " is " + std::to_string(body[i]) +
                                               ", not an element of GF(" + std::to_string(p.field) + ") (0 to " +
                                               std::to_string(p.field - 1) + ")");
    key.p = mq::PolynomialSet<std::uint8_t>(p.m(), p.n());
    for (int k = 0; k < p.m(); ++k) for_compact_entry(p, k, [&](int r, int c) { key.p.at(k, r, c) = body[at++]; });
    // The body size was checked against public_key_bytes, which counts these entries.
    if (rule.rotates)
        for (int k = 1; k < p.m(); ++k) {
            const Run run = rotated_run(p, k);
            mq::rotate_region_rows<std::uint8_t>(
                run.rows, run.end, [&](int r) { return &key.p.at(k - 1, r, 0); },
                [&](int r) { return &key.p.at(k, r, 0); });
        }
    if (rule.connection)
        for (int k = 0; k < p.m(); ++k)
            mq::continue_recurrence(
                p.n(), p.m(), key.connection,
                [&](int a, int b) { return p.field == 16 ? gf16::mul(a, b) : mulTable(a, b); },
                [&](int r, int c) { return static_cast<int>(key.p.at(k, r, c)); },
                [&](int r, int c, int value) { key.p.at(k, r, c) = static_cast<std::uint8_t>(value); });
    // The seed's entries are absent from the body, so a failed expansion refuses the whole key.
    if (is_seeded(p.structure)) {
        try {
            expand_seed_given(p, key.seed, key.p);
        } catch (const mq::ExpanderError& e) {
            return Checked<PublicKey>::refused(std::string("the seed cannot be expanded: ") + e.what());
        }
    }
    return key;
}

}  // namespace

// The rules are alternatives: one match suffices to omit an entry. An unknown structure gives
// nothing, so every entry counts as stored.
bool structure_gives(const Parameters& p, int k, int r, int c) {
    const SignerStructure* rule = signer_structure(p.structure);
    if (rule == nullptr) return false;
    if (rule->rotates && rotated_run(p, k).has(r, c)) return true;
    if (rule->connection) {
        const int split = mq::recurrence_split(p.n(), p.m());
        if (r <= mq::recurrence_last_row(p.n(), p.m()) && c >= split && c < p.n()) return true;
    }
    return is_seeded(p.structure) && seed_given(p, k).has(r, c);
}

// The order of connection, seed and entries must match the offsets key_of steps through.
std::string compact_public_key(const PublicKey& key) {
    const Parameters& p = key.params;
    keyfiles::CompactPublicKey file{head_of(p), {}};
    file.body.reserve(static_cast<std::size_t>(public_key_bytes(p)));
    if (signer_structure(p.structure) != nullptr && signer_structure(p.structure)->connection)
        file.body.insert(file.body.end(), key.connection.begin(), key.connection.end());
    if (is_seeded(p.structure)) file.body.insert(file.body.end(), key.seed.begin(), key.seed.end());
    for (int k = 0; k < p.m(); ++k) for_compact_entry(p, k, [&](int r, int c) { file.body.push_back(key.p.at(k, r, c)); });
    return keyfiles::compact_public_key_bytes(file);
}

Checked<PublicKey> read_compact_public_key(const std::string& path, long long limit) {
    return key_of(keyfiles::read_compact_public_key(path, limit, body_bytes));
}

Checked<PublicKey> parse_compact_public_key(std::string_view file) {
    return key_of(keyfiles::parse_compact_public_key(file, body_bytes));
}

}  // namespace mqkit::sign
