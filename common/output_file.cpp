/*
 * Stages output in a hidden temporary file, moves it to its final name once complete, and keeps
 * the table of paths that a signal handler cleans up. The OutputFile constructor checks the path,
 * takes the FileLock, then creates and registers the temporary; append() or write() fill it, and
 * commit() or commit_written() place it. The handler shares only raw string pointers with the
 * rest, so a string must be deregistered before it is cleared or destroyed. An empty temporary_ or
 * finished_ means that no file is left to remove under that name.
 */
#include "common/output_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>


namespace mqkit {

namespace {

void (*after_create_hook)(const std::string&) = nullptr;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler, so plain pointers in lock-free atomics.
constexpr int kSlots = 32;
// Each slot points into a caller's std::string, not to a copy; null marks a free slot.
std::atomic<const char*> g_remove[kSlots];
std::atomic<const char*> g_keep_from{nullptr}, g_keep_to{nullptr}, g_keep_message{nullptr};
// Counts the slots taken in g_remove plus the registration of kept rows; the handlers stand while
// it is above zero.
int g_registered = 0;
struct sigaction g_previous[std::size(kSignals)];

// Never replaces a file standing under the new name (errno EEXIST then):
// renameat2's RENAME_NOREPLACE, or link(2) where the file system lacks it, or
// a rename to a name found free where it has no hard links either. Only
// system calls: a signal handler calls it.
bool move_without_replacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // These errors mean that the flag or the call is not supported here. Another one, EEXIST above
    // all, is the real answer and goes back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // link() fails by itself when the new name exists, so this way cannot replace a file either.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP) return false;
    struct stat st {};
    // lstat() also counts a dangling link as a taken name. errno is set by hand because place()
    // tells "appeared meanwhile" from other failures by EEXIST.
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from, to) == 0;
}

