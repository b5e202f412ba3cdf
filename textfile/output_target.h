// How a result is written to a path the user named, decided from what is at
// that path now, and the writer that follows the decision: the POSIX one
// (output_target.cpp) and the Windows one (output_target_windows.cpp), which
// keeps the same rules where Windows has the same things. The command line
// and the window's Save both write through OutputFile.
//
// Rules:
//   - Nothing there, or a regular file with one name: write a temporary file
//     in the same folder and rename it over the target (atomic: a failed or
//     interrupted write leaves the old file as it was), then sync the folder
//     so the rename outlives a power cut. The temporary file has no name
//     while it is written where the file system offers O_TMPFILE, otherwise
//     a short one (".plenwick-XXXXXX"); both are made relative to the
//     folder's descriptor, so a name of NAME_MAX bytes and a path of
//     PATH_MAX - 1 bytes work.
//   - A symbolic link: the chain is followed to its final target, which is
//     written by these same rules; the links stay links. A dangling link
//     creates the file it points to.
//   - A regular file with more than one hard link: written in place
//     (truncated, then written), so every name sees the new text. Such a write
//     is NOT atomic: a failure part-way leaves the file cut short, and the
//     error says so (FileError::incomplete).
//   - A regular file that the user may write but not replace: one of another
//     user in a sticky folder (such as /tmp) that neither the folder nor the
//     file belongs to the user, who is not root. The kernel refuses the
//     rename there, so it is written in place as a hard-linked file is.
//   - A character or block device, a FIFO or a socket: opened for writing and
//     written directly; no temporary file, no rename.
//   - One of this process's own descriptors named through /proc
//     (/dev/stdout, /dev/fd/N, /proc/self/fd/N): written through that
//     descriptor, as the shell's >&N would, whatever it is open on (a pipe, a
//     socket, a deleted file). Another link in /proc is opened as the kernel
//     resolves it, never by its text.
//   - A folder: an error (EISDIR).
//   - An existing regular file keeps its permission bits, and its owner and
//     group where the process may set them (as root); one the user may not
//     write is refused (EACCES, EROFS, EPERM from faccessat) before anything
//     is written, as a shell's redirection would refuse it.
//   - Once the new file is renamed into place its folder is synced. When that
//     sync fails the text is in place all the same, but the new name may not
//     outlive a power cut: Commit() fails with FileError::replaced set.
//
// On Windows (paths are UTF-8, turned into UTF-16 for the system):
//   - A regular file is replaced through a temporary file beside it,
//     flushed (FlushFileBuffers) and moved over the target with
//     MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). One
//     with more than one hard link is written in place. A read-only file is
//     refused (EACCES). Links are followed by the system, which writes their
//     target; the permission bits and owner are the new file's own.
//   - The devices NUL and CON (with or without a colon or an extension, in
//     any case, alone or as the last part of a path) and \\.\ paths are
//     written directly.
//   - No path names one of the process's descriptors.
//
// Errors are values naming the file (the path as given) and the system's
// errno (a Windows error code turned into its errno); each program words
// them in its own language.
//
// Example:
//   std::variant<OutputFile, FileError> out = OutputFile::Open("link-to-/dev/null");
//   // out holds an OutputFile writing /dev/null directly; the link is kept.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include <cstdint>
#include <string>
#include <variant>

