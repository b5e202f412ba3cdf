#include "core/table.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/utf.h"

namespace plenwick {
namespace {

constexpr size_t kFirstCapacity = size_t{64} * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

TableReader::TableReader(ReadBytes read, TableFormat format) : read_(std::move(read)), format_(std::move(format)) {
  for (const char c : {format_.delimiter, '\n', '\r'}) ends_field_[static_cast<unsigned char>(c)] = true;
}

TableReader::~TableReader() { std::free(buffer_); }

// Reads more bytes after those of the record being parsed, moving it to the
// front and growing the buffer when it fills it; reads until the buffer is
// full or the input ends, so a record is parsed again only when the buffer
// has doubled. False on a fault.
bool TableReader::More() {
  if (begin_ != 0) {
    std::memmove(buffer_, buffer_ + begin_, filled_ - begin_);
    filled_ -= begin_;
    checked_ = checked_ > begin_ ? checked_ - begin_ : 0;
    begin_ = 0;
  }
  if (filled_ > format_.maxRow + 2) {  // a CR LF may follow the longest record
    fault_ = {TableFault::Kind::RowTooLong, row_ + 1, 0, 0, 0};
    return false;
  }
  if (filled_ == capacity_) {
    const size_t grown = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    // One byte more for the sentinel.
    char* bigger = grown > capacity_ ? static_cast<char*>(std::realloc(buffer_, grown + 1)) : nullptr;
    if (bigger == nullptr) {
      fault_ = {TableFault::Kind::OutOfMemory, row_ + 1, 0, 0, 0};
      return false;
    }
    buffer_ = bigger;
    capacity_ = grown;
  }
  while (filled_ < capacity_) {
    const int64_t n = read_(buffer_ + filled_, capacity_ - filled_);
    if (n == 0) {
      at_end_ = true;
      break;
    }
    if (n < 0) {
      fault_ = {TableFault::Kind::Unreadable, row_ + 1, 0, 0, static_cast<int>(-n)};
      return false;
    }
    filled_ += static_cast<size_t>(n);
  }
  buffer_[filled_] = '\n';  // a sentinel: an unquoted field's scan stops here without a bound
  if (!started_ && (filled_ >= kByteOrderMark.size() || at_end_)) {
    started_ = true;
    if (std::string_view(buffer_, filled_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      begin_ = kByteOrderMark.size();
    }
  }
  return true;
}

TableReader::Parsed TableReader::Parse(TableRow& row) {
  const char delimiter = format_.delimiter;
  const char* const b = buffer_;
  size_t p = begin_;
  if (!started_) return Parsed::NeedMore;
  if (p == filled_) return at_end_ ? Parsed::Blank : Parsed::NeedMore;  // Blank at the end: see Next
  // Ends the record at the line break at p: CR LF, LF or CR.
  auto line_break = [&](size_t at, size_t* after) {
    if (b[at] == '\n') {
      *after = at + 1;
      return true;
    }
    if (at + 1 == filled_ && !at_end_) return false;  // is an LF next?
    *after = at + 1 < filled_ && b[at + 1] == '\n' ? at + 2 : at + 1;
    return true;
  };
  if (b[p] == '\n' || b[p] == '\r') {
    size_t after = 0;
    if (!line_break(p, &after)) return Parsed::NeedMore;
    begin_ = after;
    ++row_;
    return Parsed::Blank;
  }
  extra_.clear();
  row.starts.clear();
  row.ends.clear();
  const size_t first = p;  // the record's first byte
  // Fields lie in the record's bytes as read, between their quotes; one with
  // doubled quotes is written out in extra_, its offsets marked kExtra.
  constexpr size_t kExtra = size_t{1} << (sizeof(size_t) * 8 - 1);
  const uint64_t this_row = row_ + 1;
  for (;;) {
    const size_t column = row.ends.size() + 1;
    if (p == filled_) {
      if (!at_end_) return Parsed::NeedMore;
      row.starts.push_back(p - first);  // an empty last field after a delimiter
      row.ends.push_back(p - first);
      break;
    }
    size_t stop = p;  // the byte after the field: a delimiter, a line break or the end
    if (b[p] == '"') {
      size_t q = p + 1;
      bool doubled = false;
      const size_t from = extra_.size();
      for (;;) {
        const void* hit = std::memchr(b + q, '"', filled_ - q);
        if (hit == nullptr) {
          if (!at_end_) return Parsed::NeedMore;
          fault_ = {TableFault::Kind::UnclosedQuote, this_row, column, 0, 0};
          return Parsed::Fault;
        }
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - b);
        if (at + 1 == filled_ && !at_end_) return Parsed::NeedMore;  // a doubled quote?
        if (at + 1 < filled_ && b[at + 1] == '"') {
          extra_.append(b + q, at + 1 - q);  // the text and one quote
          doubled = true;
          q = at + 2;
          continue;
        }
        if (doubled) {
          extra_.append(b + q, at - q);
          row.starts.push_back(kExtra | from);
          row.ends.push_back(kExtra | extra_.size());
        } else {
          row.starts.push_back(p + 1 - first);
          row.ends.push_back(at - first);
        }
        stop = at + 1;
        break;
      }
      if (stop < filled_ && b[stop] != delimiter && b[stop] != '\n' && b[stop] != '\r') {
        fault_ = {TableFault::Kind::TextAfterQuote, this_row, column, 0, 0};
        return Parsed::Fault;
      }
    } else {
      while (!ends_field_[static_cast<unsigned char>(b[stop])]) ++stop;
      if (stop == filled_ && !at_end_) return Parsed::NeedMore;
      row.starts.push_back(p - first);
      row.ends.push_back(stop - first);
    }
    if (stop == filled_) {
      p = filled_;
      break;
    }
    if (b[stop] == delimiter) {
      p = stop + 1;
      continue;
    }
    if (!line_break(stop, &p)) return Parsed::NeedMore;
    break;
  }
  raw_.assign(b + first, p - first);
  if (!extra_.empty()) {
    const size_t base = raw_.size();
    raw_ += extra_;
    for (std::vector<size_t>* offsets : {&row.starts, &row.ends}) {
      for (size_t& at : *offsets) {
        if ((at & kExtra) != 0) at = base + (at & ~kExtra);
      }
    }
  }
  record_begin_ = begin_;
  begin_ = p;
  row_ = this_row;
  row.row = this_row;
  return Parsed::Record;
}

bool TableReader::Decode(TableRow& row) {
  if (!format_.decode) {
    // The bytes read are checked in long runs, up to the last line feed, so
    // a record inside a checked run needs no check of its own.
    if (begin_ > checked_) {
      size_t upto = filled_;
      if (!at_end_) {
        // A record ends at a line break: LF, or a lone CR (then no LF may follow).
        const size_t last = std::string_view(buffer_ + begin_ - 1, filled_ - (begin_ - 1)).rfind('\n');
        upto = last == std::string_view::npos ? begin_ : begin_ + last;
      }
      if (IsUtf8(std::string_view(buffer_ + record_begin_, upto - record_begin_))) checked_ = upto;
    }
    if (begin_ > checked_) {
      // Fields start and end next to ASCII bytes, so they are well-formed
      // when the record's bytes are; otherwise the first bad one is named.
      for (size_t i = 0; i < row.ends.size(); ++i) {
        if (!IsUtf8(std::string_view(raw_).substr(row.starts[i], row.ends[i] - row.starts[i]))) {
          fault_ = {TableFault::Kind::NotInEncoding, row.row, i + 1, 0, 0};
          return false;
        }
      }
    }
    row.bytes.swap(raw_);
    return true;
  }
  row.bytes.clear();
  for (size_t i = 0; i < row.ends.size(); ++i) {
    const size_t from = row.bytes.size();
    if (!format_.decode(std::string_view(raw_).substr(row.starts[i], row.ends[i] - row.starts[i]), row.bytes)) {
      fault_ = {TableFault::Kind::NotInEncoding, row.row, i + 1, 0, 0};
      return false;
    }
    row.starts[i] = from;
    row.ends[i] = row.bytes.size();
  }
  return true;
}

bool TableReader::Next(TableRow& row) {
  if (fault_) return false;
  for (;;) {
    const Parsed parsed = Parse(row);
    if (parsed == Parsed::Record) break;
    if (parsed == Parsed::Fault) return false;
    if (parsed == Parsed::Blank) {
      if (begin_ == filled_ && at_end_) return false;
      continue;
    }
    if (at_end_ || !More()) return false;
  }
  if (!Decode(row)) return false;
  if (!seen_first_) {
    // A byte-order mark the decoder made (GB18030's) is dropped as UTF-8's is.
    seen_first_ = true;
    if (row.field(0).substr(0, kByteOrderMark.size()) == kByteOrderMark) row.starts[0] += kByteOrderMark.size();
  }
  return true;
}

Table::Table(ReadBytes read, TableFormat format) : reader_(std::move(read), std::move(format)) {}

std::variant<std::shared_ptr<Table>, TableFault> Table::Open(ReadBytes read, TableFormat format) {
  auto table = std::make_shared<Table>(std::move(read), std::move(format));
  TableRow header;
  if (!table->reader_.Next(header)) {
    if (table->reader_.fault()) return table->reader_.fault();
    return TableFault{TableFault::Kind::NoHeader, 1, 0, 0, 0};
  }
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = header.field(i);
    const size_t column = i + 1;
    if (name.empty()) return TableFault{TableFault::Kind::EmptyName, header.row, column, 0, 0};
    if (name.find_first_of("\r\n") != std::string_view::npos) {
      return TableFault{TableFault::Kind::NameWithLineBreak, header.row, column, 0, 0};
    }
    for (size_t j = 0; j < i; ++j) {
      if (table->names_[j] == name) return TableFault{TableFault::Kind::DuplicateName, header.row, column, j + 1, 0};
    }
    table->names_.emplace_back(name);
  }
  return table;
}

bool Table::ReadRow(TableRow& row) {
  if (fault_) return false;
  if (!reader_.Next(row)) {
    fault_ = reader_.fault();
    return false;
  }
  if (row.size() != names_.size()) {
    fault_ = {TableFault::Kind::FieldCount, row.row, 0, row.size(), 0};
    return false;
  }
  return true;
}

std::optional<TableFault> Table::Hold() {
  held_ = true;
  TableRow row;
  while (ReadRow(row)) {
    for (size_t i = 0; i < row.size(); ++i) {
      held_bytes_ += row.field(i);
      held_ends_.push_back(held_bytes_.size());
    }
    held_row_numbers_.push_back(row.row);
    ++held_rows_;
  }
  if (fault_) return fault_;
  return std::nullopt;
}

void Table::Restart() {
  if (!held_) return;
  at_ = 0;
  at_row_ = false;
}

bool Table::HasNext() {
  if (held_) return at_ < held_rows_;
  if (has_next_) return true;
  has_next_ = ReadRow(rows_[current_ ^ 1]);
  return has_next_;
}

void Table::Next() {
  at_row_ = true;
  if (held_) {
    held_row_first_ = static_cast<size_t>(at_) * names_.size();
    ++at_;
    return;
  }
  current_ ^= 1;
  has_next_ = false;
}

}  // namespace plenwick
