#include "sign/key_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>

#include "sign/compact_keys.hpp"
#include "sign/key_formats.hpp"

namespace mqkit::sign {

namespace fs = std::filesystem;

namespace {

// StagedFile::write calls this with the temporary path right after creating the file; null means
// no call. It is a plain global without a lock, so set it while no other thread writes files.
void (*after_create_hook)(const std::string&) = nullptr;

std::string reason(int error) { return std::strerror(error); }

// An empty name yields the folder with a trailing separator ("keys" gives "keys/"), and an empty
// folder yields just the name. StagedFile::write builds its temporary path on both.
std::string joined(const std::string& dir, const char* name) { return (fs::path(dir) / name).string(); }

// Makes `dir` and every missing parent owner-only, whatever the umask;
// existing folders are taken as they are. A note in `notes` when `dir`
// exists and others may write into it.
bool make_directory(const std::string& dir, std::vector<std::string>* notes, std::string& problem) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if ((st.st_mode & S_IWOTH) != 0 && notes)
            notes->push_back("the folder " + dir + " is writable by others: they can replace or remove what is in it");
        return true;
    }
    // A missing parent is made first; one that is there but no folder lets
    // mkdir below say so for `dir`.
    const fs::path parent = fs::path(dir).parent_path();
    if (!parent.empty() && parent != fs::path(dir) && ::stat(parent.c_str(), &st) != 0 && errno == ENOENT &&
        !make_directory(parent.string(), nullptr, problem))
        return false;
    if (::mkdir(dir.c_str(), 0700) != 0) {
        const int error = errno;
        if (error == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        problem = "cannot create the folder " + dir + ": " +
                  (error == EEXIST ? std::string("it is a file (--out names a folder to write into)")
                                   : reason(error));
        return false;
    }
    if (::chmod(dir.c_str(), 0700) != 0) {
        problem = "cannot make the folder " + dir + " owner-only: " + reason(errno);
        return false;
    }
    return true;
}

// Where a replaced file of the pair waits until its successor is placed.
std::string aside_path(const std::string& dir, const char* name, long pid) {
    return joined(dir, "") + "." + name + ".old-" + std::to_string(pid);
}

void (*step_hook)(int) = nullptr;
void step(int number) {
    if (step_hook) step_hook(number);
}

// An output stream's buffer on a descriptor: nothing is reopened by name.
// The buffer may hold key text, so it is wiped when done.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~DescriptorBuffer() override { OPENSSL_cleanse(buffer_, sizeof buffer_); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    int error() const { return error_; }

protected:
    // Called when the buffer has no room left. After a successful drain it is empty, so storing c
    // cannot overrun it. An eof argument asks for the flush alone, and not_eof turns it into a
    // value that means success.
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    // Goes round again after a short write: with 100 bytes pending and 60 written, the next call
    // starts 60 bytes on with 40 left. The first error stays in error_; every later drain then
    // writes nothing, drops what is pending and fails, so checking error() once after the last
    // flush is enough.
    bool drain() {
        for (const char* p = pbase(); error_ == 0 && p < pptr();) {
            const ssize_t wrote = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) error_ = errno;
            else p += wrote;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    int fd_;
    int error_ = 0;
    char buffer_[1 << 14];
};

// Signals that would end the program midway wait (blocked) until the files
// are in place or removed; a file size limit makes write(2) fail with EFBIG
// instead of ending the program.
class QuietSignals {
public:
    QuietSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
        ::pthread_sigmask(SIG_BLOCK, &set, &blocked_before_);
        // The mask above belongs to the calling thread, but this disposition holds for the whole
        // process until the destructor restores it.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &xfsz_before_);
    }
    // Puts back the saved mask instead of unblocking the four signals, so one the caller had
    // already blocked stays blocked. A signal that arrived in the meantime is delivered once the
    // mask allows it.
    ~QuietSignals() {
        ::sigaction(SIGXFSZ, &xfsz_before_, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &blocked_before_, nullptr);
    }
    QuietSignals(const QuietSignals&) = delete;
    QuietSignals& operator=(const QuietSignals&) = delete;

private:
    sigset_t blocked_before_;
    struct sigaction xfsz_before_ {};
};