namespace plenwick {

enum class WriteStrategy {
  ReplaceAtomically,  // a temporary file beside the target, renamed over it
  WriteInPlace,       // a hard-linked regular file: truncated and rewritten
  WriteDirectly,      // a device, FIFO, socket or open descriptor: written as it is
};

struct FileError {
  std::string path;         // as the user named it
  int error = 0;            // errno
  bool incomplete = false;  // the file was cut short in place and holds part of the new text
  bool replaced = false;    // the file holds the whole new text; only syncing its folder failed
  std::string folder;       // set when the temporary file could not be made in this folder
};

struct OutputTarget {
  WriteStrategy strategy = WriteStrategy::ReplaceAtomically;
  std::string finalPath;  // links resolved; the file that is written
  int descriptor = -1;    // >= 0: the path names this process's own descriptor, written through it
  bool exists = false;    // finalPath names an existing file
  bool fifo = false;      // ...which is a FIFO
  uint32_t mode = 0;      // when it exists: its permission bits (07777)
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t device = 0;  // ...and its identity (on Windows the volume and file index)
  uint64_t inode = 0;
};

// Decides how to write `path` (see the rules above). Fails with EISDIR for a
// folder, ELOOP for a link chain of more than 40 links, the faccessat error
// for an existing regular file the user may not write, EBADF for a closed
// descriptor of this process, or the lstat/readlink/stat error of a path
// that cannot be inspected.
[[nodiscard]] std::variant<OutputTarget, FileError> InspectOutputTarget(const std::string& path);

// Gives `fd`, a file that replaces `target`, the target's owner and group
// (where the process may: EPERM is not an error) and permission bits. Does
// nothing when `fd` is the target itself (a write in place), nor on Windows.
// Returns 0 or the errno of the call that failed.
[[nodiscard]] int KeepOwnerAndMode(int fd, const OutputTarget& target);

struct OpenOptions {
  // An existing file the user may write in a folder that takes no new file
  // (EACCES, EPERM) is written in place instead of refused. Not atomic.
  bool inPlaceWhenFolderRefuses = false;
  // A FIFO that nobody reads fails at once with ENXIO instead of waiting
  // for a reader (for a caller that must not block).
  bool failWithoutReader = false;
};

// An output file open for writing. Destroying it without a successful
// Commit() removes the temporary file (an existing target stays as it was).
// One temporary file at a time per process: RemovePendingTemporaryFile()
// relies on it.
class OutputFile {
 public:
  [[nodiscard]] static std::variant<OutputFile, FileError> Open(const std::string& path, OpenOptions options = {});
  // The same for a target InspectOutputTarget(path) has just given, for a
  // caller that looks at it first.
  [[nodiscard]] static std::variant<OutputFile, FileError> Open(const std::string& path, OutputTarget target,
                                                                OpenOptions options = {});

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] WriteStrategy strategy() const { return strategy_; }

  // Flushes to disk where that means anything, closes, puts a temporary file
  // in place and syncs its folder. After a failure the target is as it was
  // (atomic strategy), as far as it was written (in place), or, when only the
  // folder's sync failed (FileError::replaced), the new text. The
  // TerminatingSignals() wait while the temporary file is renamed, so a
  // handler sees either a pending temporary file or a committed output.
  [[nodiscard]] std::variant<std::monostate, FileError> Commit();

  // The error for a write to fd() that failed with `error`; discards the
  // output as the destructor would, and tells whether the target was left
  // with part of the text.
  [[nodiscard]] FileError WriteFailed(int error);

 private:
  OutputFile(std::string path, OutputTarget target, WriteStrategy strategy, int fd, int folder_fd,
             bool named_temporary);
  FileError Failure(int error);
  void Discard() noexcept;

  std::string path_;  // as named, for messages
  OutputTarget target_;
  WriteStrategy strategy_;  // the target's, or WriteInPlace after the fallback
  int fd_ = -1;
  int folderFd_ = -1;            // atomic strategy: the target's folder
  bool namedTemporary_ = false;  // the temporary file has the pending name
};

#ifndef _WIN32
// The signals whose default action ends the process and that a handler can
// answer by removing a temporary file: those from a terminal, kill, timers
// and pipes (SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, the
// real-time signals, ...). Left out: SIGKILL and SIGSTOP, which nothing can
// catch; the program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS), left to their default actions and the sanitizers; and SIGXFSZ,
// which a writer ignores so that a write past the size limit fails with
// EFBIG instead.
[[nodiscard]] sigset_t TerminatingSignals() noexcept;
#endif

// Unlinks the temporary file of an OutputFile that is being written, if it
// has a name. Async-signal-safe: for a handler of the TerminatingSignals()
// that then re-raises the signal (on Windows, for a console control handler).
void RemovePendingTemporaryFile() noexcept;

// Whether an OutputFile of this process has been committed: its text is in
// place, so an interrupting signal has nothing left to undo.
// Async-signal-safe.
[[nodiscard]] bool OutputCommitted() noexcept;

}  // namespace plenwick
