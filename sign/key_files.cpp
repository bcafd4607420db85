#include "sign/key_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mq/monomial_index.hpp"
#include "sigtools/formats.hpp"
#include "sigtools/formats.hpp"

namespace mqkit::sign {

namespace fs = std::filesystem;

namespace {

bool make_directory(const std::string& dir, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        err << "Cannot create the output directory " << dir << (ec ? ": " + ec.message() : std::string()) << "\n";
        return false;
    }
    return true;
}

std::string temporary_name(const std::string& dir, const char* name) {
    return (fs::path(dir) / (std::string(".") + name + ".partial-" + std::to_string(::getpid()))).string();
}

// Creates `path` empty with the given permissions (owner-only for private
// keys), so that whatever writes it later writes into a file that never had
// wider permissions.
bool create_file(const std::string& path, mode_t mode, std::ostream& err) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        err << "Cannot write " << path << "\n";
        return false;
    }
    ::close(fd);
    return true;
}

void remove_quietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

bool rename_into_place(const std::string& from, const std::string& to, std::ostream& err) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        err << "Cannot write " << to << ": " << ec.message() << "\n";
        remove_quietly(from);
        return false;
    }
    return true;
}

sigtools::PrivateKey uov_private_arrays(const PrivateKey& key) {
    const int v = key.params.v1, o = key.params.o1, n = key.params.n();
    sigtools::PrivateKey a;
    a.o = o;
    a.v = v;
    a.n = n;
    a.D = static_cast<int>(sigtools::private_row_length(o, v));
    for (int k = 0; k < o; ++k) {
        for (int i = 0; i < v; ++i)
            for (int j = i; j < n; ++j) a.mf.push_back(key.f.at(k, i, j));
        for (int i = 0; i < v; ++i) a.coeffc.push_back(key.f.at(k, i, n));
        for (int j = 0; j < o; ++j) a.coeffd.push_back(key.f.at(k, v + j, n));
        a.coeffe.push_back(key.f.at(k, n, n));
    }
    a.coefft.assign(key.t.begin(), key.t.end());
    a.coeffv.assign(key.c.begin(), key.c.end());
    return a;
}

void write_list(std::ostream& out, const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) out << (i > 0 ? " " : "") << values[i];
    out << "\n";
}

bool write_rainbow_private_key(const std::string& path, const PrivateKey& key, std::ostream& err) {
    const Parameters& p = key.params;
    const int n = p.n();
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    file << "rainbow\nv1\n" << p.v1 << "\no1\n" << p.o1 << "\no2\n" << p.o2 << "\nMF\n";
    for (int k = 0; k < p.m(); ++k) {
        const bool first_layer = k < p.o1;
        std::vector<int> row;
        for (int i = 0; i < (first_layer ? p.v1 : p.v2()); ++i)
            for (int j = i; j < (first_layer ? p.v2() : n); ++j) row.push_back(key.f.at(k, i, j));
        write_list(file, row);
    }
    file << "linear\n";
    for (int k = 0; k < p.m(); ++k) {
        std::vector<int> row;
        for (int i = 0; i < n; ++i) row.push_back(key.f.at(k, i, n));
        write_list(file, row);
    }
    std::vector<int> constants;
    for (int k = 0; k < p.m(); ++k) constants.push_back(key.f.at(k, n, n));
    file << "e\n";
    write_list(file, constants);
    file << "t\n";
    for (int i = 0; i < n; ++i) write_list(file, std::vector<int>(key.t.begin() + i * n, key.t.begin() + (i + 1) * n));
    file << "c\n";
    write_list(file, std::vector<int>(key.c.begin(), key.c.end()));
    file.close();
    if (file.fail()) err << "Cannot write " << path << "\n";
    return !file.fail();
}

bool write_public_key(const std::string& path, const PublicKey& key, std::ostream& err) {
    const Parameters& p = key.params;
    const int n = p.n(), m = p.m();
    if (p.structure == Structure::lrs) {
        sigtools::LrsKey lrs{mq::PolynomialSet<int>(m, n), std::vector<int>(key.connection.begin(), key.connection.end())};
        lrs.key.entries.assign(key.p.entries.begin(), key.p.entries.end());
        return sigtools::write_lrs_public_key(path, lrs, err);
    }
    if (p.scheme == Scheme::rainbow && p.structure == Structure::cyclic) {
        sigtools::RainbowKey rb{p.o1, p.o2, p.v1, p.v2(), m, n, mq::PolynomialSet<int>(m, n)};
        rb.key.entries.assign(key.p.entries.begin(), key.p.entries.end());
        return sigtools::write_rbcyclic_public_key(path, rb, err);
    }
    sigtools::RowKey rows(m, n);
    const long long linear = quadratic_monomials(n);
    for (int k = 0; k < m; ++k) {
        int* row = rows.row(k);
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j) row[monomial_index(i, j, n)] = key.p.at(k, i, j);
            row[linear + i] = key.p.at(k, i, n);
        }
        row[linear + n] = key.p.at(k, n, n);
    }
    return sigtools::write_uov_public_key(path, rows, err);
}

}  // namespace