// A file written under a temporary name in the final file's folder, then
// renamed into place. Whatever is not placed is removed.
class StagedFile {
public:
    // `dir` is read for final_ before it is moved into dir_. Members are initialised in the order
    // of their declaration, so final_ must stay declared ahead of dir_.
    StagedFile(std::string dir, const char* name) : final_(joined(dir, name)), dir_(std::move(dir)), name_(name) {}
    ~StagedFile() { discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& final_path() const { return final_; }

    // Creates the temporary file (O_EXCL, never following a link) and lets
    // `contents` write it through the descriptor; syncs it.
    bool write(mode_t mode, const std::function<void(std::ostream&)>& contents, std::string& problem) {
        // Tries names ending in -0 up to -99. Only a name already taken (EEXIST) leads to another
        // attempt; any other error, or the hundredth clash, ends the write.
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temporary_ = joined(dir_, "") + "." + name_ + ".partial-" + std::to_string(::getpid()) + "-" +
                         std::to_string(attempt);
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ < 0 && (errno != EEXIST || attempt == 99)) {
                problem = "cannot write " + final_ + ": " + reason(errno);
                // The last name tried is not a file made here. Clearing it keeps discard from
                // unlinking something that belongs to another process.
                temporary_.clear();
                return false;
            }
        }
        if (after_create_hook) after_create_hook(temporary_);
        int error = 0;
        {
            DescriptorBuffer buffer(fd_);
            std::ostream out(&buffer);
            contents(out);
            // DescriptorBuffer's destructor wipes but does not write, so whatever is not flushed
            // before this block ends would be lost.
            out.flush();
            error = buffer.error();
            // The stream can also fail without a failed write(2), for instance when `contents`
            // sets its failure state. There is no errno for that, so EIO stands in.
            if (error == 0 && !out) error = EIO;
        }
        // The data is synced before place gives it the final name, so that a crash does not leave
        // that name on a file whose content never reached the disk. On an error the temporary file
        // stays until discard removes it.
        if (error == 0 && ::fsync(fd_) != 0) error = errno;
        if (error != 0) {
            problem = "cannot write " + final_ + ": " + reason(error);
            return false;
        }
        return true;
    }

    // Gives the written file `mode` exactly, whatever the umask made of it.
    bool keep_mode(mode_t mode, std::string& problem) {
        if (::fchmod(fd_, mode) == 0) return true;
        problem = "cannot write " + final_ + ": " + reason(errno);
        return false;
    }

    // Renames the written file into place: over an existing file when
    // `replace`, else only where nothing is (link(2) refuses an existing
    // name). Refuses a temporary name that holds another file than the one written.
    bool place(bool replace, std::string& problem) {
        struct stat ours {}, named {};
        // Device and inode together identify a file, so the open descriptor is compared with what
        // the name holds now. lstat does not follow links: a symbolic link put in this place has
        // an inode of its own and is refused, even if it points to the written file.
        if (::fstat(fd_, &ours) != 0 || ::lstat(temporary_.c_str(), &named) != 0 || ours.st_dev != named.st_dev ||
            ours.st_ino != named.st_ino) {
            problem = "cannot write " + final_ + ": its temporary file was replaced by another while it was written";
            return false;
        }
        // rename replaces the old file in one step, so a reader finds either the old or the new
        // one. link fails when the name exists, which leaves no gap between checking and creating;
        // for a moment the file then has two names, until the temporary one is unlinked.
        if (replace) {
            if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
                problem = "cannot write " + final_ + ": " + reason(errno);
                return false;
            }
        } else {
            if (::link(temporary_.c_str(), final_.c_str()) != 0) {
                problem = errno == EEXIST ? final_ + " already exists; not replaced without --force"
                                          : "cannot write " + final_ + ": " + reason(errno);
                return false;
            }
            ::unlink(temporary_.c_str());
        }
        // With the name cleared and fd_ at -1, the destructor's discard has nothing left to do and
        // the placed file stays.
        temporary_.clear();
        ::close(fd_);
        fd_ = -1;
        return true;
    }

    // Can run at any stage and more than once, since it resets both fields after using them.
    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
    }

private:
    std::string final_;
    std::string dir_;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
};

// Makes the renames of the folder durable.
void sync_directory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure is not reported: the files are already in place, and only the durability of their
    // names after a crash is at stake.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

namespace hooks {
void set_after_create_hook(void (*hook)(const std::string&)) { after_create_hook = hook; }
void set_step_hook(void (*hook)(int step)) { step_hook = hook; }
}  // namespace hooks

std::string file_kept(const std::string& dir, const char* name, bool replace) {
    const std::string path = joined(dir, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    if (!replace) return path + " already exists; not replaced without --force";
    if (S_ISREG(st.st_mode) && ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0))
        return path + " is read-only; it is kept as it is (make it writable to replace it)";
    return "";
}

