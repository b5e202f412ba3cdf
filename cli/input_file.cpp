#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace plenwick::cli {

InputFile ReadInputFile(const std::string& path) {
  InputFile file;
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    file.error = std::strerror(errno);
    return file;
  }
  struct FdCloser {
    int fd;
    bool owned;
    ~FdCloser() {
      if (owned) ::close(fd);
    }
  } closer{fd, !standard_input};
  auto fail = [&](const char* reason) {
    file.bytes.clear();
    file.error = reason;
    return file;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("it is a directory");
  try {
    // A regular file fits at once (one byte more to see the end), each page
    // touched once; anything else grows as it comes.
    file.bytes.resize(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : size_t{64} * 1024);
    size_t used = 0;
    for (;;) {
      if (used == file.bytes.size()) file.bytes.resize(file.bytes.size() * 2);
      const ssize_t n = ::read(fd, file.bytes.data() + used, file.bytes.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(std::strerror(errno));
      if (n == 0) break;
      used += static_cast<size_t>(n);
    }
    file.bytes.resize(used);
  } catch (const std::bad_alloc&) {
    return fail("it does not fit in memory");
  } catch (const std::length_error&) {
    return fail("it does not fit in memory");
  }
  if (file.bytes.starts_with("\xEF\xBB\xBF")) file.bytes.erase(0, 3);
  return file;
}

void UseLineBreaks(std::string& text, bool crlf) {
  const char* data = text.data();
  const size_t n = text.size();
  auto next = [&](char c, size_t from) {
    const void* hit = std::memchr(data + from, c, n - from);
    return hit == nullptr ? n : static_cast<size_t>(static_cast<const char*>(hit) - data);
  };
  if (!crlf) {
    size_t out = 0;
    for (size_t from = 0; from < n;) {
      const size_t cr = next('\r', from);
      std::memmove(text.data() + out, data + from, cr - from);
      out += cr - from;
      if (cr == n) break;
      if (cr + 1 == n || data[cr + 1] != '\n') text[out++] = '\r';
      from = cr + 1;
    }
    text.resize(out);
    return;
  }
  size_t lone = 0;
  for (size_t lf = next('\n', 0); lf < n; lf = next('\n', lf + 1)) lone += lf == 0 || data[lf - 1] != '\r';
  if (lone == 0) return;
  std::string out;
  out.reserve(n + lone);
  for (size_t from = 0; from < n;) {
    const size_t lf = next('\n', from);
    out.append(data + from, lf - from);
    if (lf == n) break;
    if (lf == 0 || data[lf - 1] != '\r') out.push_back('\r');
    out.push_back('\n');
    from = lf + 1;
  }
  text = std::move(out);
}

}  // namespace plenwick::cli
