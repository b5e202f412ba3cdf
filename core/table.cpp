#include "core/table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/utf.h"

namespace plenwick {
namespace {

constexpr size_t kFirstCapacity = size_t{64} * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of `word` equal to `byte`; exact up to the
// first such byte (a borrow may mark bytes after it).
inline uint64_t BytesEqual(uint64_t word, uint64_t byte) {
  const uint64_t x = word ^ (byte * kOnes);
  return (x - kOnes) & ~x & kHighs;
}

// Where the first of the bytes `ends` marks lies from `p` on, eight bytes
// at a time where words are little-endian; a marked byte must come before
// the end of readable memory (the buffer's sentinel), and up to seven bytes
// after it are read.
inline const char* FindFieldEnd(const char* p, char delimiter, const bool* ends) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto d = static_cast<unsigned char>(delimiter);
    for (;; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t hits = BytesEqual(word, d) | BytesEqual(word, '\n') | BytesEqual(word, '\r');
      if (hits != 0) return p + std::countr_zero(hits) / 8;
    }
  } else {
    (void)delimiter;
    while (!ends[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }
}

// The first '"' in [p, end), or nullptr.
inline const char* FindQuote(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    // Quoted fields are mostly short: one word looked at before memchr.
    if (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t hits = BytesEqual(word, '"');
      if (hits != 0) return p + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
  return static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
}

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
    // One byte more for the sentinel, and the slack after the last field.
    char* bigger = grown > capacity_ ? static_cast<char*>(std::realloc(buffer_, grown + 1 + kFieldSlack)) : nullptr;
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
  // A sentinel: an unquoted field's scan stops here without a bound, and
  // reads the eight bytes after it, set so that checkers see them set.
  buffer_[filled_] = '\n';
  std::memset(buffer_ + filled_ + 1, 0, 8);
  if (!started_ && (filled_ >= kByteOrderMark.size() || at_end_)) {
    started_ = true;
    if (std::string_view(buffer_, filled_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      begin_ = kByteOrderMark.size();
    }
  }
  return true;
}

TableReader::Parsed TableReader::Parse(std::vector<size_t>& spans) {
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
  // Fields lie in the buffer, between their quotes; one with doubled quotes
  // is written out in extra_, its offsets marked kExtra.
  const size_t had = spans.size();
  const uint64_t this_row = row_ + 1;
  for (;;) {
    // The column of the field being read, for a fault: the fields before it
    // have their spans.
    auto column = [&] { return (spans.size() - had) / 2 + 1; };
    if (p == filled_) {
      if (!at_end_) return Parsed::NeedMore;
      spans.push_back(p);  // an empty last field after a delimiter
      spans.push_back(p);
      break;
    }
    size_t stop = p;  // the byte after the field: a delimiter, a line break or the end
    if (b[p] == '"') {
      size_t q = p + 1;
      bool doubled = false;
      const size_t from = extra_.size();
      for (;;) {
        const char* hit = FindQuote(b + q, b + filled_);
        if (hit == nullptr) {
          if (!at_end_) return Parsed::NeedMore;
          fault_ = {TableFault::Kind::UnclosedQuote, this_row, column(), 0, 0};
          return Parsed::Fault;
        }
        const size_t at = static_cast<size_t>(hit - b);
        if (at + 1 == filled_ && !at_end_) return Parsed::NeedMore;  // a doubled quote?
        if (at + 1 < filled_ && b[at + 1] == '"') {
          extra_.append(b + q, at + 1 - q);  // the text and one quote
          doubled = true;
          q = at + 2;
          continue;
        }
        if (doubled) {
          extra_.append(b + q, at - q);
          spans.push_back(kExtra | from);
          spans.push_back(kExtra | extra_.size());
        } else {
          spans.push_back(p + 1);
          spans.push_back(at);
        }
        stop = at + 1;
        break;
      }
      if (stop < filled_ && b[stop] != delimiter && b[stop] != '\n' && b[stop] != '\r') {
        fault_ = {TableFault::Kind::TextAfterQuote, this_row, column() - 1, 0, 0};  // its own span is in
        return Parsed::Fault;
      }
    } else {
      stop = static_cast<size_t>(FindFieldEnd(b + stop, delimiter, ends_field_) - b);
      if (stop == filled_ && !at_end_) return Parsed::NeedMore;
      spans.push_back(p);
      spans.push_back(stop);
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
  record_begin_ = begin_;
  begin_ = p;
  row_ = this_row;
  return Parsed::Record;
}

void TableReader::CheckUtf8(size_t from, size_t search_from) {
  size_t upto = filled_;
  if (!at_end_) {
    // A record ends at a line break: LF, or a lone CR (then no LF may follow).
    const size_t last = std::string_view(buffer_ + search_from, filled_ - search_from).rfind('\n');
    upto = search_from + 1 + (last == std::string_view::npos ? 0 : last);
  }
  if (upto > from && IsUtf8(std::string_view(buffer_ + from, upto - from))) checked_ = upto;
}

bool TableReader::Decode(TableRow& row) {
  if (!format_.decode) {
    // The bytes read are checked in long runs, up to the last line feed, so
    // a record inside a checked run needs no check of its own.
    if (begin_ > checked_) CheckUtf8(record_begin_, begin_ - 1);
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
    extra_.clear();
    spans_.clear();
    const Parsed parsed = Parse(spans_);
    if (parsed == Parsed::Record) break;
    if (parsed == Parsed::Fault) return false;
    if (parsed == Parsed::Blank) {
      if (begin_ == filled_ && at_end_) return false;
      continue;
    }
    if (at_end_ || !More()) return false;
  }
  // The record's bytes as read, then the fields with doubled quotes; each
  // field where it lies in them.
  raw_.assign(buffer_ + record_begin_, begin_ - record_begin_);
  const size_t base = raw_.size();
  raw_ += extra_;
  row.starts.clear();
  row.ends.clear();
  for (size_t i = 0; i < spans_.size(); i += 2) {
    const bool extra = (spans_[i] & kExtra) != 0;
    const size_t shift = extra ? base : 0;
    const size_t origin = extra ? 0 : record_begin_;
    row.starts.push_back((spans_[i] & ~kExtra) + shift - origin);
    row.ends.push_back((spans_[i + 1] & ~kExtra) + shift - origin);
  }
  row.row = row_;
  if (!Decode(row)) return false;
  if (!seen_first_) {
    // A byte-order mark the decoder made (GB18030's) is dropped as UTF-8's is.
    seen_first_ = true;
    if (row.field(0).substr(0, kByteOrderMark.size()) == kByteOrderMark) row.starts[0] += kByteOrderMark.size();
  }
  return true;
}

size_t TableReader::ParseReady(size_t columns, size_t max, std::vector<std::string_view>& fields) {
  fields.clear();
  ready_ends_.clear();
  ready_rows_.clear();
  ready_begin_ = begin_;
  ready_row_ = row_;
  if (fault_ || format_.decode || !seen_first_ || columns == 0) return 0;
  if (begin_ == filled_ && !at_end_) return 0;
  const size_t from = std::max(checked_, begin_);
  if (from < filled_) CheckUtf8(from, from);
  extra_.clear();
  spans_.clear();
  while (ready_ends_.size() < max) {
    const size_t at = begin_;
    const uint64_t row = row_;
    const size_t had = spans_.size();
    const Parsed parsed = Parse(spans_);
    if (parsed == Parsed::Blank) {
      if (begin_ == at) break;  // the end
      continue;
    }
    if (parsed != Parsed::Record || begin_ > checked_ || spans_.size() - had != 2 * columns) {
      // Given back as it was: Next reads it again and names what is wrong.
      fault_ = {};
      begin_ = at;
      row_ = row;
      spans_.resize(had);
      break;
    }
    ready_ends_.push_back(begin_);
    ready_rows_.push_back(row_);
  }
  extra_.append(kFieldSlack, '\0');
  fields.reserve(spans_.size() / 2);
  for (size_t i = 0; i < spans_.size(); i += 2) {
    const char* base = (spans_[i] & kExtra) != 0 ? extra_.data() : buffer_;
    fields.emplace_back(base + (spans_[i] & ~kExtra), (spans_[i + 1] & ~kExtra) - (spans_[i] & ~kExtra));
  }
  return ready_ends_.size();
}

void TableReader::TakeReady(size_t count, const std::vector<std::string_view>& fields, TableRow& row) {
  if (count == 0) {
    begin_ = ready_begin_;
    row_ = ready_row_;
    return;
  }
  const size_t k = count - 1;
  const size_t columns = fields.size() / ready_ends_.size();
  row.bytes.clear();
  row.starts.clear();
  row.ends.clear();
  for (size_t c = 0; c < columns; ++c) {
    row.starts.push_back(row.bytes.size());
    row.bytes += fields[k * columns + c];
    row.ends.push_back(row.bytes.size());
  }
  row.row = ready_rows_[k];
  begin_ = ready_ends_[k];
  row_ = ready_rows_[k];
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

size_t Table::ParseReady(size_t max) {
  ready_fields_.clear();
  if (held_ || has_next_ || !at_row_ || fault_) return 0;
  return reader_.ParseReady(names_.size(), std::min(max, kMaxReadyRows), ready_fields_);
}

void Table::TakeReady(size_t count) { reader_.TakeReady(count, ready_fields_, rows_[current_]); }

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
