#include "textfile/output_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

namespace plenwick {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links
constexpr char kTemporaryStem[] = ".plenwick-";

// The temporary file being written, for the signal handler: a name in the
// folder `g_pendingFolder`. `g_pendingSet` is cleared before the name
// changes and set after.
char g_pendingName[NAME_MAX + 1];
volatile sig_atomic_t g_pendingFolder = -1;
volatile sig_atomic_t g_pendingSet = 0;
volatile sig_atomic_t g_committed = 0;

void SetPending(int folder_fd, const std::string& name) {
  g_pendingSet = 0;
  if (name.size() >= sizeof(g_pendingName)) return;
  std::memcpy(g_pendingName, name.c_str(), name.size() + 1);
  g_pendingFolder = folder_fd;
  g_pendingSet = 1;
}

void ClearPending() { g_pendingSet = 0; }

// Holds back the TerminatingSignals() for one scope, so their handlers see a
// temporary file and its pending name change together.
class InterruptionsHeld {
 public:
  InterruptionsHeld() {
    const sigset_t set = TerminatingSignals();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~InterruptionsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

 private:
  sigset_t saved_{};
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OnProcfs(const std::string& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// N when `path` is /proc/<this process>/fd/N however it is reached
// (/proc/self/fd/N, /dev/fd/N), else -1.
int OwnDescriptor(const std::string& path) {
  const std::string name = NameOf(path);
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
  char resolved[PATH_MAX];
  if (::realpath(FolderOf(path).c_str(), resolved) == nullptr) return -1;
  if (std::string(resolved) != "/proc/" + std::to_string(::getpid()) + "/fd") return -1;
  return std::atoi(name.c_str());
}

struct Followed {
  std::string path;
  bool procLink = false;  // a link in /proc, to be resolved by the kernel
  int descriptor = -1;    // ...naming this process's own descriptor
};

// Follows a chain of symbolic links to the path it ends at, which need not
// exist. A link in /proc ends the walk: its text ("pipe:[123]",
// "/x (deleted)") is no path. Fails with ELOOP beyond kMaxLinks.
std::variant<Followed, int> FollowLinks(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return Followed{path};
      return errno;
    }
    if (!S_ISLNK(st.st_mode)) return Followed{path};
    if (OnProcfs(FolderOf(path))) return Followed{path, true, OwnDescriptor(path)};
    if (hops == kMaxLinks) return ELOOP;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG;  // grew while read
    target.resize(static_cast<size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
}

// A short name that is not likely to exist yet, for a temporary file.
std::string TemporaryName() {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = kTemporaryStem;
  for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % (sizeof(kLetters) - 1)]);
  return name;
}

bool Unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// fsync, where it means anything: pipes, sockets and most character devices
// answer EINVAL, a folder opened without read permission EBADF.
int Sync(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EBADF || errno == EROFS) return 0;
  return errno;
}

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Whether the kernel refuses to replace the file `st` at `path` because its
// folder is sticky: only the file's owner, the folder's owner and root may
// remove or replace a name there. (A user with CAP_FOWNER who is not root is
// taken as any other user: the file is then written in place, which is
// correct, only not atomic.)
bool RenameRefusedInStickyFolder(const std::string& path, const struct stat& st) {
  const uid_t user = ::geteuid();
  if (user == 0 || st.st_uid == user) return false;
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return false;
  return (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != user;
}

}  // namespace

sigset_t TerminatingSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR}) {
    sigaddset(&set, signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) sigaddset(&set, signal_number);
  return set;
}

