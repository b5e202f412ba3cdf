/*
 * Writes files inside one folder descriptor that Open obtains first; Look and Write then resolve
 * each name from it part by part, and Sync runs once at the end. FolderOf walks and creates the
 * folders on the way, keeping the last folder opened for reuse. Write creates an exclusive
 * temporary beside the target, fills it, copies the old mode and renames it over the name. The
 * temporary's folder and name sit in globals while it exists, so a signal handler can unlink it
 * through RemovePendingEachTemporary.
 */
#include "cli/each_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "textfile/write_all.h"

namespace plenwick::cli {
namespace {

// The temporary file being written, for the signal handler: its folder's
// descriptor and its name, set before it is created and cleared once it is
// renamed or removed.
volatile sig_atomic_t g_pending_folder = -1;
// Holds ".plenwick-PID-N" as snprintf formats it, truncated to fit if needed.
char g_pending_name[64];

// With O_DIRECTORY and O_NOFOLLOW a link fails with ELOOP and a non-folder with ENOTDIR.
int OpenFolderAt(int at, const std::string& part) {
  return ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::variant<FolderWriter, int> FolderWriter::Open(const std::string& path, bool create) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    // Made part by part, as mkdir -p does.
    std::string made;
    size_t from = 0;
    // Makes each prefix in turn: "a/b" makes "a", then "a/b"; EEXIST is accepted so existing parts
    // pass.
    while (from <= path.size()) {
      const size_t end = std::min(path.find('/', from), path.size());
      made = path.substr(0, end);
      if (!made.empty() && ::mkdir(made.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      from = end + 1;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return errno;
  return FolderWriter(fd);
}

// The moved-from object gets -1 descriptors, so its destructor closes nothing.
FolderWriter::FolderWriter(FolderWriter&& other) noexcept
    : fd_(other.fd_),
      cached_fd_(other.cached_fd_),
      cached_(std::move(other.cached_)),
      next_temporary_(other.next_temporary_) {
  other.fd_ = -1;
  other.cached_fd_ = -1;
}

FolderWriter::~FolderWriter() {
  if (cached_fd_ >= 0) ::close(cached_fd_);
  if (fd_ >= 0) ::close(fd_);
}

int FolderWriter::FolderOf(std::string_view name, bool create) {
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return fd_;
  const std::string_view folder = name.substr(0, slash);
  if (cached_fd_ >= 0 && folder == cached_) return cached_fd_;
  int at = fd_;
  size_t from = 0;
  for (;;) {
    const size_t end = std::min(folder.find('/', from), folder.size());
    const std::string part(folder.substr(from, end - from));
    int next = OpenFolderAt(at, part);
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST)
        next = -1;
      else
        next = OpenFolderAt(at, part);
    }
    // errno is saved before close, which may change it.
    const int error = errno;
    // Each intermediate descriptor is closed once the next is open; fd_ is never closed here.
    if (at != fd_) ::close(at);
    if (next < 0) return -error;  // ELOOP: a symbolic link; ENOTDIR: no folder
    at = next;
    if (end == folder.size()) break;
    from = end + 1;
  }
  if (!create) return at;  // Look's: closed by the caller
  // With create, the result is owned by this object and replaces the cached one.
  if (cached_fd_ >= 0) ::close(cached_fd_);
  cached_fd_ = at;
  cached_.assign(folder);
  return at;
}

FolderWriter::Found FolderWriter::Look(std::string_view name) const {
  const size_t slash = name.rfind('/');
  int at = fd_;
  if (slash != std::string_view::npos) {
    // Without creating: a missing folder means nothing is there.
    const std::string folder(name.substr(0, slash));
    size_t from = 0;
    for (;;) {
      const size_t end = std::min(folder.find('/', from), folder.size());
      const int next = OpenFolderAt(at, folder.substr(from, end - from));
      const int error = errno;
      if (at != fd_) ::close(at);
      // A missing folder means nothing is there; any other failure means a folder on the way is
      // blocked.
      if (next < 0) return error == ENOENT ? Found::Nothing : Found::BlockedFolder;
      at = next;
      if (end == folder.size()) break;
      from = end + 1;
    }
  }
  struct stat st {};
  const std::string last(slash == std::string_view::npos ? name : name.substr(slash + 1));
  // Without following links, a symbolic link to a regular file is reported as NotRegular.
  const int rc = ::fstatat(at, last.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  const int error = errno;
  if (at != fd_) ::close(at);
  if (rc != 0) return error == ENOENT ? Found::Nothing : Found::NotRegular;
  return S_ISREG(st.st_mode) ? Found::RegularFile : Found::NotRegular;
}

int FolderWriter::Write(std::string_view name, std::string_view bytes, bool no_clobber) {
  const int folder = FolderOf(name, true);
  if (folder < 0) return -folder;
  const size_t slash = name.rfind('/');
  const std::string last(slash == std::string_view::npos ? name : name.substr(slash + 1));
  struct stat old {};
  const bool exists = ::fstatat(folder, last.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && no_clobber) return EEXIST;
  if (exists && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : ELOOP;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Names run ".plenwick-1234-0", "-1", and so on; the counter keeps rising across writes, and
    // up to 100 names are tried while they already exist.
    std::snprintf(g_pending_name, sizeof g_pending_name, ".plenwick-%ld-%lu", static_cast<long>(::getpid()),
                  next_temporary_++);
    // Set before the file is created, so a signal arriving just after creation still finds it.
    g_pending_folder = folder;
    fd = ::openat(folder, g_pending_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      g_pending_folder = -1;
      if (errno != EEXIST) return errno;
    }
  }
  if (fd < 0) return EEXIST;
  int error = WriteAll(fd, bytes);
  // An existing file's permission bits are copied; a new one keeps 0666 less the umask.
  if (error == 0 && exists && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // RENAME_NOREPLACE also refuses a name that appeared after the earlier check.
    const unsigned flags = no_clobber ? RENAME_NOREPLACE : 0;
    if (::renameat2(folder, g_pending_name, folder, last.c_str(), flags) != 0) error = errno;
  }
  // On any failure the temporary is removed, leaving the old file untouched.
  if (error != 0) ::unlinkat(folder, g_pending_name, 0);
  g_pending_folder = -1;
  return error;
}

// syncfs flushes the whole file system holding the folder, not just these files.
int FolderWriter::Sync() const { return ::syncfs(fd_) == 0 ? 0 : errno; }

void RemovePendingEachTemporary() noexcept {
  // The global is read once, and only unlinkat is called, which is allowed inside a signal
  // handler.
  const int folder = g_pending_folder;
  if (folder >= 0) ::unlinkat(folder, g_pending_name, 0);
}

}  // namespace plenwick::cli
