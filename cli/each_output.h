// The files of --output-each, written inside one folder held open: every
// name is resolved relative to the folder's descriptor, part by part, with
// no symbolic link followed (O_NOFOLLOW), so neither a value nor a link
// inside the folder can lead a file out of it.
//
// Rules:
//   - Folders on the way that are missing are created (mode 0777 less the
//     umask); one that is a symbolic link or not a folder is refused (ELOOP,
//     ENOTDIR).
//   - A file is written as --output writes a regular file: a temporary file
//     beside it (".plenwick-PID-N"), renamed over it once complete, so a
//     failure leaves the old file as it was and no temporary. An existing
//     file keeps its permission bits. With no_clobber the rename refuses an
//     existing name (RENAME_NOREPLACE) instead.
//   - Only regular files are written: an existing symbolic link, folder,
//     device, FIFO or socket at a file's name is refused (Look says which),
//     not followed.
//   - No file is synced on its own: Sync() syncs the folder's file system
//     once, at the end (syncfs), so a crash before it may leave some of the
//     new files empty or missing and some old ones not yet replaced, but
//     never a file half-written under its name on the file systems that
//     order the data before a rename (ext4's default, XFS, btrfs).
//
// On Windows (each_output_windows.cpp) names are resolved from the folder's
// path, part by part, and a folder or file that is a reparse point (a
// symbolic link, a junction) is refused as a link is. The folder and the
// last one a file went into are held open without delete sharing, so
// neither can be moved away under the run. A file is
// written beside its name and moved over it (MoveFileExW). Sync() flushes
// the folder's volume where the user may (an administrator); Windows gives
// other users no call for it, and then each file is only as durable as the
// system's lazy writer makes it.
//
// Errors are errno values; the caller names the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace plenwick::cli {

class FolderWriter {
 public:
  // The folder `path`, which must exist unless `create` (then it is made,
  // with its parents). Errors: the errno of open or mkdir.
  [[nodiscard]] static std::variant<FolderWriter, int> Open(const std::string& path, bool create);
  FolderWriter(FolderWriter&& other) noexcept;
  FolderWriter& operator=(FolderWriter&&) = delete;
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;
  ~FolderWriter();

  enum class Found { Nothing, RegularFile, NotRegular, BlockedFolder };
  // What is at `name` now (BlockedFolder: a folder on the way is a link or no
  // folder), without creating anything.
  [[nodiscard]] Found Look(std::string_view name) const;

  // Writes `bytes` to `name`; 0 or the errno of the step that failed
  // (EEXIST with no_clobber for an existing name).
  [[nodiscard]] int Write(std::string_view name, std::string_view bytes, bool no_clobber);

  // Syncs the folder's file system; 0 or errno.
  [[nodiscard]] int Sync() const;

 private:
  explicit FolderWriter(int fd) : fd_(fd) {}
  // The folder that holds `name` (its parts but the last), opened without
  // following links, created when `create`; -errno on failure. The last one
  // opened is kept for the next file in the same folder.
  int FolderOf(std::string_view name, bool create);

  int fd_ = -1;
  int cached_fd_ = -1;
  std::string cached_;  // the folder part cached_fd_ is open on
  unsigned long next_temporary_ = 0;
  std::string path_;  // the folder as named (Windows resolves names from it)
};

// Unlinks the temporary file being written, if any. Async-signal-safe: for
// the handler of the signals that end the run.
void RemovePendingEachTemporary() noexcept;

}  // namespace plenwick::cli
