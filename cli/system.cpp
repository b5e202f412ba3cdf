/*
 * POSIX side of the command line's system calls: standard streams, signals, input files, reads,
 * memory and a rewindable standard input. HandleInterruptions installs RemoveTemporaryAndRaise,
 * which removes pending temporary files and then re-raises the signal with its default action.
 * MakeStandardInputRewindable records in g_stdin_start where standard input begins, and
 * RewindStandardInput seeks back there, so it must come first.
 */
#include "cli/system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "cli/each_output.h"
#include "cli/messages.h"
#include "textfile/output_target.h"
#include "textfile/write_all.h"

namespace plenwick::cli {
namespace {

// Offset where standard input begins; 0 until MakeStandardInputRewindable sets it.
off_t g_stdin_start = 0;

// The default action then ends the process as the signal would have.
extern "C" void RemoveTemporaryAndRaise(int signal_number) {
  // Once the output is committed there is nothing to remove, so the process ends at once with 0;
  // _exit skips atexit handlers and stdio flushing.
  if (OutputCommitted()) ::_exit(0);
  RemovePendingTemporaryFile();
  RemovePendingEachTemporary();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

FileIdentity IdentityFrom(const struct stat& st) {
  FileIdentity identity;
  identity.regular = S_ISREG(st.st_mode);
  identity.directory = S_ISDIR(st.st_mode);
  // The size is kept only for a regular file; for anything else it is 0.
  identity.size = identity.regular ? static_cast<uint64_t>(st.st_size) : 0;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  return identity;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void HoldClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only a descriptor that fcntl reports as EBADF is taken as closed; an open one, or any other
    // error, is left alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is `fd`; every read and write on an
    // O_PATH descriptor fails with EBADF, as on the closed one.
    if (::open("/dev/null", O_PATH | O_CLOEXEC) < 0) ::open("/", O_PATH | O_CLOEXEC);
  }
}

void HandleInterruptions() {
  const sigset_t terminating = TerminatingSignals();
  // Every signal number below NSIG is tested against the set TerminatingSignals gives.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&terminating, signal_number) != 1) continue;
    // A signal the caller ignores (nohup, trap '' INT) stays ignored, and
    // one that already has a handler (a sanitizer's) keeps it.
    struct sigaction inherited {};
    // sa_handler != SIG_DFL covers SIG_IGN as well as any installed handler; a failed query also
    // leaves the signal as it was.
    if (::sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = RemoveTemporaryAndRaise;
    // With an empty mask no other signal is blocked while the handler runs; the handler itself
    // restores SIG_DFL before raising again.
    sigemptyset(&handler.sa_mask);
    ::sigaction(signal_number, &handler, nullptr);
  }
}

const char* ErrorText(int error) { return std::strerror(error); }

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

double MonotonicSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  // CLOCK_MONOTONIC_COARSE is a Linux clock read without a precise time source; its resolution is
  // a clock tick, enough for redraws a quarter second apart.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

InputDescriptor OpenInput(const std::string& path) {
  InputDescriptor input;
  input.standardInput = path == "-";
  // Standard input is never opened, only named by descriptor 0.
  input.fd = input.standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (input.fd < 0) {
    input.error = std::strerror(errno);
  } else if (::fstat(input.fd, &st) != 0) {
    input.error = std::strerror(errno);
  } else {
    input.identity = IdentityFrom(st);
    // A directory opens for reading, so it is refused here by its type; input.fd stays set in that
    // case, as it does after a failed fstat.
    if (input.identity.directory) input.error = Tr("it is a directory");
  }
  return input;
}

void CloseInput(int fd) {
  if (fd >= 0) ::close(fd);
}

bool IdentityOf(int fd, FileIdentity* identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *identity = IdentityFrom(st);
  return true;
}

int64_t ReadSome(int fd, char* buffer, size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n < 0 && errno == EINTR) continue;
    // An error is returned as -errno, so a count and an error share one signed value; EINTR is
    // retried.
    return n < 0 ? -errno : n;
  }
}

// lseek returns the new offset, which is 0 on success here.
int Rewind(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno; }

void* ProvideMemory(size_t size) {
  // Anonymous pages come zeroed, and MAP_POPULATE faults them in during mmap instead of on first
  // touch.
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void FreeProvided(void* memory, size_t size) { ::munmap(memory, size); }

bool ReplacesOpenFiles() { return true; }

// POSIX takes any byte in a name part but '/' and NUL, so no part is reserved.
bool NameTheSystemReserves(std::string_view) { return false; }

int MakeStandardInputRewindable() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return errno;
  // A regular file can seek, so its current offset is kept: input redirected from a file at an
  // offset rewinds to that offset, not to the file's start.
  if (S_ISREG(st.st_mode)) {
    g_stdin_start = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    return g_stdin_start < 0 ? errno : 0;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // O_TMPFILE gives an unnamed file; where it fails, mkostemp creates a named one that is unlinked
  // at once, so it is nameless too.
  int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = folder + "/.plenwick-stdin-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::unlink(name.c_str());
  }
  // All of standard input is copied in 64 KiB reads, retrying on EINTR; a read or write error
  // closes the copy and returns before standard input is replaced.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (const int error = WriteAll(fd, std::string_view(buffer, static_cast<size_t>(n))); error != 0) {
      ::close(fd);
      return error;
    }
  }
  // dup2 puts the copy at descriptor 0; the first descriptor is then closed, and the copy stays
  // open through 0.
  if (::dup2(fd, STDIN_FILENO) < 0) return errno;
  ::close(fd);
  g_stdin_start = 0;
  return ::lseek(STDIN_FILENO, 0, SEEK_SET) < 0 ? errno : 0;
}

bool RewindStandardInput() {
  // ESPIPE and EBADF count as rewound, so only other seek errors return false.
  return ::lseek(STDIN_FILENO, g_stdin_start, SEEK_SET) >= 0 || errno == ESPIPE || errno == EBADF;
}

}  // namespace plenwick::cli
