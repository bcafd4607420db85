#pragma once
// What keeps two runs, or a signal, from spoiling an output file: a lock
// beside the final path that a second run writing the same file cannot take,
// and the partial files a SIGINT or SIGTERM removes (or, for the rows measured
// so far, renames to a name of their own) before the run ends.

#include <string>

namespace mqkit::mqbench {

// An exclusive flock on PATH.lock, the file holding the owner's process id;
// removed with the lock. Throws UsageError naming `option` when another
// process holds it or the directory cannot take the file.
class FileLock {
public:
    FileLock(const std::string& option, const std::string& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    std::string path_;
    int descriptor_ = -1;
};

// While registered, a SIGINT or SIGTERM removes `path` before the process ends
// with that signal. The handlers are installed while anything is registered
// (the previous ones restored after). `path` must outlive its registration.
void remove_on_interrupt(const std::string& path);
void forget_on_interrupt(const std::string& path);

// While registered, a SIGINT or SIGTERM renames `from` to `to` (before any
// removal) and writes `message` to standard error. One at a time; the strings
// must outlive the registration.
void keep_on_interrupt(const std::string& from, const std::string& to, const std::string& message);
void forget_keep_on_interrupt();

}  // namespace mqkit::mqbench
