#include "textfile/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <random>
#include <utility>

namespace plenwick {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links
constexpr char kTemporaryStem[] = ".plenwick-";

// The name of the temporary file being written, for the signal handler.
// `g_pendingSet` is cleared before the buffer changes and set after.
char g_pendingName[PATH_MAX + sizeof(kTemporaryStem) + 8];
volatile sig_atomic_t g_pendingSet = 0;

void SetPending(const std::string& name) {
  g_pendingSet = 0;
  if (name.size() >= sizeof(g_pendingName)) return;
  std::memcpy(g_pendingName, name.c_str(), name.size() + 1);
  g_pendingSet = 1;
}

void ClearPending() { g_pendingSet = 0; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows a chain of symbolic links to the path it ends at, which need not
// exist. Fails with ELOOP beyond kMaxLinks.
std::variant<std::string, int> FollowLinks(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return errno;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxLinks) return ELOOP;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG;  // grew while read
    target.resize(static_cast<size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
}

// A short name in `folder` that does not exist yet, for a temporary file.
std::string TemporaryName(const std::string& folder) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = folder + "/" + kTemporaryStem;
  for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % (sizeof(kLetters) - 1)]);
  return name;
}

bool Unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

std::string FileError::Describe() const { return "cannot write '" + path + "': " + std::strerror(error); }

std::variant<OutputTarget, FileError> InspectOutputTarget(const std::string& path) {
  auto fail = [&](int error) { return FileError{path, error}; };
  std::variant<std::string, int> followed = FollowLinks(path);
  if (const int* error = std::get_if<int>(&followed)) return fail(*error);
  OutputTarget target;
  target.finalPath = std::get<std::string>(std::move(followed));
  struct stat st {};
  if (::stat(target.finalPath.c_str(), &st) != 0) {
    if (errno != ENOENT) return fail(errno);
    return target;  // a new file
  }
  target.exists = true;
  target.mode = st.st_mode & 07777;
  target.owner = st.st_uid;
  target.group = st.st_gid;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    target.strategy = WriteStrategy::WriteDirectly;
    return target;
  }
  if (::faccessat(AT_FDCWD, target.finalPath.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
  target.strategy = st.st_nlink > 1 ? WriteStrategy::WriteInPlace : WriteStrategy::ReplaceAtomically;
  return target;
}

int KeepOwnerAndMode(int fd, const OutputTarget& target) {
  // Root keeps the owner of the file it replaces; anyone else cannot give a
  // file away, and the file is then theirs, as a shell's would be. Owner
  // first: fchown clears set-user-ID and set-group-ID bits.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (target.exists && st.st_dev == target.device && st.st_ino == target.inode) return 0;
  if (target.exists && ::fchown(fd, target.owner, target.group) != 0 && errno != EPERM) return errno;
  if (::fchmod(fd, target.mode) != 0) return errno;
  return 0;
}

std::variant<OutputFile, FileError> OutputFile::Open(const std::string& path) {
  std::variant<OutputTarget, FileError> inspected = InspectOutputTarget(path);
  if (FileError* error = std::get_if<FileError>(&inspected)) return *error;
  OutputTarget target = std::get<OutputTarget>(std::move(inspected));
  auto fail = [&](int error) { return FileError{path, error}; };

  if (target.strategy != WriteStrategy::ReplaceAtomically) {
    const int flags = O_WRONLY | O_CLOEXEC | (target.strategy == WriteStrategy::WriteInPlace ? O_TRUNC : 0);
    const int fd = ::open(target.finalPath.c_str(), flags);
    if (fd < 0) return fail(errno);
    return OutputFile(path, std::move(target), fd, false);
  }

  mode_t mode = target.mode;
  if (!target.exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::string folder = FolderOf(target.finalPath);
  bool named = false;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && Unsupported(errno)) {
    // No unnamed files here: a short name, registered before it exists so an
    // interrupting signal can remove it.
    std::string name = folder + "/" + kTemporaryStem + "XXXXXX";
    SetPending(name);
    if (g_pendingSet) fd = ::mkostemp(g_pendingName, O_CLOEXEC);
    named = fd >= 0;
    if (!named) ClearPending();
  }
  if (fd < 0) return fail(errno);
  target.mode = mode;
  OutputFile file(path, std::move(target), fd, named);
  if (const int error = KeepOwnerAndMode(fd, file.target_); error != 0) return fail(error);
  return file;
}

OutputFile::OutputFile(std::string path, OutputTarget target, int fd, bool named_temporary)
    : path_(std::move(path)), target_(std::move(target)), fd_(fd), namedTemporary_(named_temporary) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      fd_(std::exchange(other.fd_, -1)),
      namedTemporary_(std::exchange(other.namedTemporary_, false)) {}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (namedTemporary_) {
    ClearPending();
    ::unlink(g_pendingName);
    namedTemporary_ = false;
  }
}

std::variant<std::monostate, FileError> OutputFile::Commit() {
  auto fail = [&](int error) {
    Discard();
    return FileError{path_, error};
  };
  if (fd_ < 0) return fail(EBADF);
  // Devices and FIFOs have nothing to flush (fsync fails with EINVAL).
  if (target_.strategy != WriteStrategy::WriteDirectly && ::fsync(fd_) != 0) return fail(errno);
  if (target_.strategy != WriteStrategy::ReplaceAtomically) {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return fail(errno);
    return std::monostate{};
  }
  if (!namedTemporary_) {
    // Give the unnamed file a short name, then rename it over the target:
    // linkat cannot replace an existing name.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    const std::string folder = FolderOf(target_.finalPath);
    for (int attempt = 0;; ++attempt) {
      SetPending(TemporaryName(folder));
      namedTemporary_ = true;
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, g_pendingName, AT_SYMLINK_FOLLOW) == 0) break;
      const int error = errno;
      namedTemporary_ = false;
      ClearPending();
      if (error != EEXIST || attempt == 100) return fail(error);
    }
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return fail(errno);
  if (::rename(g_pendingName, target_.finalPath.c_str()) != 0) return fail(errno);
  namedTemporary_ = false;
  ClearPending();
  return std::monostate{};
}

void RemovePendingTemporaryFile() noexcept {
  if (g_pendingSet) ::unlink(g_pendingName);
}

}  // namespace plenwick
