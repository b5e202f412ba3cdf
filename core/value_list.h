// The values of a list variable: texts added one by one, the lines of a text
// held by the caller, or the lines of a stream read as they are needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plenwick {

// The longest line a streamed list may have, in bytes without its line
// break: the longest item a 32-bit length can hold. A longer line (an
// endless one, such as /dev/zero's) is refused when reading passes it,
// instead of filling memory.
inline constexpr size_t kMaxListLineBytes = 2147483647;

// Reads up to `capacity` bytes into `buffer`: the count read, 0 at the end,
// or a negative errno value on failure.
using ReadBytes = std::function<int64_t(char* buffer, size_t capacity)>;

// The values of a list, read in order: values added one by one are kept one
// after another as UTF-8; the lines of a text are read where they are, so a
// long list costs its bytes and nothing more; lines from a reader are read in
// pieces into one buffer that is reused, so the list costs that buffer.
class ValueList {
 public:
  // Unpaired surrogates become U+FFFD. Not for a list of lines.
  void Add(std::u16string_view value);
  // Appends bytes that are well-formed UTF-8; returns false, adding nothing,
  // for any others. Not for a list of lines.
  [[nodiscard]] bool AddUtf8(std::string_view value);

  // The lines of a UTF-8 text, one value each: a line ends at LF or CR LF, a
  // final line break ends the last line instead of starting an empty one,
  // and an empty text has no lines. The list views the text, which must
  // outlive it and every copy of it.
  // Example: "a\r\n\nb\n" gives "a", "", "b".
  struct FromLinesOutcome;
  [[nodiscard]] static FromLinesOutcome FromLines(std::string_view text);

  // The lines of the bytes `read` gives, by the rules of FromLines, read as
  // they are needed. Its number of values is not known ahead, and it can be
  // walked once: all copies share the reader. A line that is not UTF-8, one
  // longer than `max_line` bytes, one that does not fit in memory, or a
  // failed read ends the generation with a refusal (ListNotUtf8,
  // ListLineTooLong, ListLineOutOfMemory, ListUnreadable); the chunk not yet
  // handed to the sink (up to 256 KiB of the items before) is dropped, so a
  // short batch writes nothing.
  [[nodiscard]] static ValueList Streamed(ReadBytes read, size_t max_line = kMaxListLineBytes);

  [[nodiscard]] bool streamed() const { return source_ != nullptr; }
  // The number of values; not for a streamed list.
  [[nodiscard]] size_t size() const { return count_; }

  // Reads the values in order, from the first.
  class Reader {
   public:
    explicit Reader(const ValueList& list);
    // Whether another value follows the one Next gave last.
    bool HasNext();
    // The next value; only while HasNext. Valid until the next call.
    std::string_view Next();
    // A streamed list's value Next gave last, wherever the buffer moved it.
    [[nodiscard]] std::string_view Current() const;
    // A streamed list's lines after the one Next gave last that are read and
    // checked, whole (the last without its line break at the end of the
    // input); valid until the next call. Take moves past `count` of them, as
    // Next would: the last one taken starts at `at` within them and is
    // `length` bytes long, and the one after it starts at `after`.
    [[nodiscard]] std::string_view Ready() const;
    void Take(uint64_t count, size_t at, size_t length, size_t after);

   private:
    const ValueList* list_;
    size_t at_ = 0;     // where the next value starts
    size_t index_ = 0;  // the next value's number
  };

  struct Source;  // a streamed list's reader and buffer
  [[nodiscard]] const Source* source() const { return source_.get(); }

 private:
  std::string bytes_;         // added values
  std::vector<size_t> ends_;  // where each added value ends
  std::string_view lines_;    // the text of FromLines
  size_t count_ = 0;
  std::shared_ptr<Source> source_;
};

struct ValueList::FromLinesOutcome {
  ValueList list;
  size_t badLine = 0;  // the first line, counted from 1, that is not well-formed UTF-8; 0: none
};

}  // namespace plenwick