// Rows are moved before anything is unlinked, because the same temporary file is also listed in
// g_remove: after a successful move its old name is gone and the unlink does nothing, after a
// failed one the file is removed. The signal is blocked while its handler runs, so the raise at
// the end stays pending until the return and then ends the process by the default action, which
// lets the parent see the true signal.
extern "C" void on_signal(int signal) {
    if (const char* from = g_keep_from.load()) {
        if (move_without_replacing(from, g_keep_to.load())) {
            const char* message = g_keep_message.load();
            const ssize_t written = ::write(STDERR_FILENO, message, std::strlen(message));
            (void)written;
        }
    }
    for (std::atomic<const char*>& slot : g_remove)
        if (const char* path = slot.load()) ::unlink(path);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Saves the previous handlers at the first registration only; saving them again would record
// on_signal as its own predecessor, and uninstall() could not bring back the old ones.
void install() {
    if (g_registered++ > 0) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // All three signals are blocked during the handler, so a second one cannot interrupt the
    // clean-up halfway.
    for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

void uninstall() {
    if (--g_registered > 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

std::string in_quotes(const std::string& path) { return "\"" + path + "\""; }

// " (process 1234) on host node7" from the lock's "1234 node7".
std::string owner_of(int descriptor) {
    // One byte less than the zeroed buffer is read, and pread() leaves the file position alone.
    char text[320] = {};
    const ssize_t got = ::pread(descriptor, text, sizeof text - 1, 0);
    std::string content = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
    while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.pop_back();
    // An empty note is possible: the owner may hold the lock but not have written it yet. The
    // message then goes without an owner.
    if (content.empty()) return "";
    const std::size_t space = content.find(' ');
    if (space == std::string::npos) return " (process " + content + ")";
    return " (process " + content.substr(0, space) + ") on host " + content.substr(space + 1);
}

// An inode number is unique only within its device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string host_name() {
    // The last byte stays zero, so a name cut to fit is still terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// Creates or opens the lock file, locks it without waiting, and then proves that the locked file
// is still the one at the path. Without that last check two runs could each hold a lock, one on an
// unlinked file and one on its successor.
FileLock::FileLock(const std::string& program, const std::string& option, const std::string& path)
    : path_(path + ".lock") {
    const auto unwritable = [&](int error) {
        return UsageError(option + ": cannot write " + in_quotes(path) + ": " + std::strerror(error));
    };
    // A holder unlinks the file before it lets go: retry when the file locked
    // is not the one at the path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        const bool created = fd >= 0;
        if (!created) {
            if (errno != EEXIST) throw unwritable(errno);
            fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // The holder removed the file between the two opens, so the next attempt can create
            // it.
            if (fd < 0 && errno == ENOENT) continue;
            // ELOOP means a symbolic link at the path. It passes with fd at -1, so that the
            // refusal below can name the cause.
            if (fd < 0 && errno != ELOOP) throw unwritable(errno);
        }
        struct stat held {}, named {};
        const bool ours = fd >= 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
                          held.st_uid == ::geteuid();
        // Tested before ownership, so a file locked by another user's run is reported as busy and
        // not as foreign.
        if (fd >= 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string owner = owner_of(fd);
            ::close(fd);
            throw UsageError(option + ": " + in_quotes(path) + " is being written by another " + program + " run" + owner +
                             "; wait for it or name another file");
        }
        // Only a file this user made alone is truncated and written: a link
        // planted under the name would lead the write elsewhere.
        if (!ours) {
            if (fd >= 0) ::close(fd);
            throw UsageError(option + ": " + in_quotes(path_) +
                             " is not a lock file of " + program + " (a link, or another user's file); remove it to write " +
                             in_quotes(path));
        }
        if (::lstat(path_.c_str(), &named) == 0 && same_file(held, named)) {
            descriptor_ = fd;
            // Process id, blank, host and newline: the form that owner_of() takes apart.
            const std::string note = std::to_string(::getpid()) + " " + host_name() + "\n";
            const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, note.data(), note.size(), 0) > 0;
            (void)noted;  // the note only helps a second run's message
            // Registered only once the lock is held; a run that lost the race must not delete the
            // winner's lock file when a signal ends it.
            remove_on_interrupt(path_);
            return;
        }
        ::close(fd);
    }
    throw unwritable(EAGAIN);
}

// The name goes before the descriptor is closed: closing first would let another run lock the file
// and then lose its name to this unlink.
FileLock::~FileLock() {
    forget_on_interrupt(path_);
    ::unlink(path_.c_str());  // while still held
    ::close(descriptor_);
}

// ---------------------------------------------------------------------------
// Output files

namespace {

namespace fs = std::filesystem;

// Writes all of `text` at `offset`; 0 or the errno.
int write_at(int fd, const std::string& text, off_t offset) {
    // pwrite() may take only part of the text. With 10 bytes and 4 taken, the next turn writes the
    // other 6 at offset + 4. A result of 0 becomes EIO, since looping on it might never end.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

// Writes all of `text` at the descriptor's position (a pipe or device).
int write_all(int fd, std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

bool read_whole(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    content.clear();
    char buffer[1 << 16];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // The loop ends with 0 at the end of the file and -1 on an error, so a partly read file counts
    // as a failure.
    return got == 0;
}

// The newline is included. Without one, npos + 1 wraps to 0 and the result is empty, so a lone
// unfinished line does not match a header.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// A temporary file beside `path`, hidden: ".NAME.WHAT-PID.EXT" (the extension
// kept for the programs that read the type from it). Created exclusively,
// never through a link; -1 with errno when it cannot be.
int create_beside(const std::string& path, const char* what, std::string& temporary) {
    const fs::path target(path);
    std::string stem = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
    stem += '.';
    stem += target.filename().string();
    stem += '.';
    stem += what;
    stem += '-';
    stem += std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem;
        if (attempt > 0) {
            temporary += '-';
            temporary += std::to_string(attempt);
        }
        temporary += target.extension().string();
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (after_create_hook) after_create_hook(temporary);
            return fd;
        }
        // Only a taken name is worth another try; a missing folder or a full disk would fail the
        // same way again.
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return -1;
}

// Whether `fd` is still the file named `path`.
bool still_named(int fd, const std::string& path) {
    // The descriptor keeps pointing at the file created, while the name may by now lead to
    // another. lstat() makes a link put there count as different.
    struct stat ours {}, named {};
    return ::fstat(fd, &ours) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           same_file(ours, named);
}

}  // namespace

// The checks run from the path's form to its content and then the lock, so a refusal leaves
// nothing behind. Standard output, devices and pipes return early, with neither lock nor temporary
// file.
OutputFile::OutputFile(std::string program, std::string option, std::string path, Existing existing,
                       const std::string& csv_header_line)
    : program_(std::move(program)), option_(std::move(option)), path_(std::move(path)), existing_(existing) {
    if (path_.empty()) throw UsageError(option_ + ": \"\" is not a file name");
    if (path_ == "-") {
        direct_ = standard_output_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) {
        struct stat target {};
        const bool is_link = S_ISLNK(st.st_mode);
        // A link that is broken or leads to a regular file or a folder is refused; what passes
        // leads to a device, a pipe or the like.
        if (is_link && (::stat(path_.c_str(), &target) != 0 || S_ISREG(target.st_mode) || S_ISDIR(target.st_mode)))
            throw UsageError(option_ + ": " + in_quotes(path_) +
                             " is a symbolic link; name the file itself (a link is never written through)");
        if (is_link) st = target;  // a link to a device or a pipe (/dev/stdout, /dev/fd/N) is written through
        if (S_ISDIR(st.st_mode)) throw UsageError(option_ + ": " + in_quotes(path_) + " is not a file name");
        if (!S_ISREG(st.st_mode)) {
            // Opened without O_CREAT: nothing can be made or replaced here.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) throw UsageError(option_ + ": cannot write " + in_quotes(path_) + ": " + std::strerror(errno));
            direct_ = true;
            return;
        }
        // The mode bits are tested as well because access() grants root writing even to a file
        // without any write bit.
        if ((st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0)
            throw UsageError(option_ + ": " + in_quotes(path_) +
                             " is read-only; it is kept as it is (make it writable to replace it, or name another file)");
        if (existing_ == Existing::refuse)
            throw UsageError(option_ + ": " + in_quotes(path_) + " already exists; not replaced without --force" +
                             (csv_header_line.empty() ? "" : " (or --append to add the rows to it)"));
        // Only the header is checked here and the content is dropped; commit() reads the file
        // again. An empty file passes and gets the header with the new rows.
        if (existing_ == Existing::append) {
            std::string content;
            if (!read_whole(path_, content))
                throw UsageError(option_ + ": cannot read " + in_quotes(path_) + ": " + std::strerror(errno));
            if (!content.empty() && first_line(content) != csv_header_line)
                throw UsageError(option_ + ": " + in_quotes(path_) +
                                 " has other columns than this " + program_ + " writes; rows are appended only to its own CSV");
        }
        had_file_ = true;
        mode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw UsageError(option_ + ": cannot write " + in_quotes(path_) + ": " + std::strerror(errno));
    }
    // A size limit fails a write with EFBIG, reported like a full disk,
    // instead of ending the run.
    std::signal(SIGXFSZ, SIG_IGN);
    lock_ = std::make_unique<FileLock>(program_, option_, path_);
    fd_ = create_beside(path_, "partial", temporary_);
    // A throw here skips ~OutputFile, but lock_ is already a complete member and is released; no
    // temporary file exists yet.
    if (fd_ < 0) throw UsageError(option_ + ": cannot write " + in_quotes(path_) + ": " + std::strerror(errno));
    remove_on_interrupt(temporary_);
    interrupted_ = path_ + ".interrupted-" + std::to_string(::getpid());
    // Built now because the handler cannot safely allocate; the leading newline sets it apart from
    // a half-written terminal line.
    interrupted_message_ = "\n" + program_ + ": interrupted; the rows measured so far are in " + interrupted_ + "\n";
}

// The kept rows are deregistered first, as the handler would otherwise read strings about to go.
// lock_ is destroyed after this body, so the temporary files are gone before another run can take
// the path.
OutputFile::~OutputFile() {
    if (kept_) forget_keep_on_interrupt();
    if (direct_) return;
    discard(finished_fd_, finished_);
    discard(fd_, temporary_);
}

// Closes and removes one staged file. A name that place() or keep_rows() has cleared belongs to a
// file already moved, so only the descriptor is closed then.
void OutputFile::discard(int& fd, std::string& name) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (name.empty()) return;
    forget_on_interrupt(name);
    ::unlink(name.c_str());
    name.clear();
}

std::string OutputFile::failed(const std::string& doing, int error) const {
    return option_ + ": " + doing + " " + in_quotes(path_) + " failed: " + std::strerror(error);
}

bool OutputFile::append(const std::string& text, std::string& error) {
    if (direct_) return true;
    if (const int problem = write_at(fd_, text, written_); problem != 0) {
        // With 100 bytes of whole rows and a new row failing after 12, the file is cut back to
        // 100; written_ is unchanged, so a later append starts there too.
        const int kept = ::ftruncate(fd_, written_);  // the rows before stay whole
        (void)kept;
        error = failed("writing the rows of", problem);
        return false;
    }
    written_ += static_cast<off_t>(text.size());
    return true;
}

// temporary_ stays in the removal table as well; the handler moves it first, and its removal
// covers the case where the move fails.
void OutputFile::keep_when_interrupted() {
    if (kept_ || direct_) return;
    kept_ = true;
    keep_on_interrupt(temporary_, interrupted_, interrupted_message_);
}

// Ends the signal registration first, then does the same move in normal flow. Clearing temporary_
// afterwards keeps the destructor from deleting the rows.
bool OutputFile::keep_rows() {
    if (kept_) {
        forget_keep_on_interrupt();
        kept_ = false;
    }
    if (direct_ || written_ == 0 || temporary_.empty()) return false;
    if (!still_named(fd_, temporary_) || !move_without_replacing(temporary_.c_str(), interrupted_.c_str())) return false;
    forget_on_interrupt(temporary_);
    temporary_.clear();
    return true;
}

// With no rows appended, the temporary file takes the content and is placed itself. Otherwise the
// content goes to a second file, so that a full disk or a failed rename still leaves the measured
// rows to keep_rows().
bool OutputFile::commit(const std::string& content, std::string& error) {
    if (direct_) {
        // append() wrote nothing to a direct file, so the content goes out whole here.
        const int problem = write_all(fd_, content);
        if (problem != 0) error = failed("writing", problem);
        committed_ = problem == 0;
        return committed_;
    }
    std::string text = content;
    if (existing_ == Existing::append && had_file_) {
        std::string before;
        if (read_whole(path_, before) && !before.empty()) {
            if (before.back() != '\n') before += '\n';
            // The new header is dropped: "a,b\\n3,4" with new content "a,b\\n1,2\\n" gives
            // "a,b\\n3,4\\n1,2\\n", the missing newline added first.
            text = before + content.substr(first_line(content).size());
        }
    }
    if (written_ == 0) {
        if (const int problem = write_at(fd_, text, 0); problem != 0) {
            error = failed("writing", problem);
            return false;
        }
        return place(fd_, temporary_, error);
    }
    // The rows appended stay whole until the finished file is in place.
    finished_fd_ = create_beside(path_, "finished", finished_);
    if (finished_fd_ < 0) {
        error = failed("writing", errno);
        keep_rows();
        return false;
    }
    remove_on_interrupt(finished_);
    const int problem = write_at(finished_fd_, text, 0);
    if (problem != 0) error = failed("writing", problem);
    if (problem != 0 || !place(finished_fd_, finished_, error)) {
        discard(finished_fd_, finished_);
        keep_rows();
        return false;
    }
    // The finished file is in place, so the rows are no longer needed. Their registration ends
    // before discard() clears the string it points to.
    if (kept_) {
        forget_keep_on_interrupt();
        kept_ = false;
    }
    discard(fd_, temporary_);
    return true;
}

// Writes at the descriptor's own position and leaves written_ alone, while append() goes by
// written_ and does not move that position. The two are therefore not to be mixed in one file;
// this one pairs with commit_written().
bool OutputFile::write(std::string_view text, std::string& error) {
    if (const int problem = write_all(fd_, text); problem != 0) {
        error = failed("writing", problem);
        return false;
    }
    return true;
}

bool OutputFile::commit_written(std::string& error) {
    if (direct_) {
        committed_ = true;
        return true;
    }
    return place(fd_, temporary_, error);
}

// Each step guards the next: the name must still lead to the file written, the data must reach the
// disk before the name does, and the permissions are set before anyone can open the file under its
// final name. On failure the name stays registered, and discard() removes the file later unless
// its rows are kept.
bool OutputFile::place(int fd, std::string& name, std::string& error) {
    if (!still_named(fd, name)) {
        error = option_ + ": cannot write " + in_quotes(path_) +
                ": its temporary file was replaced by another while it was written";
        return false;
    }
    if (::fsync(fd) != 0) {
        error = failed("writing", errno);
        return false;
    }
    // Set through the descriptor, so a file swapped in under the name cannot receive the mode.
    if (had_file_ && ::fchmod(fd, mode_) != 0) {
        error = failed("keeping the permissions of", errno);
        return false;
    }
    const std::string appeared = option_ + ": " + in_quotes(path_) + " appeared while the run measured; it is kept as it is";
    if (had_file_) {
        // Only over a regular file: a link or a device put in its place is
        // replaced itself, never written through.
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = appeared;
            return false;
        }
        // rename() swaps the files in one step: a reader sees the old content or the new, never a
        // mixture. If the old file has vanished meanwhile, this simply creates the name.
        if (::rename(name.c_str(), path_.c_str()) != 0) {
            error = failed("placing the finished file at", errno);
            return false;
        }
    } else {
        // Refused where someone took the name meanwhile.
        if (!move_without_replacing(name.c_str(), path_.c_str())) {
            error = errno == EEXIST ? appeared : failed("placing the finished file at", errno);
            return false;
        }
    }
    forget_on_interrupt(name);
    name.clear();
    committed_ = true;
    return true;
}

void remove_on_interrupt(const std::string& path) {
    for (std::atomic<const char*>& slot : g_remove) {
        // Reset on each turn, because a failed exchange overwrites it with the value found in the
        // slot.
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path.c_str())) {
            install();
            return;
        }
    }
}

// Matches by address, not by text: the very string object that was registered must be passed,
// unchanged since then. An unknown path leaves the table and the count alone, so a second call
// does no harm.
void forget_on_interrupt(const std::string& path) {
    for (std::atomic<const char*>& slot : g_remove) {
        const char* mine = path.c_str();
        if (slot.compare_exchange_strong(mine, nullptr)) {
            uninstall();
            return;
        }
    }
}

void keep_on_interrupt(const std::string& from, const std::string& to, const std::string& message) {
    g_keep_to = to.c_str();
    g_keep_message = message.c_str();
    // Stored last, since the handler takes a non-null g_keep_from as the sign that the other two
    // are ready.
    g_keep_from = from.c_str();
    install();
}

void forget_keep_on_interrupt() {
    // The exchange makes a repeated call harmless: only the one that finds a registration lowers
    // the count.
    if (g_keep_from.exchange(nullptr)) uninstall();
}

namespace hooks {
void set_after_create_hook(void (*hook)(const std::string&)) { after_create_hook = hook; }
}  // namespace hooks

}  // namespace mqkit
