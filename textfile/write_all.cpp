#include "textfile/write_all.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace plenwick {
namespace {

// How long a wait for room lasts before it looks at the cancel flag again,
// in milliseconds.
constexpr int kCancelCheck = 100;

// 0 once `fd` has room (or an error its next write reports), ECANCELED once
// `cancel` is set, or poll()'s errno. Without a flag it waits as long as it
// takes.
int WaitForRoom(int fd, const std::atomic<bool>* cancel) noexcept {
  for (;;) {
    if (cancel != nullptr && cancel->load()) return ECANCELED;
    pollfd watched{fd, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, cancel != nullptr ? kCancelCheck : -1);
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
  }
}

bool IsRegularFile(int fd) noexcept {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int WriteLoop(int fd, std::string_view bytes, const std::atomic<bool>* cancel) noexcept {
  const bool stepwise = cancel != nullptr && !IsRegularFile(fd);
  while (!bytes.empty()) {
    if (cancel != nullptr && cancel->load()) return ECANCELED;
    if (stepwise) {
      if (const int error = WaitForRoom(fd, cancel); error != 0) return error;
    }
    const size_t count = stepwise ? std::min<size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    const ssize_t written = ::write(fd, bytes.data(), count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const int error = WaitForRoom(fd, cancel); error != 0) return error;
      continue;
    }
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) noexcept { return WriteLoop(fd, bytes, nullptr); }

int WriteAll(int fd, std::string_view bytes, const std::atomic<bool>& cancel) noexcept {
  return WriteLoop(fd, bytes, &cancel);
}

SignalIgnored::SignalIgnored(int signal) noexcept : signal_(signal) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(signal_, &ignore, &saved_);
}

SignalIgnored::~SignalIgnored() { ::sigaction(signal_, &saved_, nullptr); }

FileSizeSignalIgnored::FileSizeSignalIgnored() noexcept : SignalIgnored(SIGXFSZ) {}

}  // namespace plenwick
