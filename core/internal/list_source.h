// A streamed list's reader and the one buffer its lines are read into.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/internal/short_copy.h"
#include "core/value_list.h"

namespace plenwick {
namespace internal {

// Bytes that grow by doubling through realloc: a large block is moved by
// remapping its pages, with no copy and no zero-fill, so a line that fills
// the buffer costs about its own size in memory, not three times. kSlack
// bytes follow the `size` (for CopyShort).
class GrowingBytes {
 public:
  explicit GrowingBytes(size_t size) : data_(Allocate(size + kSlack<char>)), size_(size) {}
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  char operator[](size_t i) const { return data_[i]; }

  // False, keeping the bytes as they are, when memory runs out.
  [[nodiscard]] bool Double() {
    if (size_ > SIZE_MAX / 4) return false;
    char* grown = static_cast<char*>(std::realloc(data_.get(), size_ * 2 + kSlack<char>));
    if (grown == nullptr) return false;
    (void)data_.release();
    data_.reset(grown);
    size_ *= 2;
    return true;
  }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  static char* Allocate(size_t size) {
    char* p = static_cast<char*>(std::malloc(size));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  std::unique_ptr<char[], Free> data_;
  size_t size_;
};

}  // namespace internal

// A streamed list's reader and the one buffer its lines are read into. The
// next line is found (and checked) before it is given, so a line that is not
// UTF-8 or a failed read ends the list before the item it would be part of.
struct ValueList::Source {
  Source(ReadBytes r, size_t max) : read(std::move(r)), max_line(max) {}

  ReadBytes read;
  size_t max_line;
  internal::GrowingBytes buffer = internal::GrowingBytes(size_t{64} * 1024);
  size_t begin = 0;     // the current line
  size_t length = 0;    // of the current line, without its line break
  size_t next = 0;      // where the next line starts
  size_t next_end = 0;  // just past the next line and its line break, once found
  bool found = false;   // whether next_end holds
  size_t filled = 0;
  size_t checked = 0;  // the bytes before it are well-formed UTF-8
  bool at_end = false;
  uint64_t lines = 0;  // lines given so far
  int error = 0;
  uint64_t bad_line = 0;
  uint64_t long_line = 0;       // a line longer than max_line
  uint64_t too_large_line = 0;  // a line the buffer could not grow for

  // Reads more after `filled`, moving the current line to the front first
  // when the buffer is full (or growing it when that line fills it); false at
  // the end or on an error.
  bool Fill();

  // Whether a next line is read and checked; false at the end or once the
  // list met a refusal.
  bool HasNext();

  std::string_view Next() {
    [[maybe_unused]] const bool has = HasNext();
    assert(has);
    begin = next;
    length = Line(next, next_end).size();
    next = next_end;
    found = false;
    ++lines;
    return Current();
  }

  std::string_view Current() const { return std::string_view(buffer.data() + begin, length); }

  std::string_view Ready() const { return std::string_view(buffer.data() + next, checked > next ? checked - next : 0); }

  void Take(uint64_t count, size_t at, size_t size, size_t after) {
    begin = next + at;
    length = size;
    next += after;
    found = false;
    lines += count;
  }

  // The text of the line in [from, to), without its line break.
  std::string_view Line(size_t from, size_t to) const {
    size_t n = to - from;
    if (n != 0 && buffer[from + n - 1] == '\n') {
      --n;
      if (n != 0 && buffer[from + n - 1] == '\r') --n;
    }
    return std::string_view(buffer.data() + from, n);
  }
};

}  // namespace plenwick