std::variant<OutputTarget, FileError> InspectOutputTarget(const std::string& path) {
  auto fail = [&](int error) { return FileError{path, error, false, false, {}}; };
  std::variant<Followed, int> followed = FollowLinks(path);
  if (const int* error = std::get_if<int>(&followed)) return fail(*error);
  const Followed& end = std::get<Followed>(followed);
  OutputTarget target;
  target.finalPath = end.path;
  target.descriptor = end.descriptor;
  struct stat st {};
  const int rc = end.descriptor >= 0 ? ::fstat(end.descriptor, &st) : ::stat(target.finalPath.c_str(), &st);
  if (rc != 0) {
    // A link in /proc to nothing is not a place to create a file.
    if (errno != ENOENT || end.procLink) return fail(errno);
    return target;  // a new file
  }
  target.exists = true;
  target.fifo = S_ISFIFO(st.st_mode);
  target.mode = st.st_mode & 07777;
  target.owner = st.st_uid;
  target.group = st.st_gid;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode) || end.descriptor >= 0) {
    target.strategy = WriteStrategy::WriteDirectly;
    return target;
  }
  if (::faccessat(AT_FDCWD, target.finalPath.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
  // A file reached through another process's descriptor has no folder entry
  // of its own to replace.
  const bool in_place = st.st_nlink > 1 || end.procLink || RenameRefusedInStickyFolder(target.finalPath, st);
  target.strategy = in_place ? WriteStrategy::WriteInPlace : WriteStrategy::ReplaceAtomically;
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

std::variant<OutputFile, FileError> OutputFile::Open(const std::string& path, OpenOptions options) {
  std::variant<OutputTarget, FileError> inspected = InspectOutputTarget(path);
  if (FileError* error = std::get_if<FileError>(&inspected)) return *error;
  return Open(path, std::get<OutputTarget>(std::move(inspected)), options);
}

std::variant<OutputFile, FileError> OutputFile::Open(const std::string& path, OutputTarget target,
                                                     OpenOptions options) {
  auto fail = [&](int error) { return FileError{path, error, false, false, {}}; };
  g_committed = 0;

  if (target.descriptor >= 0) {
    const int fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    return OutputFile(path, std::move(target), WriteStrategy::WriteDirectly, fd, -1, false);
  }
  if (target.strategy != WriteStrategy::ReplaceAtomically) {
    const bool nonBlocking = target.fifo && options.failWithoutReader;
    const int flags = O_WRONLY | O_CLOEXEC | (target.strategy == WriteStrategy::WriteInPlace ? O_TRUNC : 0) |
                      (nonBlocking ? O_NONBLOCK : 0);
    const int fd = ::open(target.finalPath.c_str(), flags);
    if (fd < 0) return fail(errno);
    // A reader is there now; writes wait for it as usual.
    if (nonBlocking && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    const WriteStrategy strategy = target.strategy;
    return OutputFile(path, std::move(target), strategy, fd, -1, false);
  }

  mode_t mode = target.mode;
  if (!target.exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // Everything below is relative to the folder, so the temporary file's name
  // never makes a path longer than the target's.
  int folder = ::open(FolderOf(target.finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 && errno == EACCES) {
    folder = ::open(FolderOf(target.finalPath).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);  // cannot be synced
  }
  // The temporary file is made in the folder: a failure there names it.
  auto fail_in_folder = [&](int error) { return FileError{path, error, false, false, FolderOf(target.finalPath)}; };
  if (folder < 0) return fail_in_folder(errno);
  bool named = false;
  int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && Unsupported(errno)) {
    // No unnamed files here: a short name, registered as it is made so an
    // interrupting signal can remove it.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const InterruptionsHeld held;
      const std::string name = TemporaryName();
      fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        SetPending(folder, name);
        named = true;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    const int error = errno;
    ::close(folder);
    if (options.inPlaceWhenFolderRefuses && target.exists && (error == EACCES || error == EPERM)) {
      fd = ::open(target.finalPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      return OutputFile(path, std::move(target), WriteStrategy::WriteInPlace, fd, -1, false);
    }
    return fail_in_folder(error);
  }
  target.mode = mode;
  OutputFile file(path, std::move(target), WriteStrategy::ReplaceAtomically, fd, folder, named);
  if (const int error = KeepOwnerAndMode(fd, file.target_); error != 0) return file.Failure(error);
  return file;
}

OutputFile::OutputFile(std::string path, OutputTarget target, WriteStrategy strategy, int fd, int folder_fd,
                       bool named_temporary)
    : path_(std::move(path)),
      target_(std::move(target)),
      strategy_(strategy),
      fd_(fd),
      folderFd_(folder_fd),
      namedTemporary_(named_temporary) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      strategy_(other.strategy_),
      fd_(std::exchange(other.fd_, -1)),
      folderFd_(std::exchange(other.folderFd_, -1)),
      namedTemporary_(std::exchange(other.namedTemporary_, false)) {}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  CloseQuietly(std::exchange(fd_, -1));
  if (namedTemporary_) {
    ClearPending();
    ::unlinkat(folderFd_, g_pendingName, 0);
    namedTemporary_ = false;
  }
  CloseQuietly(std::exchange(folderFd_, -1));
}

FileError OutputFile::Failure(int error) {
  Discard();
  return FileError{path_, error, strategy_ == WriteStrategy::WriteInPlace, false, {}};
}

FileError OutputFile::WriteFailed(int error) { return Failure(error); }

std::variant<std::monostate, FileError> OutputFile::Commit() {
  if (fd_ < 0) return Failure(EBADF);
  if (const int error = Sync(fd_); error != 0) return Failure(error);
  if (strategy_ != WriteStrategy::ReplaceAtomically) {
    if (::close(std::exchange(fd_, -1)) != 0) return Failure(errno);
    g_committed = 1;
    return std::monostate{};
  }
  const InterruptionsHeld held;
  if (!namedTemporary_) {
    // Give the unnamed file a short name, then rename it over the target:
    // linkat cannot replace an existing name.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      const std::string name = TemporaryName();
      if (::linkat(AT_FDCWD, proc.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        SetPending(folderFd_, name);
        namedTemporary_ = true;
        break;
      }
      if (errno != EEXIST || attempt == 100) return Failure(errno);
    }
  }
  if (::close(std::exchange(fd_, -1)) != 0) return Failure(errno);
  if (::renameat(folderFd_, g_pendingName, folderFd_, NameOf(target_.finalPath).c_str()) != 0) return Failure(errno);
  namedTemporary_ = false;
  ClearPending();
  // The new name is on disk only once its folder is; the text is in place
  // whether or not that succeeds.
  g_committed = 1;
  const int synced = Sync(folderFd_);
  CloseQuietly(std::exchange(folderFd_, -1));
  if (synced != 0) return FileError{path_, synced, false, true, {}};
  return std::monostate{};
}

void RemovePendingTemporaryFile() noexcept {
  if (g_pendingSet) ::unlinkat(g_pendingFolder, g_pendingName, 0);
}

bool OutputCommitted() noexcept { return g_committed != 0; }

}  // namespace plenwick
