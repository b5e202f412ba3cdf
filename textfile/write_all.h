// Writing bytes to a descriptor, the one loop both programs write through,
// and the one policy for signals a write can raise.
//
// Rules:
//   - WriteAll writes every byte, through short writes, EINTR and (on a
//     non-blocking descriptor) EAGAIN, after which it waits for room. It
//     fails with the errno of the write that failed, or EIO for a write that
//     wrote nothing, and says nothing of how much was written before.
//   - The cancellable WriteAll gives up with ECANCELED once `cancel` is set.
//     To anything but a regular file it writes at most PIPE_BUF bytes at a
//     time, once poll() reports room, and looks at `cancel` at least every
//     100 ms, so a reader that stops reading never holds it.
//   - While a SignalIgnored lives its signal is ignored; it restores what was
//     there. With SIGXFSZ ignored a write past the file size limit (ulimit -f)
//     fails with EFBIG, reported and cleaned up like a full disk, instead of
//     ending the process; with SIGPIPE ignored a reader gone is EPIPE.
//   - On Windows (write_all_windows.cpp) descriptors are the C runtime's, in
//     binary mode; a cancellable write looks at `cancel` between pieces of
//     64 KiB; no write raises a signal, so a SignalIgnored does nothing.
//
// Example:
//   const FileSizeSignalIgnored size_limit;
//   if (const int error = WriteAll(fd, "text"); error != 0) ... strerror(error)
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include <atomic>
#include <string_view>

namespace plenwick {

// 0, or the errno of the write that failed.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes) noexcept;
// 0, ECANCELED once `cancel` is set, or the errno of the write that failed.
// `cancel` may be set from any thread.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes, const std::atomic<bool>& cancel) noexcept;

class SignalIgnored {
 public:
  explicit SignalIgnored(int signal) noexcept;
  ~SignalIgnored();
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

 private:
  int signal_;
#ifndef _WIN32
  struct sigaction saved_ {};
#endif
};

// SIGXFSZ ignored, where there is one.
class FileSizeSignalIgnored : public SignalIgnored {
 public:
  FileSizeSignalIgnored() noexcept;
};

}  // namespace plenwick
