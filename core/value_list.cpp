#include "core/value_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "core/internal/list_source.h"
#include "core/utf.h"

namespace plenwick {

bool ValueList::Source::Fill() {
  if (at_end) return false;
  if (filled == buffer.size()) {
    if (begin != 0) {
      std::memmove(buffer.data(), buffer.data() + begin, filled - begin);
      next -= begin;
      checked -= begin;
      filled -= begin;
      begin = 0;
    } else if (!buffer.Double()) {
      too_large_line = lines + 1;
      return false;
    }
  }
  const int64_t n = read(buffer.data() + filled, buffer.size() - filled);
  if (n > 0) {
    filled += static_cast<size_t>(n);
    return true;
  }
  at_end = true;
  if (n < 0) error = static_cast<int>(-n);
  return false;
}

bool ValueList::Source::HasNext() {
  if (found) return true;
  if (bad_line != 0 || error != 0 || long_line != 0 || too_large_line != 0) return false;
  size_t from = next;
  for (;;) {
    const void* hit = std::memchr(buffer.data() + from, '\n', filled - from);
    if (hit != nullptr) {
      next_end = static_cast<size_t>(static_cast<const char*>(hit) - buffer.data()) + 1;
      break;
    }
    const size_t searched = filled - next;
    // Past the bound even without its line break (a CR before it is part
    // of the line break, so one byte more may still end it).
    if (searched > max_line + 1 || (searched == max_line + 1 && buffer[filled - 1] != '\r')) {
      long_line = lines + 1;
      return false;
    }
    if (!Fill()) {
      if (error != 0 || too_large_line != 0 || next == filled) return false;
      next_end = filled;  // the last line, without a line break
      break;
    }
    from = next + searched;
  }
  if (Line(next, next_end).size() > max_line) {
    long_line = lines + 1;
    return false;
  }
  if (next_end > checked) {
    // Every whole line read so far in one pass; line by line only to find
    // a bad one, or where the buffer has grown past the bound, so that
    // each line is held to it here.
    size_t upto = filled;
    if (buffer.size() > max_line) {
      upto = next_end;
    } else if (!at_end) {
      // The byte before next_end is a line feed, so one is found.
      const std::string_view tail(buffer.data() + next_end - 1, filled - (next_end - 1));
      upto = next_end + tail.rfind('\n');
    }
    if (IsUtf8(std::string_view(buffer.data() + checked, upto - checked))) {
      checked = upto;
    } else if (IsUtf8(Line(next, next_end))) {
      checked = next_end;
    } else {
      bad_line = lines + 1;
      return false;
    }
  }
  found = true;
  return true;
}

void ValueList::Add(std::u16string_view value) {
  assert(lines_.data() == nullptr && !source_);
  bytes_ += Utf8FromUtf16(value);
  ends_.push_back(bytes_.size());
  ++count_;
}

bool ValueList::AddUtf8(std::string_view value) {
  assert(lines_.data() == nullptr && !source_);
  if (!IsUtf8(value)) return false;
  bytes_ += value;
  ends_.push_back(bytes_.size());
  ++count_;
  return true;
}

ValueList::FromLinesOutcome ValueList::FromLines(std::string_view text) {
  FromLinesOutcome outcome;
  if (!IsUtf8(text)) {
    // A line break is never part of a character, so a line is at fault.
    outcome.list.lines_ = text;
    outcome.list.count_ = SIZE_MAX;
    Reader reader(outcome.list);
    for (outcome.badLine = 1; IsUtf8(reader.Next()); ++outcome.badLine) {
    }
    outcome.list = ValueList();
    return outcome;
  }
  outcome.list.lines_ = text;
  outcome.list.count_ =
      static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
  return outcome;
}

ValueList ValueList::Streamed(ReadBytes read, size_t max_line) {
  ValueList list;
  list.source_ = std::make_shared<Source>(std::move(read), max_line);
  return list;
}

ValueList::Reader::Reader(const ValueList& list) : list_(&list) {}

bool ValueList::Reader::HasNext() {
  if (list_->source_) return list_->source_->HasNext();
  return index_ < list_->count_;
}

std::string_view ValueList::Reader::Current() const { return list_->source_->Current(); }

std::string_view ValueList::Reader::Ready() const { return list_->source_->Ready(); }

void ValueList::Reader::Take(uint64_t count, size_t at, size_t length, size_t after) {
  list_->source_->Take(count, at, length, after);
}

std::string_view ValueList::Reader::Next() {
  if (list_->source_) return list_->source_->Next();
  const size_t from = at_;
  ++index_;
  if (list_->lines_.data() == nullptr) {
    assert(index_ <= list_->ends_.size());
    at_ = list_->ends_[index_ - 1];
    return std::string_view(list_->bytes_).substr(from, at_ - from);
  }
  const std::string_view text = list_->lines_;
  assert(from < text.size());
  const void* hit = std::memchr(text.data() + from, '\n', text.size() - from);
  if (hit == nullptr) {
    at_ = text.size();
    return text.substr(from);
  }
  const size_t end = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
  at_ = end + 1;
  const size_t length = end - from - (end > from && text[end - 1] == '\r' ? 1 : 0);
  return text.substr(from, length);
}

}  // namespace plenwick
