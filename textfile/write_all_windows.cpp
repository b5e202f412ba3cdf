// The Windows loop of write_all.h.
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "textfile/write_all.h"

namespace plenwick {
namespace {

// The most one _write() is given, and how often a cancellable write looks at
// its flag.
constexpr size_t kPiece = size_t{64} * 1024;

int WriteLoop(int fd, std::string_view bytes, const std::atomic<bool>* cancel) noexcept {
  while (!bytes.empty()) {
    if (cancel != nullptr && cancel->load()) return ECANCELED;
    const auto count = static_cast<unsigned>(std::min(bytes.size(), kPiece));
    const int written = ::_write(fd, bytes.data(), count);
    if (written < 0 && errno == EINTR) continue;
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

SignalIgnored::SignalIgnored(int signal) noexcept : signal_(signal) {}

SignalIgnored::~SignalIgnored() = default;

FileSizeSignalIgnored::FileSizeSignalIgnored() noexcept : SignalIgnored(0) {}

}  // namespace plenwick