std::string key_pair_kept(const std::string& dir, const PairNames& names, bool replace) {
    for (const char* name : {names.secret, names.public_key})
        if (std::string kept = file_kept(dir, name, replace); !kept.empty()) return kept;
    return "";
}

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Places a new pair over an old one as a unit: the old files are moved aside
// (public first), the new ones renamed in (private first), the old ones
// removed (private first). Whenever the process stops, the folder holds the
// old pair, the new pair, or one file without its partner (never a public key
// beside another pair's private key), and tidy_key_folder restores the old
// pair from what was set aside.
bool replace_pair(const std::string& dir, const PairNames& names, StagedFile& private_file, StagedFile& public_file,
                  std::string& problem) {
    const long pid = ::getpid();
    const std::string private_final = joined(dir, names.secret), public_final = joined(dir, names.public_key);
    const std::string private_aside = aside_path(dir, names.secret, pid);
    const std::string public_aside = aside_path(dir, names.public_key, pid);
    const auto set_aside = [&](const std::string& from, const std::string& to) {
        if (::rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT) return true;
        problem = "cannot replace " + from + ": " + reason(errno);
        return false;
    };
    const auto restore = [&] {
        if (exists(private_aside)) {
            ::unlink(private_final.c_str());
            ::rename(private_aside.c_str(), private_final.c_str());
        }
        if (exists(public_aside)) {
            ::unlink(public_final.c_str());
            ::rename(public_aside.c_str(), public_final.c_str());
        }
    };
    if (!set_aside(public_final, public_aside)) return false;
    step(1);
    if (!set_aside(private_final, private_aside)) {
        restore();
        return false;
    }
    step(2);
    if (!private_file.place(true, problem)) {
        restore();
        return false;
    }
    step(3);
    if (!public_file.place(true, problem)) {
        restore();
        return false;
    }
    step(4);
    ::unlink(private_aside.c_str());
    step(5);
    ::unlink(public_aside.c_str());
    return true;
}

// The process id in a hidden name ".NAME.partial-PID-N" or ".NAME.old-PID"
// of the pair's files; 0 when it is none.
long hidden_pid(const std::string& file, const char* name, const char* kind) {
    // Appended, not "." + name: GCC 12 warns falsely on a literal plus a string.
    const std::string prefix = std::string(1, '.').append(name).append(kind);
    if (file.rfind(prefix, 0) != 0) return 0;
    const std::string rest = file.substr(prefix.size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || digits > 9) return 0;
    return std::stol(rest.substr(0, digits));
}

bool dead(long pid) { return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

void tidy_pair(const std::string& dir, const PairNames& pair, const std::vector<std::string>& names,
               std::vector<std::string>& notes);

}  // namespace

std::vector<std::string> tidy_key_folder(const std::string& dir) {
    std::vector<std::string> notes;
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path().filename().string());
    for (const PairNames& pair : {kToolkitPair, kStandardPair}) tidy_pair(dir, pair, files, notes);
    if (!notes.empty()) sync_directory(dir);
    return notes;
}

