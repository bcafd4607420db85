#include "sign/key_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "keyfiles/formats.hpp"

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

bool write_public_key(const std::string& path, const PublicKey& key, std::ostream& err) {
    const Parameters& p = key.params;
    if (p.structure == Structure::recurrence) return keyfiles::write_lrs_public_key(path, key.p, key.connection, err);
    if (p.scheme() == Scheme::rainbow && p.structure == Structure::cyclic) {
        const keyfiles::RainbowCounts counts{p.o1(), p.o2(), p.v1(), p.v2(), p.m(), p.n()};
        return keyfiles::write_rbcyclic_public_key(path, counts, key.p, err);
    }
    return keyfiles::write_uov_public_key(path, keyfiles::row_form(key.p), err);
}

bool write_private_key(const std::string& path, const PrivateKey& key, std::ostream& err) {
    const Parameters& p = key.params;
    if (p.scheme() == Scheme::uov)
        return keyfiles::write_private_key(path, keyfiles::uov_private_arrays(p.v1(), key.f, key.t, key.c), err);
    return keyfiles::write_rainbow_private_key(path, {p.v1(), p.o1(), p.o2()}, key.f, key.t, key.c, err);
}

}  // namespace

bool write_key_files(const std::string& dir, const KeyPair& pair, std::ostream& err) {
    if (!make_directory(dir, err)) return false;
    const std::string private_tmp = temporary_name(dir, kPrivateKeyFile);
    const std::string public_tmp = temporary_name(dir, kPublicKeyFile);
    bool ok = create_file(private_tmp, 0600, err);
    ok = ok && write_private_key(private_tmp, pair.private_key, err);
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
    const keyfiles::SignatureAndHash values{std::vector<int>(hash.begin(), hash.end()),
                                            std::vector<int>(signature.begin(), signature.end())};
    bool ok = create_file(tmp, 0644, err) && keyfiles::write_signature_and_hash(tmp, values, err);
    ok = ok && rename_into_place(tmp, (fs::path(dir) / kSignatureFile).string(), err);
    if (!ok) remove_quietly(tmp);
    return ok;
}

namespace {

PrivateKey read_rainbow_private_key(const std::string& path, std::string& problem) {
    keyfiles::RainbowPrivateKey read = keyfiles::read_rainbow_private_key(
        path,
        [](const keyfiles::RainbowSizes& sizes) {
            return parameters_problem(Parameters::rainbow(Structure::plain, sizes.v1, sizes.o1, sizes.o2));
        },
        problem);
    if (!problem.empty()) return {};
    PrivateKey key;
    key.params = Parameters::rainbow(Structure::plain, read.sizes.v1, read.sizes.o1, read.sizes.o2);
    key.f = std::move(read.f);
    key.t = std::move(read.t);
    key.c = std::move(read.c);
    return key;
}

PrivateKey read_uov_private_key(const std::string& path, std::string& problem) {
    const keyfiles::Loaded<keyfiles::PrivateKey> loaded = keyfiles::read_private_key(path);
    if (!loaded.notices.status.usable()) {
        problem = "the file does not hold a whole private key";
        for (const keyfiles::Notice& notice : loaded.notices.list)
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
    const keyfiles::PrivateKey& a = loaded.value;
    PrivateKey key;
    key.params = Parameters::uov(Structure::plain, a.v, a.o);
    if (std::string why = parameters_problem(key.params); !why.empty()) {
        problem = "sizes v = " + std::to_string(a.v) + ", o = " + std::to_string(a.o) + ": " + why;
        return {};
    }
    key.f = keyfiles::uov_central_map(a);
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
        key = read_rainbow_private_key(path, problem);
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
