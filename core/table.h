// Tables: the rows of a CSV or tab-separated text, read as the run goes. The
// first row names the columns; each column is a variable (Variable::Column),
// and the columns of one table move together, a row per item.
//
// The reader's rules (RFC 4180, as spreadsheets write it; Python's csv
// module in its strict mode reads the same records):
//   - Fields are separated by the delimiter (',' for CSV, a tab for TSV) and
//     records end at CR LF, LF or a lone CR. The last record may end without
//     a line break; a final line break starts no record.
//   - A field that starts with '"' is quoted: it runs to the next lone '"';
//     '""' inside it is one '"', and delimiters, CR and LF inside it are
//     text. After the closing quote only a delimiter, a line break or the end
//     may follow (anything else: TextAfterQuote); a quote still open at the
//     end of the input is UnclosedQuote, naming the row where it opened.
//   - A '"' inside a field that does not start with one is text.
//   - A blank line (no byte between two line breaks) is no record, as
//     csv.DictReader skips it; it still counts as a row, so rows are numbered
//     as a spreadsheet numbers them (the header is row 1). An empty value in
//     a one-column table is written "".
//   - A UTF-8 byte-order mark at the start is dropped.
//   - Each field is decoded by the table's decoder (UTF-8 checked as it is,
//     or another character set converted to UTF-8); a field it refuses is
//     NotInEncoding. Structural bytes (quote, comma, tab, CR, LF) are ASCII
//     and never part of a GB18030 character, so the split happens first.
//   - Header: no row at all is NoHeader; an empty name, a name that repeats
//     an earlier one, or a name holding a line break is refused. Every other
//     text is a name ("姓名", "unit price").
//   - Every row has as many fields as the header (FieldCount otherwise).
//   - A record longer than the table's bound (2^31 - 1 bytes by default) is
//     RowTooLong, instead of filling memory.
//
// Example: the CSV text
//   name,city\r\n"Li, Lei","He said ""hi"""\r\n
// has the columns "name" and "city" and one row: `Li, Lei` and `He said "hi"`.
//
// A streamed table costs two rows' bytes and its read buffer (64 KiB, grown
// only for a longer record), and while rows are taken in bulk a
// string_view per field of at most kMaxReadyRows rows; a held one (a table
// nested in another variable) costs its rows' decoded bytes and a size_t per
// field.
// UTF-8 is checked in long runs of the buffer, a record on its own only where
// a run is not well-formed, to name the field at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/value_list.h"

namespace plenwick {

// What is wrong with a table, and where: rows count from 1 (the header),
// columns from 1; 0 where none applies.
struct TableFault {
  enum class Kind {
    None,
    NoHeader,
    EmptyName,
    DuplicateName,      // `count`: the earlier column of that name
    NameWithLineBreak,  //
    UnclosedQuote,
    TextAfterQuote,
    FieldCount,  // `count`: the fields the row has (the header's number is expected)
    NotInEncoding,
    RowTooLong,
    OutOfMemory,
    Unreadable,  // `error`: the errno value
  };
  Kind kind = Kind::None;
  uint64_t row = 0;
  size_t column = 0;
  size_t count = 0;
  int error = 0;

  explicit operator bool() const { return kind != Kind::None; }
  friend bool operator==(const TableFault&, const TableFault&) = default;
};

// Decodes one field's bytes, appending UTF-8 to `out`; false when the bytes
// are not valid in the table's character set. Empty: the bytes must be UTF-8.
using FieldDecoder = std::function<bool(std::string_view bytes, std::string& out)>;

// Bytes that follow every field given in bulk (ParseReady), readable, so
// that a field is copied with one fixed-size move.
constexpr size_t kFieldSlack = 64;

// The most rows ParseReady gives at once.
constexpr size_t kMaxReadyRows = 4096;

struct TableFormat {
  char delimiter = ',';
  FieldDecoder decode;
  size_t maxRow = kMaxListLineBytes;
};

// One record's fields as UTF-8, each where it lies in `bytes`.
struct TableRow {
  std::string bytes;
  std::vector<size_t> starts;  // where each field starts in `bytes`
  std::vector<size_t> ends;    // and where it ends
  uint64_t row = 0;            // its row number

  size_t size() const { return ends.size(); }
  std::string_view field(size_t i) const { return std::string_view(bytes).substr(starts[i], ends[i] - starts[i]); }
};

// The records of CSV or TSV bytes by the rules above, without the header's
// or the field count's rules (Table adds them).
class TableReader {
 public:
  TableReader(ReadBytes read, TableFormat format);
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;
  ~TableReader();

  // Reads the next record into `row`; false at the end or on a fault.
  [[nodiscard]] bool Next(TableRow& row);
  [[nodiscard]] const TableFault& fault() const { return fault_; }

  // Records in bulk, from the bytes already read, without reading more: up
  // to `max` whole UTF-8 records of `columns` fields that follow, checked,
  // their fields `columns` at a time in `fields` (each followed by
  // kFieldSlack readable bytes; valid until the next call). Stops before a
  // record it cannot give so (one at fault, with another field count, past
  // the bytes checked, or when the table is decoded): Next gives that one
  // and names its fault. TakeReady(count) keeps the first `count` records,
  // the last in `row`, and gives the rest back; it must follow each
  // ParseReady.
  [[nodiscard]] size_t ParseReady(size_t columns, size_t max, std::vector<std::string_view>& fields);
  void TakeReady(size_t count, const std::vector<std::string_view>& fields, TableRow& row);