namespace {

void tidy_pair(const std::string& dir, const PairNames& pair, const std::vector<std::string>& names,
               std::vector<std::string>& notes) {
    std::vector<long> interrupted;
    for (const std::string& file : names)
        for (const char* name : {pair.secret, pair.public_key, pair.signature}) {
            if (const long pid = hidden_pid(file, name, ".partial-"); pid > 0 && dead(pid)) {
                if (::unlink(joined(dir, file.c_str()).c_str()) == 0)
                    notes.push_back("removed " + joined(dir, file.c_str()) + ", left by an interrupted run (process " +
                                    std::to_string(pid) + ")");
            }
            if (const long pid = hidden_pid(file, name, ".old-"); pid > 0 && dead(pid) &&
                std::find(interrupted.begin(), interrupted.end(), pid) == interrupted.end())
                interrupted.push_back(pid);
        }
    const std::string private_final = joined(dir, pair.secret), public_final = joined(dir, pair.public_key);
    for (const long pid : interrupted) {
        const std::string private_aside = aside_path(dir, pair.secret, pid);
        const std::string public_aside = aside_path(dir, pair.public_key, pid);
        const std::string who = "an interrupted run (process " + std::to_string(pid) + ")";
        if (exists(private_aside)) {
            // Stopped between setting the old pair aside and removing it: the old pair comes back.
            ::unlink(private_final.c_str());
            ::unlink(public_final.c_str());
            ::rename(private_aside.c_str(), private_final.c_str());
            if (exists(public_aside)) ::rename(public_aside.c_str(), public_final.c_str());
            notes.push_back("restored the key pair in " + dir + " that " + who + " was replacing");
        } else if (exists(public_aside) && !exists(public_final)) {
            ::rename(public_aside.c_str(), public_final.c_str());  // stopped before the private key moved
            notes.push_back("restored " + public_final + ", set aside by " + who);
        } else if (exists(public_aside)) {
            ::unlink(public_aside.c_str());  // the new pair was in place
            notes.push_back("removed " + public_aside + ", the old public key of a pair " + who + " replaced");
        }
    }
}


using Contents = std::function<void(std::ostream&)>;

bool write_pair(const std::string& dir, const PairNames& names, const Contents& secret, const Contents& public_key,
                bool replace, std::string& problem, std::vector<std::string>* notes) {
    const QuietSignals quiet;
    StagedFile private_file(dir, names.secret), public_file(dir, names.public_key);
    if (!make_directory(dir, notes, problem)) return false;
    for (std::string& note : tidy_key_folder(dir))
        if (notes) notes->push_back(std::move(note));
    if (!(problem = key_pair_kept(dir, names, replace)).empty()) return false;
    if (!private_file.write(0600, secret, problem) || !public_file.write(0644, public_key, problem)) return false;
    step(0);
    if (replace) {
        if (!replace_pair(dir, names, private_file, public_file, problem)) return false;
    } else {
        if (!public_file.place(false, problem)) return false;
        if (!private_file.place(false, problem)) {
            ::unlink(public_file.final_path().c_str());
            return false;
        }
    }
    sync_directory(dir);
    return true;
}

// Without `replace`, an existing file (or anything at the name) is kept:
// link(2) refuses it however the file came there. With it, a regular file is
// replaced keeping its permissions, unless it is read-only.
bool write_signature_staged(const std::string& dir, const char* name, const Contents& contents, bool replace,
                            std::string& problem, std::vector<std::string>* notes) {
    const QuietSignals quiet;
    if (!make_directory(dir, notes, problem)) return false;
    tidy_key_folder(dir);
    StagedFile file(dir, name);
    if (!(problem = file_kept(dir, name, replace)).empty()) return false;
    std::optional<mode_t> kept;  // the replaced file's permissions
    struct stat st {};
    if (replace && ::lstat(file.final_path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) kept = st.st_mode & 07777;
    if (!file.write(0644, contents, problem) || (kept && !file.keep_mode(*kept, problem)) ||
        !file.place(replace, problem))
        return false;
    sync_directory(dir);
    return true;
}

}  // namespace

Outcome write_key_files(const std::string& dir, const KeyPair& pair, bool replace, std::vector<std::string>* notes) {
    std::string problem;
    const auto secret = [&](std::ostream& out) { write_private_key(out, pair.private_key); };
    const auto public_key = [&](std::ostream& out) { write_public_key(out, pair.public_key); };
    if (!write_pair(dir, kToolkitPair, secret, public_key, replace, problem, notes)) return Outcome::refused(problem);
    return keyfiles::Done{};
}

Outcome write_compact_key_file(const std::string& dir, const PublicKey& key, bool replace) {
    const std::string bytes = compact_public_key(key);
    if (bytes.empty()) return Outcome::refused("cannot write " + joined(dir, kCompactPublicKeyFile) + ": SHAKE256 failed");
    const QuietSignals quiet;
    std::string problem;
    StagedFile file(dir, kCompactPublicKeyFile);
    if (!(problem = file_kept(dir, kCompactPublicKeyFile, replace)).empty()) return Outcome::refused(problem);
    if (!file.write(0644, [&](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); },
                    problem) ||
        !file.place(replace, problem))
        return Outcome::refused(problem);
    sync_directory(dir);
    return keyfiles::Done{};
}

Outcome write_signature_file(const std::string& dir, const std::vector<std::uint8_t>& hash,
                             const std::vector<std::uint8_t>& signature, bool replace,
                             std::vector<std::string>* notes) {
    std::string problem;
    const auto contents = [&](std::ostream& out) { write_signature(out, hash, signature); };
    if (!write_signature_staged(dir, kSignatureFile, contents, replace, problem, notes))
        return Outcome::refused(problem);
    return keyfiles::Done{};
}

namespace {

Contents raw(std::span<const std::uint8_t> bytes) {
    return [bytes](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
}

}  // namespace

Outcome write_standard_key_files(const std::string& dir, std::span<const std::uint8_t> public_key,
                                 std::span<const std::uint8_t> secret_key, bool replace,
                                 std::vector<std::string>* notes) {
    std::string problem;
    if (!write_pair(dir, kStandardPair, raw(secret_key), raw(public_key), replace, problem, notes))
        return Outcome::refused(problem);
    return keyfiles::Done{};
}

Outcome write_standard_signature_file(const std::string& dir, std::span<const std::uint8_t> signature, bool replace,
                                      std::vector<std::string>* notes) {
    std::string problem;
    if (!write_signature_staged(dir, kStandardSignatureFile, raw(signature), replace, problem, notes))
        return Outcome::refused(problem);
    return keyfiles::Done{};
}

}  // namespace mqkit::sign