bool write_key_files(const std::string& dir, const KeyPair& pair, std::ostream& err) {
    if (!make_directory(dir, err)) return false;
    const std::string private_tmp = temporary_name(dir, kPrivateKeyFile);
    const std::string public_tmp = temporary_name(dir, kPublicKeyFile);
    bool ok = create_file(private_tmp, 0600, err);
    if (ok) {
        ok = pair.private_key.params.scheme == Scheme::uov
                 ? sigtools::write_private_key(private_tmp, uov_private_arrays(pair.private_key), err)
                 : write_rainbow_private_key(private_tmp, pair.private_key, err);
    }
    ok = ok && create_file(public_tmp, 0644, err) && write_public_key(public_tmp, pair.public_key, err);
    const std::string public_path = (fs::path(dir) / kPublicKeyFile).string();
    ok = ok && rename_into_place(public_tmp, public_path, err);
    if (ok && !rename_into_place(private_tmp, (fs::path(dir) / kPrivateKeyFile).string(), err)) {
        remove_quietly(public_path);
        ok = false;
    }
    if (!ok) {
        remove_quietly(private_tmp);
        remove_quietly(public_tmp);
    }
    return ok;
}

bool write_signature_file(const std::string& dir, const std::vector<std::uint8_t>& hash,
                          const std::vector<std::uint8_t>& signature, std::ostream& err) {
    if (!make_directory(dir, err)) return false;
    const std::string tmp = temporary_name(dir, kSignatureFile);
    const sigtools::SignatureAndHash values{std::vector<int>(hash.begin(), hash.end()),
                                            std::vector<int>(signature.begin(), signature.end())};
    bool ok = create_file(tmp, 0644, err) && sigtools::write_signature_and_hash(tmp, values, err);
    ok = ok && rename_into_place(tmp, (fs::path(dir) / kSignatureFile).string(), err);
    if (!ok) remove_quietly(tmp);
    return ok;
}

namespace {

// The Rainbow private key, read strictly: every key line where it belongs,
// every value a whole number in 0 to 255, every list of its exact length.
class StrictReader {
public:
    explicit StrictReader(std::istream& in) {
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }
    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    void key(const char* name) {
        if (!ok()) return;
        if (at_ >= lines_.size() || lines_[at_] != name) fail(std::string("the key line \"") + name + "\" is missing");
        ++at_;
    }
    int value(const char* name) {
        key(name);
        if (!ok()) return 0;
        const std::vector<int> v = list(1);
        return v.empty() ? 0 : v[0];
    }
    // count values in 0 .. limit.
    std::vector<int> list(std::size_t count, long long limit = 255) {
        std::vector<int> values;
        if (!ok()) return values;
        if (at_ >= lines_.size()) {
            fail("the file ends early");
            return values;
        }
        std::istringstream line(lines_[at_]);
        for (std::string piece; std::getline(line, piece, ' ');) {
            if (piece.empty()) continue;
            if (piece.size() > 6 || piece.find_first_not_of("0123456789") != std::string::npos) {
                std::string why(1, '"');
                why.append(piece, 0, 12).append("\" is not a whole number");
                fail(why);
                return values;
            }
            const long long v = std::stoll(piece);
            if (v > limit) {
                fail(piece + " is outside 0 to " + std::to_string(limit));
                return values;
            }
            values.push_back(static_cast<int>(v));
        }
        if (values.size() != count)
            fail("expected " + std::to_string(count) + " values, found " + std::to_string(values.size()));
        ++at_;
        return values;
    }

private:
    void fail(const std::string& why) {
        if (problem_.empty()) problem_ = "line " + std::to_string(at_ + 1) + ": " + why;
    }
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
    std::string problem_;
};

PrivateKey read_rainbow_private_key(std::istream& in, std::string& problem) {
    StrictReader r(in);
    r.key("rainbow");
    PrivateKey key;
    Parameters& p = key.params;
    p.scheme = Scheme::rainbow;
    p.v1 = r.value("v1");
    p.o1 = r.value("o1");
    p.o2 = r.value("o2");
    if (!r.ok()) {
        problem = r.problem();
        return {};
    }
    if (std::string why = parameters_problem(p); !why.empty()) {
        problem = "sizes v1 = " + std::to_string(p.v1) + ", o1 = " + std::to_string(p.o1) + ", o2 = " +
                  std::to_string(p.o2) + ": " + why;
        return {};
    }
    const int n = p.n(), m = p.m();
    key.f = mq::PolynomialSet<std::uint8_t>(m, n);
    r.key("MF");
    for (int k = 0; k < m && r.ok(); ++k) {
        const bool first_layer = k < p.o1;
        const int rows = first_layer ? p.v1 : p.v2();
        const int end = first_layer ? p.v2() : n;
        std::size_t count = 0;
        for (int i = 0; i < rows; ++i) count += end - i;
        const std::vector<int> row = r.list(count);
        if (!r.ok()) break;
        std::size_t at = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = i; j < end; ++j) key.f.at(k, i, j) = static_cast<std::uint8_t>(row[at++]);
    }
    r.key("linear");
    for (int k = 0; k < m && r.ok(); ++k) {
        const std::vector<int> row = r.list(n);
        for (std::size_t i = 0; i < row.size(); ++i) key.f.at(k, static_cast<int>(i), n) = static_cast<std::uint8_t>(row[i]);
    }
    r.key("e");
    const std::vector<int> constants = r.list(m);
    for (std::size_t k = 0; k < constants.size(); ++k) key.f.at(static_cast<int>(k), n, n) = static_cast<std::uint8_t>(constants[k]);
    r.key("t");
    for (int i = 0; i < n && r.ok(); ++i) {
        const std::vector<int> row = r.list(n);
        key.t.insert(key.t.end(), row.begin(), row.end());
    }
    r.key("c");
    const std::vector<int> c = r.list(n);
    key.c.assign(c.begin(), c.end());
    if (!r.ok()) {
        problem = r.problem();
        return {};
    }
    return key;
}

