// Writing bytes to a descriptor, the one loop both programs write through,
// and the one policy for the file size limit.
//
// Rules:
//   - WriteAll writes every byte, through short writes and EINTR. It fails
//     with the errno of the write that failed, or EIO for a write that wrote
//     nothing, and says nothing of how much was written before.
//   - While a FileSizeSignalIgnored lives, a write past the file size limit
//     (ulimit -f) fails with EFBIG, reported and cleaned up like a full disk,
//     instead of SIGXFSZ ending the process. It restores what was there.
//
// Example:
//   const FileSizeSignalIgnored size_limit;
//   if (const int error = WriteAll(fd, "text"); error != 0) ... strerror(error)
#pragma once

#include <signal.h>

#include <string_view>

namespace plenwick {

// 0, or the errno of the write that failed.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes) noexcept;

class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() noexcept;
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace plenwick
