#pragma once
// What keeps two runs, a signal, a full disk or a planted link from spoiling
// an output file. A file is staged under a hidden temporary name beside it
// (created exclusively, never through a link, so no result glob takes it in)
// and written through its descriptor; it is placed only over a regular file
// or nothing, and only when the name still holds the file written. A lock
// beside the final path keeps a second run from writing the same file.
// Standard output (`-`), a device and a FIFO are written straight through.
// SIGINT, SIGTERM and SIGHUP remove the temporary files (the rows measured so
// far renamed to a name of their own) before the run ends.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/program.hpp"

namespace mqkit {

// An exclusive flock on PATH.lock, the file holding the owner's process id
// and host; removed with the lock. Throws UsageError naming `option` when
// another process holds it, when the name is a link or a file of another
// user's, or when the directory cannot take the file.
class FileLock {
public:
    FileLock(const std::string& program, const std::string& option, const std::string& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    std::string path_;
    int descriptor_ = -1;
};

// What an existing regular file at the path gets.
enum class Existing {
    refuse,   // a UsageError: results are not replaced without a word
    replace,  // --force: replaced, keeping its permissions
    append,   // --append: the new rows added after its own (CSV of the same header)
};

// An output file. The constructor refuses at once (UsageError naming
// `option`) what cannot be written: a folder, a link to a regular file, an
// existing file unless `existing` allows it, a read-only one in any case, an
// unwritable folder, a path another run is writing. append() adds rows to the
// temporary file as they are measured; commit() writes the finished content
// and places it. A file never committed is removed, also when a signal ends
// the run.
class OutputFile {
public:
    OutputFile(std::string program, std::string option, std::string path, Existing existing = Existing::refuse,
               const std::string& csv_header_line = "");
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    const std::string& path() const { return path_; }
    // Written straight through: standard output, a device, a FIFO.
    bool direct() const { return direct_; }
    // The descriptor a child process (the plot script) writes the content to.
    int descriptor() const { return fd_; }

    // Adds `text` to the temporary file at once (nothing for a direct file);
    // false with `error` naming the file and the reason when writing fails,
    // what was written before left whole.
    bool append(const std::string& text, std::string& error);
    // From now on a signal keeps what was appended, under interrupted_path(),
    // instead of removing it.
    void keep_when_interrupted();
    const std::string& interrupted_path() const { return interrupted_; }
    // What a signal writes to standard error once the rows are kept; before
    // keep_when_interrupted().
    void set_interrupted_message(std::string message) {
        if (!kept_) interrupted_message_ = std::move(message);
    }
    // Moves the rows appended so far to interrupted_path(); false when there
    // are none or they cannot be moved.
    bool keep_rows();

    // Writes `content` and places the file; false with `error` set. The rows
    // appended stay under interrupted_path() when it fails.
    bool commit(const std::string& content, std::string& error);
    // The content was written through descriptor() by someone else, or by
    // write(), which adds `text` after what is there (false with `error`).
    bool write(std::string_view text, std::string& error);
    bool commit_written(std::string& error);

private:
    bool place(int fd, std::string& name, std::string& error);
    void discard(int& fd, std::string& name);
    std::string failed(const std::string& doing, int error) const;

    std::string program_, option_, path_;
    Existing existing_;
    bool direct_ = false, standard_output_ = false;
    bool had_file_ = false;
    mode_t mode_ = 0;          // of the file replaced
    std::string appended_to_;  // the existing file's content, for --append
    std::string lock_path_;
    std::unique_ptr<FileLock> lock_;
    std::string temporary_, interrupted_, interrupted_message_;
    int fd_ = -1;
    std::string finished_;  // the finished content, when rows were appended
    int finished_fd_ = -1;
    off_t written_ = 0;  // bytes of whole rows in the temporary file
    bool committed_ = false, kept_ = false;
};

// While registered, a SIGINT, SIGTERM or SIGHUP removes `path` before the
// process ends with that signal. The handlers are installed while anything is
// registered (the previous ones restored after). `path` must outlive its
// registration.
void remove_on_interrupt(const std::string& path);
void forget_on_interrupt(const std::string& path);

// While registered, a SIGINT, SIGTERM or SIGHUP moves `from` to `to` (before
// any removal; never over an existing file) and writes `message` to standard
// error. One at a time; the strings must outlive the registration.
void keep_on_interrupt(const std::string& from, const std::string& to, const std::string& message);
void forget_keep_on_interrupt();

// The host name for messages ("" when unknown).
std::string host_name();

namespace hooks {
// Called with the temporary file's path right after its creation: tests
// replace the file there, as another user could.
void set_after_create_hook(void (*hook)(const std::string& temporary_path));
}  // namespace hooks

}  // namespace mqkit
