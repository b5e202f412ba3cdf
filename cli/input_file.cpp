/*
 * Reads the files the command line names in three ways, all opened through OpenFile, which turns
 * "-" into standard input and closes any other descriptor it opened when it goes out of scope.
 * ReadInputFile and the fallback of FileBytes::Open fill a string with ReadAll, while
 * FileBytes::Open first tries to read a non-empty regular file into memory from ProvideMemory.
 * FileStream keeps its descriptor past OpenFile through Release and strips the byte-order mark
 * from its first bytes in ReadPiece, until ReadWhole switches it to serving a held copy.
 * UseLineBreaks rewrites a text's line breaks in memory.
 */
#include "cli/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "cli/messages.h"
#include "cli/system.h"

namespace plenwick::cli {

namespace {

// Removed only at the very start of an input, never inside it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A file opened for reading ("-": standard input), closed with the object.
struct OpenFile {
  explicit OpenFile(const std::string& path) : input(OpenInput(path)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    // Standard input is left open for the rest of the program.
    if (!input.standardInput) CloseInput(input.fd);
  }
  // Hands the descriptor over; the object no longer closes it.
  int Release() { return std::exchange(input.fd, -1); }

  InputDescriptor input;
};

// Reads the whole of an open file into file.bytes, or sets file.error.
void ReadAll(const OpenFile& opened, InputFile& file) {
  // Clears any partly read bytes so that an error always comes with no bytes.
  auto fail = [&](const char* reason) {
    file.bytes.clear();
    file.error = reason;
  };
  try {
    // A regular file fits at once (one byte more to see the end), each page
    // touched once; anything else grows as it comes.
    file.bytes.resize(opened.input.identity.regular ? static_cast<size_t>(opened.input.identity.size) + 1
                                                    : size_t{64} * 1024);
    size_t used = 0;
    for (;;) {
      if (used == file.bytes.size()) file.bytes.resize(file.bytes.size() * 2);
      const int64_t n = ReadSome(opened.input.fd, file.bytes.data() + used, file.bytes.size() - used);
      // ReadSome gives a negative errno, turned back into the positive code for ErrorText.
      if (n < 0) return fail(ErrorText(static_cast<int>(-n)));
      if (n == 0) break;
      used += static_cast<size_t>(n);
    }
    // Trims the spare capacity to the bytes actually read.
    file.bytes.resize(used);
  } catch (const std::bad_alloc&) {
    // resize throws bad_alloc when memory runs out and length_error past max_size; both get the
    // same reason.
    return fail(Tr("it does not fit in memory"));
  } catch (const std::length_error&) {
    return fail(Tr("it does not fit in memory"));
  }
  // Stripped after the read, so the erase shifts the whole buffer once.
  if (file.bytes.starts_with(kByteOrderMark)) file.bytes.erase(0, kByteOrderMark.size());
}

}  // namespace

InputFile ReadInputFile(const std::string& path) {
  InputFile file;
  const OpenFile opened(path);
  // The open error is passed on with no bytes; on success the descriptor stays open until ReadAll
  // has finished.
  if (!opened.input.error.empty()) {
    file.error = opened.input.error;
    return file;
  }
  ReadAll(opened, file);
  return file;
}

std::unique_ptr<FileBytes> FileBytes::Open(const std::string& path) {
  // Built with new because the constructor is private.
  std::unique_ptr<FileBytes> file(new FileBytes);
  const OpenFile opened(path);
  if (!opened.input.error.empty()) {
    file->error_ = opened.input.error;
    return file;
  }
  // An empty or non-regular file, or a failed ProvideMemory, falls through to ReadAll on the same
  // descriptor with nothing read yet.
  if (opened.input.identity.regular && opened.input.identity.size > 0) {
    // One byte more than the file to see its end; the pages are provided in
    // one call instead of one fault each.
    const size_t capacity = static_cast<size_t>(opened.input.identity.size) + 1;
    void* map = ProvideMemory(capacity);
    if (map != nullptr) {
      // Recorded before reading so the destructor frees the memory even when an error returns
      // early.
      file->map_ = map;
      file->mapped_ = capacity;
      char* const data = static_cast<char*>(map);
      size_t used = 0;
      for (;;) {
        const int64_t n = ReadSome(opened.input.fd, data + used, capacity - used);
        if (n < 0) {
          file->error_ = ErrorText(static_cast<int>(-n));
          return file;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
        if (used == capacity) break;  // grown since: read it as it comes
      }
      // Example: a 100-byte file gets capacity 101; reads give 100, then 0, so used is 100 and
      // bytes_ views the memory directly.
      if (used < capacity) {
        file->bytes_ = std::string_view(data, used);
        if (file->bytes_.starts_with(kByteOrderMark)) file->bytes_.remove_prefix(kByteOrderMark.size());
        return file;
      }
      // The file is longer than at open: back to its start so ReadAll reads it from byte 0 into
      // read_.
      if (const int error = Rewind(opened.input.fd); error != 0) {
        file->error_ = ErrorText(error);
        return file;
      }
    }
  }
  InputFile read;
  ReadAll(opened, read);
  file->read_ = std::move(read.bytes);
  file->error_ = std::move(read.error);
  // bytes_ views read_, whose address stays fixed because the object is held by unique_ptr and
  // cannot be copied; ReadAll has already stripped the mark.
  file->bytes_ = file->read_;
  return file;
}

FileBytes::~FileBytes() {
  // Only provided memory is freed here; read_ frees itself.
  if (map_ != nullptr) FreeProvided(map_, mapped_);
}

void UseLineBreaks(std::string& text, bool crlf) {
  const char* data = text.data();
  const size_t n = text.size();
  // Position of the next `c` at or after `from`, or n when none is left.
  auto next = [&](char c, size_t from) {
    const void* hit = std::memchr(data + from, c, n - from);
    return hit == nullptr ? n : static_cast<size_t>(static_cast<const char*>(hit) - data);
  };
  if (!crlf) {
    size_t out = 0;
    for (size_t from = 0; from < n;) {
      const size_t cr = next('\r', from);
      // out never passes from, so the bytes move down within the same buffer.
      std::memmove(text.data() + out, data + from, cr - from);
      out += cr - from;
      if (cr == n) break;
      // A CR that is last or not followed by LF is kept. Example: "a\r\nb\rc" becomes "a\nb\rc".
      if (cr + 1 == n || data[cr + 1] != '\n') text[out++] = '\r';
      from = cr + 1;
    }
    text.resize(out);
    return;
  }
  size_t lone = 0;
  // Counts the LFs that are first or not preceded by CR; when there are none the text already uses
  // CR LF and is left untouched.
  for (size_t lf = next('\n', 0); lf < n; lf = next('\n', lf + 1)) lone += lf == 0 || data[lf - 1] != '\r';
  if (lone == 0) return;
  std::string out;
  // Exact final size: each lone LF gains one CR. Example: "a\nb\r\n" (5 bytes, one lone LF)
  // becomes "a\r\nb\r\n" (6).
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

std::unique_ptr<FileStream> FileStream::Open(const std::string& path) {
  std::unique_ptr<FileStream> file(new FileStream);
  OpenFile opened(path);
  file->path_ = path;
  // An open error is kept for error(), not thrown; regular_ needs a successful open, so IsFile
  // never matches a failed one.
  file->error_ = opened.input.error;
  file->regular_ = opened.input.error.empty() && opened.input.identity.regular;
  file->device_ = opened.input.identity.device;
  file->inode_ = opened.input.identity.inode;
  // Only a descriptor this object opened is closed, never standard input.
  file->close_ = opened.input.fd >= 0 && !opened.input.standardInput;
  file->fd_ = opened.Release();
  return file;
}

FileStream::~FileStream() {
  if (close_) CloseInput(fd_);
}

std::string FileStream::ReadWhole() {
  std::string bytes;
  try {
    char piece[64 * 1024];
    for (;;) {
      const int64_t n = ReadPiece(piece, sizeof piece);
      // On failure the stream is left unswitched and the reason returned.
      if (n < 0) return ErrorText(static_cast<int>(-n));
      if (n == 0) break;
      bytes.append(piece, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return Tr("it does not fit in memory");
  } catch (const std::length_error&) {
    return Tr("it does not fit in memory");
  }
  // From here on Read serves whole_ from its start.
  whole_ = std::move(bytes);
  held_ = 0;
  holding_ = true;
  // Nothing more is read from it, and Windows replaces no file held open.
  if (std::exchange(close_, false)) CloseInput(std::exchange(fd_, -1));
  return {};
}

int64_t FileStream::Read(char* buffer, size_t capacity) {
  const int64_t n = holding_ ? ReadHeld(buffer, capacity) : ReadPiece(buffer, capacity);
  // given_ and ended_ together answer ReadEmpty.
  if (n > 0) given_ = true;
  if (n == 0) ended_ = true;
  return n;
}

int64_t FileStream::ReadHeld(char* buffer, size_t capacity) {
  // Gives 0 once held_ reaches the end of whole_, which ends the read.
  const size_t n = std::min(capacity, whole_.size() - held_);
  std::memcpy(buffer, whole_.data() + held_, n);
  held_ += n;
  return static_cast<int64_t>(n);
}

int64_t FileStream::ReadPiece(char* buffer, size_t capacity) {
  for (;;) {
    const int64_t n = ReadSome(fd_, buffer, capacity);
    // Only the first non-empty read is examined; errors, the end and every later read pass
    // straight through.
    if (n < 0 || started_ || n == 0) return n;
    // The first bytes: a byte-order mark, even one that comes in pieces, is left out.
    started_ = true;
    size_t have = static_cast<size_t>(n);
    // While the bytes so far are a prefix of the mark, more are read, so a mark split across reads
    // is still recognised.
    while (have < kByteOrderMark.size() && std::string_view(buffer, have) == kByteOrderMark.substr(0, have)) {
      const int64_t more = ReadSome(fd_, buffer + have, capacity - have);
      if (more < 0) return more;
      if (more == 0) break;
      have += static_cast<size_t>(more);
    }
    if (std::string_view(buffer, have).starts_with(kByteOrderMark)) {
      std::memmove(buffer, buffer + kByteOrderMark.size(), have - kByteOrderMark.size());
      have -= kByteOrderMark.size();
      // Only the mark arrived: read again, and started_ now lets the next result through
      // unchanged.
      if (have == 0) continue;  // nothing after the mark yet
    }
    return static_cast<int64_t>(have);
  }
}

}  // namespace plenwick::cli