 private:
  enum class Parsed { Record, NeedMore, Blank, Fault };
  // Parses the record at begin_, appending each field's first and end offset
  // to `spans`: in the buffer, or marked kExtra in extra_.
  Parsed Parse(std::vector<size_t>& spans);
  bool More();
  bool Decode(TableRow& row);
  // Checks the bytes from `from` through the last line feed read from
  // `search_from` on (to the end at the end of the input) as UTF-8; checked_
  // moves past them when they are.
  void CheckUtf8(size_t from, size_t search_from);

  static constexpr size_t kExtra = size_t{1} << (sizeof(size_t) * 8 - 1);

  ReadBytes read_;
  TableFormat format_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t begin_ = 0;  // the next record's first byte
  size_t filled_ = 0;
  size_t record_begin_ = 0;    // the last record's first byte
  size_t checked_ = 0;         // the bytes before it are well-formed UTF-8
  bool ends_field_[256] = {};  // the delimiter, CR and LF
  bool at_end_ = false;
  bool started_ = false;     // whether the byte-order mark was looked for
  bool seen_first_ = false;  // whether the first record was given
  uint64_t row_ = 0;         // rows passed, blank lines included
  std::string raw_;          // a record's bytes as read, then its fields with doubled quotes, before decoding
  std::string extra_;        // the fields with doubled quotes, while a record is parsed
  std::vector<size_t> spans_;
  TableFault fault_;
  // The records ParseReady gave: where the next starts after each, and its
  // row; the reader's place before them.
  std::vector<size_t> ready_ends_;
  std::vector<uint64_t> ready_rows_;
  size_t ready_begin_ = 0;
  uint64_t ready_row_ = 0;
};

// A table: its column names, and its rows walked once (streamed) or as many
// times as asked (held). One walk at a time: the columns' cursors share it.
class Table {
 public:
  // Reads the header row; the table, or the fault of its header.
  [[nodiscard]] static std::variant<std::shared_ptr<Table>, TableFault> Open(ReadBytes read, TableFormat format);

  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }

  // Reads every row into memory now, for a table nested in another variable;
  // the first row's fault, if any.
  [[nodiscard]] std::optional<TableFault> Hold();
  [[nodiscard]] bool streamed() const { return !held_; }
  // The number of rows; only when held.
  [[nodiscard]] uint64_t rows() const { return held_rows_; }

  // The walk: Restart before the first row (held only after the first walk),
  // HasNext reads and checks the next row, Next moves to it; Field gives the
  // current row's field, valid until the next HasNext after Next.
  void Restart();
  [[nodiscard]] bool HasNext();
  void Next();
  // The current row's number (the header is row 1).
  [[nodiscard]] uint64_t RowNumber() const {
    return held_ ? (at_ == 0 ? 0 : held_row_numbers_[static_cast<size_t>(at_ - 1)]) : rows_[current_].row;
  }
  // Whether Next gave a row since the walk started.
  [[nodiscard]] bool AtRow() const { return at_row_; }
  [[nodiscard]] std::string_view Field(size_t column) const {
    if (!held_) return rows_[current_].field(column);
    const size_t k = held_row_first_ + column;
    const size_t from = k == 0 ? 0 : held_ends_[k - 1];
    return std::string_view(held_bytes_).substr(from, held_ends_[k] - from);
  }

  // A streamed walk's next rows in bulk (see TableReader::ParseReady), from
  // the current row on: up to `max` rows after it, their fields by
  // ReadyRow (the fields of row `row`, in column order) until TakeReady.
  // TakeReady(count) moves the walk to the count-th of them (none: it
  // stays) and gives the rest back. Only between Next and HasNext.
  [[nodiscard]] size_t ParseReady(size_t max);
  [[nodiscard]] const std::string_view* ReadyRow(size_t row) const {
    return ready_fields_.data() + row * names_.size();
  }
  void TakeReady(size_t count);

  // The fault a streamed walk met; none while it went well.
  [[nodiscard]] const TableFault& fault() const { return fault_; }

  Table(ReadBytes read, TableFormat format);

 private:
  bool ReadRow(TableRow& row);

  TableReader reader_;
  std::vector<std::string> names_;
  TableFault fault_;
  // Streamed: the current row and the next, which change places as the walk moves.
  TableRow rows_[2];
  std::vector<std::string_view> ready_fields_;
  int current_ = 0;
  bool has_next_ = false;
  bool at_row_ = false;
  // Held: every row's fields, one after another.
  bool held_ = false;
  std::string held_bytes_;
  std::vector<size_t> held_ends_;
  uint64_t held_rows_ = 0;
  std::vector<uint64_t> held_row_numbers_;
  uint64_t at_ = 0;            // held: the next row to give
  size_t held_row_first_ = 0;  // the current row's first field in held_ends_
};

}  // namespace plenwick