PrivateKey read_uov_private_key(const std::string& path, std::string& problem) {
    const sigtools::Loaded<sigtools::PrivateKey> loaded = sigtools::read_private_key(path);
    if (!loaded.notices.status.usable()) {
        problem = "the file does not hold a whole private key";
        for (const sigtools::Notice& notice : loaded.notices.list)
            if (!notice.detail.empty()) {
                problem += ": " + notice.detail;
                break;
            }
        return {};
    }
    if (!loaded.notices.status.first_outside_field.empty()) {
        problem = loaded.notices.status.first_outside_field;
        return {};
    }
    const sigtools::PrivateKey& a = loaded.value;
    PrivateKey key;
    key.params = Parameters::uov(Structure::plain, a.v, a.o);
    if (std::string why = parameters_problem(key.params); !why.empty()) {
        problem = "sizes v = " + std::to_string(a.v) + ", o = " + std::to_string(a.o) + ": " + why;
        return {};
    }
    const int v = a.v, o = a.o, n = a.n;
    key.f = mq::PolynomialSet<std::uint8_t>(o, n);
    for (int k = 0; k < o; ++k) {
        std::size_t at = static_cast<std::size_t>(k) * a.D;
        for (int i = 0; i < v; ++i)
            for (int j = i; j < n; ++j) key.f.at(k, i, j) = static_cast<std::uint8_t>(a.mf[at++]);
        for (int i = 0; i < v; ++i) key.f.at(k, i, n) = static_cast<std::uint8_t>(a.coeffc[static_cast<std::size_t>(k) * v + i]);
        for (int j = 0; j < o; ++j) key.f.at(k, v + j, n) = static_cast<std::uint8_t>(a.coeffd[static_cast<std::size_t>(k) * o + j]);
        key.f.at(k, n, n) = static_cast<std::uint8_t>(a.coeffe[k]);
    }
    key.t.assign(a.coefft.begin(), a.coefft.end());
    key.c.assign(a.coeffv.begin(), a.coeffv.end());
    return key;
}

}  // namespace

PrivateKey read_private_key_file(const std::string& path, std::string& problem) {
    problem.clear();
    std::ifstream file(path);
    std::string first;
    if (!file.is_open() || !std::getline(file, first)) {
        problem = "cannot read the private key file " + path;
        return {};
    }
    PrivateKey key;
    if (first == "rainbow") {
        file.seekg(0);
        key = read_rainbow_private_key(file, problem);
    } else if (first == "o") {
        key = read_uov_private_key(path, problem);
    } else {
        problem = "line 1: neither \"o\" (UOV) nor \"rainbow\"";
    }
    if (problem.empty()) problem = private_key_problem(key);
    if (!problem.empty()) {
        problem = path + ": " + problem;
        return {};
    }
    return key;
}

}  // namespace mqkit::sign
