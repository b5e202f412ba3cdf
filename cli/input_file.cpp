#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plenwick::cli {

InputFile ReadInputFile(const std::string& path) {
  InputFile file;
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    file.error = std::strerror(errno);
    return file;
  }
  // Read straight into the result, sized once for a regular file (one
  // allocation, each page touched once), grown as needed for anything else.
  struct stat info {};
  size_t capacity = 64 * 1024;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) capacity = static_cast<size_t>(info.st_size) + 1;
  size_t length = 0;
  for (;;) {
    if (length == file.bytes.size()) file.bytes.resize(std::max(capacity, 2 * file.bytes.size()));
    const ssize_t n = ::read(fd, file.bytes.data() + length, file.bytes.size() - length);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.error = std::strerror(errno);  // a folder reads as EISDIR
      length = 0;
      break;
    }
    length += static_cast<size_t>(n);
  }
  file.bytes.resize(length);
  if (!standard_input) ::close(fd);
  return file;
}

std::string_view DropByteOrderMark(std::string_view bytes) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kMark)) bytes.remove_prefix(kMark.size());
  return bytes;
}

}  // namespace plenwick::cli
