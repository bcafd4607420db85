/*
 * Protects output files with a lock file beside the path and with a handler for SIGINT and SIGTERM
 * that cleans up before the process dies. Registrations store bare character pointers in global
 * atomics, which the handler reads, so the registered strings must stay alive and unchanged until
 * they are forgotten. A count of registrations decides when the handlers go in and when the
 * earlier ones return. FileLock registers its own lock file the same way.
 */
#include "mqbench/file_guard.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "mqbench/lists.hpp"

namespace mqkit::mqbench {

namespace {

// Read by the signal handler, so plain pointers in lock-free atomics.
constexpr int kSlots = 32;
// A null slot is free; otherwise it points into the caller's string.
std::atomic<const char*> g_remove[kSlots];
std::atomic<const char*> g_keep_from{nullptr}, g_keep_to{nullptr}, g_keep_message{nullptr};
// Counts the removal paths and the kept file together; the handler does not use it.
int g_registered = 0;
struct sigaction g_previous_int, g_previous_term;

// Restricted to calls that are allowed inside a signal handler: no allocation, no streams, no
// locks.
extern "C" void on_signal(int signal) {
    if (const char* from = g_keep_from.load()) {
        // Renaming comes before the removals because `from` may be registered for removal too;
        // once renamed, its old path has nothing left to unlink.
        if (::rename(from, g_keep_to.load()) == 0) {
            const char* message = g_keep_message.load();
            const ssize_t written = ::write(STDERR_FILENO, message, std::strlen(message));
            (void)written;
        }
    }
    for (std::atomic<const char*>& slot : g_remove)
        if (const char* path = slot.load()) ::unlink(path);
    // With the default action back, the raised signal ends the process as if it had never been
    // caught, so the parent sees the true cause.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void install() {
    // Only the first registration installs; a second pass would save on_signal itself as the
    // previous handler.
    if (g_registered++ > 0) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Each of the two signals is held back while the other is handled, so the cleanup is not
    // entered twice.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &g_previous_int);
    ::sigaction(SIGTERM, &action, &g_previous_term);
}

void uninstall() {
    if (--g_registered > 0) return;
    ::sigaction(SIGINT, &g_previous_int, nullptr);
    ::sigaction(SIGTERM, &g_previous_term, nullptr);
}

// "4242\n" becomes " (process 4242)"; a file that is still empty adds nothing to the message.
std::string owner_of(int descriptor) {
    char text[32] = {};
    const ssize_t got = ::pread(descriptor, text, sizeof text - 1, 0);
    std::string pid = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.empty() ? "" : " (process " + pid + ")";
}

}  // namespace

FileLock::FileLock(const std::string& option, const std::string& path) : path_(path + ".lock") {
    const std::string unwritable = option + ": cannot write \"" + path + "\" (its directory is missing or not writable)";
    // A holder unlinks the file before it lets go: retry when the file locked
    // is not the one at the path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Opened without truncation, since the lock is not held yet and the file may contain the
        // holder's id.
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) throw UsageError(unwritable);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string owner = owner_of(fd);
            ::close(fd);
            throw UsageError(option + ": \"" + path + "\" is being written by another mqbench run" + owner +
                             "; wait for it or name another file");
        }
        struct stat held {}, named {};
        // Without comparing device and inode, this run could hold a lock on an unlinked file while
        // another run locks a new file at the same path.
        if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            descriptor_ = fd;
            const std::string pid = std::to_string(::getpid()) + "\n";
            // Truncated first, so that a short id does not keep the tail of a longer one left
            // behind.
            const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
            (void)noted;  // the id only helps a second run's message
            // Registers the member and not a temporary, because only the pointer is stored.
            remove_on_interrupt(path_);
            return;
        }
        ::close(fd);
    }
    throw UsageError(unwritable);
}

// The order matters: the handler forgets the path before the string dies, and the file goes before
// the lock is released, or the unlink could hit a file that another run has just locked.
FileLock::~FileLock() {
    forget_on_interrupt(path_);
    ::unlink(path_.c_str());  // while still held
    ::close(descriptor_);
}

void remove_on_interrupt(const std::string& path) {
    for (std::atomic<const char*>& slot : g_remove) {
        // Reset for each slot, because a failed exchange overwrites it with the slot's value.
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path.c_str())) {
            install();
            return;
        }
    }
}

void forget_on_interrupt(const std::string& path) {
    for (std::atomic<const char*>& slot : g_remove) {
        const char* mine = path.c_str();
        // Compares pointers, not text: pass the same string object that was registered. An unknown
        // path leaves the count alone.
        if (slot.compare_exchange_strong(mine, nullptr)) {
            uninstall();
            return;
        }
    }
}

void keep_on_interrupt(const std::string& from, const std::string& to, const std::string& message) {
    g_keep_to = to.c_str();
    g_keep_message = message.c_str();
    // Stored last: the handler tests this pointer first, and once it is set the target and the
    // message are there too.
    g_keep_from = from.c_str();
    install();
}

void forget_keep_on_interrupt() {
    // The exchange makes a repeated call harmless, as the count drops only if something was
    // registered.
    if (g_keep_from.exchange(nullptr)) uninstall();
}

}  // namespace mqkit::mqbench
