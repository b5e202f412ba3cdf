/*
 * Tests the delimited-table reader, the Table built on it, and columns used as request variables.
 * PiecesOf feeds text to a TableReader or Table::Open in pieces of a chosen size, so every rule is
 * tried with quotes, line breaks and UTF-8 characters cut between reads. Faults carry their kind
 * and the row and column where they arose, and Table::Open adds header checks. Columns become
 * variables through Variable::Column, and StreamUtf8 or StreamEach turn the request into text,
 * compared in the last test over random tables.
 */
#include "core/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/generate.h"
#include "core/utf.h"

namespace plenwick {
namespace {

using Records = std::vector<std::vector<std::string>>;
using Kind = TableFault::Kind;

// Reads `text` in pieces of at most `piece` bytes, as a pipe may give it.
ReadBytes PiecesOf(std::string text, size_t piece) {
  // The cursor is shared so that every copy of the returned callable reads on from the same place.
  auto at = std::make_shared<size_t>(0);
  return [text = std::move(text), piece, at](char* buffer, size_t capacity) -> int64_t {
    // Gives at most piece and capacity bytes; once the text is used up n is 0, which marks the
    // end.
    const size_t n = std::min({piece, capacity, text.size() - *at});
    std::memcpy(buffer, text.data() + *at, n);
    *at += n;
    return static_cast<int64_t>(n);
  };
}

struct ReadOutcome {
  Records records;
  TableFault fault;
};

// Reuses one TableRow across Next calls and copies each field out. The fault is read after Next
// returns false, whether at the end or at a fault.
ReadOutcome ReadAll(const std::string& text, size_t piece, TableFormat format = {}) {
  TableReader reader(PiecesOf(text, piece), std::move(format));
  ReadOutcome outcome;
  TableRow row;
  while (reader.Next(row)) {
    std::vector<std::string> fields;
    for (size_t i = 0; i < row.size(); ++i) fields.emplace_back(row.field(i));
    outcome.records.push_back(std::move(fields));
  }
  outcome.fault = reader.fault();
  return outcome;
}

struct RecordCase {
  const char* what;
  std::string text;
  Records records;
};

// Every record rule of the reader, each read whole, a byte at a time and in
// pieces of 3 bytes (a quote, a CR LF or a character cut between reads).
TEST(TableReaderTest, ReadsRecordsByTheRules) {
  // Line breaks are LF, CR LF or a lone CR. Empty lines give no record, while a trailing delimiter
  // gives a final empty field. A quote opens a quoted field only at the field's start; inside one,
  // a doubled quote stands for one quote, and delimiters and line breaks are text.
  const RecordCase cases[] = {
      {"fields and LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"CR LF, no final line break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a lone CR ends a record", "a\rb\r", {{"a"}, {"b"}}},
      {"quoted comma, line breaks and doubled quotes",
       "\"Li, Lei\",\"x\r\ny\",\"say \"\"hi\"\"\"\n",
       {{"Li, Lei", "x\r\ny", "say \"hi\""}}},
      {"empty fields, quoted and not", ",\"\",\n", {{"", "", ""}}},
      {"a quote inside an unquoted field is text", "a\"b,c\"\n", {{"a\"b", "c\""}}},
      {"blank lines are no records", "\n\na\r\n\r\n\rb\n\n", {{"a"}, {"b"}}},
      {"a byte-order mark is dropped", "\xEF\xBB\xBFname\nx\n", {{"name"}, {"x"}}},
      {"a quoted field at the end", "a,\"b\"", {{"a", "b"}}},
      {"a delimiter at the end", "a,", {{"a", ""}}},
      {"Chinese text", "姓名,城市\n张三,北京\n", {{"姓名", "城市"}, {"张三", "北京"}}},
      {"nothing", "", {}},
  };
  for (const RecordCase& c : cases) {
    // Uses pieces of 1, of 3, and of the whole text plus one, which reads everything at once.
    for (const size_t piece : {size_t{1}, size_t{3}, c.text.size() + 1}) {
      const ReadOutcome outcome = ReadAll(c.text, piece);
      EXPECT_EQ(outcome.records, c.records) << c.what << ", read " << piece << " bytes at a time";
      EXPECT_FALSE(outcome.fault) << c.what;
    }
  }
}

TEST(TableReaderTest, TabSeparatedTablesQuoteAlike) {
  TableFormat tsv;
  tsv.delimiter = '\t';
  // Quoting works the same with a tab: the comma is plain text, and four quotes make a field
  // holding one quote.
  EXPECT_EQ(ReadAll("a\tb,c\n\"x\ty\"\t\"\"\"\"\n", 2, tsv).records, (Records{{"a", "b,c"}, {"x\ty", "\""}}));
}

struct FaultCase {
  const char* what;
  std::string text;
  TableFault fault;
};

TEST(TableReaderTest, FaultsNameTheRowAndColumn) {
  const FaultCase cases[] = {
      {"an unclosed quote, named where it opened", "a,b\n1,\"2\n\n3\n", {Kind::UnclosedQuote, 2, 2, 0, 0}},
      {"text after a closing quote", "a\n\n\"x\"y\n", {Kind::TextAfterQuote, 3, 1, 0, 0}},
      {"bytes that are not UTF-8", "a,b\n1,\xE4\xB8\n", {Kind::NotInEncoding, 2, 2, 0, 0}},
      // Each field well-formed only when joined with its neighbour.
      {"a character split by a delimiter", "a,b\n\xE4\xB8,\xAD\n", {Kind::NotInEncoding, 2, 1, 0, 0}},
  };
  for (const FaultCase& c : cases) {
    for (const size_t piece : {size_t{1}, c.text.size()}) {
      EXPECT_EQ(ReadAll(c.text, piece).fault, c.fault) << c.what << ", read " << piece << " bytes at a time";
    }
  }
}

TEST(TableReaderTest, ARecordLongerThanTheBoundIsRefused) {
  TableFormat format;
  // The first record fits and is returned. The second, 100000 bytes, is refused as RowTooLong on
  // row 2.
  format.maxRow = 10;
  const ReadOutcome outcome = ReadAll("a\n" + std::string(100000, 'x') + "\n", 4096, format);
  EXPECT_EQ(outcome.records, (Records{{"a"}}));
  EXPECT_EQ(outcome.fault.kind, Kind::RowTooLong);
  EXPECT_EQ(outcome.fault.row, 2u);
}

TEST(TableReaderTest, AFailedReadIsAFault) {
  // A read returning a negative value makes an Unreadable fault on row 1; the fault's last number
  // holds 5 for the -5 returned.
  TableReader reader([](char*, size_t) -> int64_t { return -5; }, {});
  TableRow row;
  EXPECT_FALSE(reader.Next(row));
  EXPECT_EQ(reader.fault(), (TableFault{Kind::Unreadable, 1, 0, 0, 5}));
}

// A decoder of another character set: here every byte 'X' is refused and
// every '1' becomes "一".
TEST(TableReaderTest, TheDecoderConvertsEachFieldAndNamesTheOneItRefuses) {
  TableFormat format;
  // The decoder appends what it decodes to out and returns false to refuse the field; in the
  // second table the refused X is at row 3, column 2.
  format.decode = [](std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
      if (c == 'X') return false;
      out += c == '1' ? std::string("一") : std::string(1, c);
    }
    return true;
  };
  EXPECT_EQ(ReadAll("a,b\n1,21\n", 2, format).records, (Records{{"a", "b"}, {"一", "2一"}}));
  EXPECT_EQ(ReadAll("a,b\n1,2\n3,X\n", 2, format).fault, (TableFault{Kind::NotInEncoding, 3, 2, 0, 0}));
}

std::variant<std::shared_ptr<Table>, TableFault> Open(const std::string& text) {
  return Table::Open(PiecesOf(text, 7), {});
}

TEST(TableTest, TheHeaderNamesTheColumns) {
  // The byte-order mark is dropped from the first name, and a quoted name may hold a comma.
  const auto opened = Open("\xEF\xBB\xBF姓名,unit price,\"a,b\"\n");
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Table>>(opened));
  EXPECT_EQ(std::get<std::shared_ptr<Table>>(opened)->names(), (std::vector<std::string>{"姓名", "unit price", "a,b"}));
}

TEST(TableTest, HeaderFaults) {
  // Blank lines before the header are skipped, so only blank lines means NoHeader. Names must be
  // non-empty, unique and free of line breaks. For a repeated name the fourth number is the column
  // of the first occurrence, 1 in both cases here.
  const FaultCase cases[] = {
      {"no row at all", "\n\n", {Kind::NoHeader, 1, 0, 0, 0}},
      {"an empty name", "a,,b\n", {Kind::EmptyName, 1, 2, 0, 0}},
      {"a repeated name", "a,b,a\n", {Kind::DuplicateName, 1, 3, 1, 0}},
      {"a name with a line break", "a,\"b\nc\"\n", {Kind::NameWithLineBreak, 1, 2, 0, 0}},
      {"a header below blank lines keeps its row", "\n\na,a\n", {Kind::DuplicateName, 3, 2, 1, 0}},
      {"an unclosed quote in the header", "a,\"b\n", {Kind::UnclosedQuote, 1, 2, 0, 0}},
  };
  for (const FaultCase& c : cases) {
    const auto opened = Open(c.text);
    ASSERT_TRUE(std::holds_alternative<TableFault>(opened)) << c.what;
    EXPECT_EQ(std::get<TableFault>(opened), c.fault) << c.what;
  }
}

// The engine's view: a table's columns move together, a row per item.
std::shared_ptr<Table> TableOf(const std::string& text, bool held) {
  auto table = std::get<std::shared_ptr<Table>>(Open(text));
  if (held) {
    EXPECT_FALSE(table->Hold());
  }
  return table;
}

void AddColumns(Request& r, const std::shared_ptr<Table>& table) {
  for (size_t c = 0; c < table->names().size(); ++c) {
    std::u16string name = u"{";
    // Widens each byte to one UTF-16 unit, which keeps only ASCII names intact.
    for (const char byte : table->names()[c]) name += static_cast<char16_t>(byte);  // ASCII names only
    name += u'}';
    r.variables.push_back(Variable::Column(std::move(name), table, c));
  }
}

struct Generated {
  std::string text;
  std::optional<Refusal> refusal;
};

// StreamUtf8 returns the refusal, if any. The sink appends every chunk and returns true, so
// streaming never stops early.
Generated Generate(const Request& r) {
  Generated g;
  g.refusal = StreamUtf8(r, [&](std::string_view chunk) {
    g.text += chunk;
    return true;
  });
  return g;
}

// Three data rows; Zhao's city is quoted because it holds the delimiter.
const char* const kPeople = "name,city\nLi,Xi'an\nWang,Beijing\nZhao,\"Shang,hai\"\n";

TEST(TableTest, ColumnsMoveTogetherInAProductAZipAndARepeat) {
  struct Case {
    const char* what;
    bool table_first;
    Combination combination;
    uint32_t repeat;
    bool held;
    std::string expected;
  };
  // With the table first in a product, each row is written with n = 1 and then 2. A held table
  // inside the range restarts for each n. A zip with the two-value range stops after two rows, and
  // repeat 2 writes each item twice.
  const Case cases[] = {
      {"alone, streamed", true, Combination::Product, 1, false, "Li Xi'an 1|Wang Beijing 1|Zhao Shang,hai 1"},
      {"outside a range", true, Combination::Product, 1, false,
       "Li Xi'an 1|Li Xi'an 2|Wang Beijing 1|Wang Beijing 2|Zhao Shang,hai 1|Zhao Shang,hai 2"},
      {"nested in a range, held", false, Combination::Product, 1, true,
       "Li Xi'an 1|Wang Beijing 1|Zhao Shang,hai 1|Li Xi'an 2|Wang Beijing 2|Zhao Shang,hai 2"},
      {"zipped with a range, streamed", false, Combination::Zip, 1, false, "Li Xi'an 1|Wang Beijing 2"},
      {"repeated", true, Combination::Zip, 2, false, "Li Xi'an 1|Li Xi'an 1|Wang Beijing 2|Wang Beijing 2"},
  };
  for (const Case& c : cases) {
    Request r;
    r.templateText = u"{name} {city} {n}";
    r.separator = u"|";
    r.combination = c.combination;
    r.repeat = c.repeat;
    // The alone case uses a range of one value, so each row appears once.
    const bool alone = std::string(c.what).starts_with("alone");
    if (!c.table_first) r.variables.push_back(Variable::Numbers(u"{n}", 1, 2));
    AddColumns(r, TableOf(kPeople, c.held));
    if (c.table_first) r.variables.push_back(alone ? Variable::Numbers(u"{n}", 1, 1) : Variable::Numbers(u"{n}", 1, 2));
    const Generated g = Generate(r);
    EXPECT_FALSE(g.refusal) << c.what;
    EXPECT_EQ(g.text, c.expected) << c.what;
  }
}

TEST(TableTest, AHeldTableRunsAgainForEachOuterValueAndRequest) {
  Request r;
  r.templateText = u"{n}{name}";
  r.separator = u" ";
  r.variables.push_back(Variable::Letters(u"{n}", 1, 2));
  AddColumns(r, TableOf("name\nx\ny\n", true));
  // Two letters times two rows make 4 items. A second Generate gives the same text, so the held
  // table is read again from its first row.
  EXPECT_EQ(ItemCount(r), 4u);
  EXPECT_EQ(Generate(r).text, "Ax Ay Bx By");
  EXPECT_EQ(Generate(r).text, "Ax Ay Bx By");
}

TEST(TableTest, ABadRowMidwayRefusesTheBatchAndDropsWhatTheSinkHasNotReceived) {
  Request r;
  r.templateText = u"{a}{b}";
  // Row 4 holds one field where the header has two, a FieldCount fault with 1 as its fourth
  // number. Rows 2 and 3 come before the fault, yet nothing reaches the sink and the text is
  // empty.
  AddColumns(r, TableOf("a,b\n1,2\n3,4\n5\n7,8\n", false));
  const Generated g = Generate(r);
  ASSERT_TRUE(g.refusal);
  EXPECT_EQ(g.refusal->reason, Refusal::Reason::TableRowFault);
  EXPECT_EQ(g.refusal->line, 4u);
  EXPECT_EQ(r.variables[0].table->fault(), (TableFault{Kind::FieldCount, 4, 0, 1, 0}));
  EXPECT_EQ(g.text, "");
}

TEST(TableTest, RequestRules) {
  auto table = TableOf(kPeople, false);
  Request r;
  r.templateText = u"x";
  r.variables.push_back(Variable::Numbers(u"{n}", 1, 2));
  // A range placed before an unheld table's columns is refused at variable 1, the first column.
  AddColumns(r, table);
  ASSERT_TRUE(Check(r));
  EXPECT_EQ(Check(r)->reason, Refusal::Reason::NestedStreamedList);
  EXPECT_EQ(Check(r)->variable, 1u);

  Request apart;
  apart.templateText = u"x";
  // A range between two columns of one table splits them and is refused at variable 2, the second
  // column.
  apart.variables = {Variable::Column(u"{name}", table, 0), Variable::Numbers(u"{n}", 1, 2),
                     Variable::Column(u"{city}", table, 1)};
  ASSERT_TRUE(Check(apart));
  EXPECT_EQ(Check(apart)->reason, Refusal::Reason::TableColumnsApart);
  EXPECT_EQ(Check(apart)->variable, 2u);
}

TEST(TableTest, AnEmptyTableMakesAnEmptyBatch) {
  Request r;
  r.templateText = u"{a}";
  // A header with no rows gives no items and no refusal.
  AddColumns(r, TableOf("a,b\n", false));
  const Generated g = Generate(r);
  EXPECT_FALSE(g.refusal);
  EXPECT_EQ(g.text, "");
}

TEST(TableTest, LargeItemsGoPieceByPiece) {
  // Fields of 100000 bytes; the expected text is built in the same order as the table.
  const std::string big(100000, 'x');
  Request r;
  r.templateText = u"{a}-{b};";
  r.separator = u"\n";
  std::string table = "a,b\n";
  std::string expected;
  for (const char* n : {"1", "2"}) {
    table.append(big).append(",").append(n).append("\n");
    expected.append(expected.empty() ? "" : "\n").append(big).append("-").append(n).append(";");
  }
  AddColumns(r, TableOf(table, false));
  EXPECT_EQ(Generate(r).text, expected);
}

// Rows are taken in bulk from the read buffer where they can be, and one by
// one where they cannot (a buffer's last record, a long row, a decoded
// table, a row at fault). Random tables, read in pieces of random sizes,
// give the same batch and the same refusal as the item-by-item walk, alone,
// zipped with a range shorter or longer than the table, and repeated.
TEST(TableTest, RowsTakenInBulkAgreeWithTheItemByItemWalk) {
  // A fixed seed makes every round the same on each run.
  std::mt19937 random(20261214);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const char* const words[] = {"a", "", "张三", "x\"y", "Guangzhou, GD", "line\nbreak", "\xF0\x9F\x98\x80", "12"};
  auto field = [&]() -> std::string {
    std::string text = words[pick(std::size(words))];
    // About one field in 150 gets 40000 to 69999 extra bytes.
    if (pick(150) == 0) text.append(40000 + pick(30000), 'w');  // longer than an item written in place
    // Quotes a field when it holds a comma, a quote or an LF, and a quarter of the other fields as
    // well; each quote inside is then doubled.
    const bool quote = text.find_first_of(",\"\n") != std::string::npos || pick(4) == 0;
    if (!quote) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted.append(c == '"' ? 2 : 1, c);
    quoted.push_back('"');
    return quoted;
  };
  const char* const breaks[] = {"\n", "\r\n", "\r"};
  for (int round = 0; round < 60; ++round) {
    const size_t columns = 1 + pick(4);
    const char* const line_break = breaks[pick(3)];
    std::string text = pick(3) == 0 ? "\xEF\xBB\xBF" : "";
    for (size_t c = 0; c < columns; ++c) text.append(c == 0 ? "" : ",").push_back(static_cast<char>('a' + c));
    // A fifth of rounds have 0 to 3 rows, the rest 1 to 3000.
    const size_t rows = pick(5) == 0 ? pick(4) : 1 + pick(3000);
    // In a third of rounds one row is picked as bad. pick(rows + 1) can return rows itself, which
    // no row reaches, so such a round has no bad row.
    const size_t bad_row = pick(3) == 0 ? pick(rows + 1) : SIZE_MAX;
    for (size_t row = 0; row < rows; ++row) {
      text += line_break;
      if (*line_break != '\r' && pick(50) == 0) text += line_break;  // a blank line
      // Half the bad rows get one extra field. The rest end either with byte C3 followed by an
      // ASCII parenthesis, which is not UTF-8, or with an unclosed quote.
      const size_t fields = row == bad_row && pick(2) == 0 ? columns + 1 : columns;
      for (size_t c = 0; c < fields; ++c) text.append(c == 0 ? "" : ",").append(field());
      if (row == bad_row && fields == columns) text += pick(2) == 0 ? "\xC3(" : "\"open";
    }
    if (pick(2) == 0) text += line_break;
    // Pieces are 1 to 16 bytes in a third of rounds, otherwise a power of two from 2 to 262144.
    const size_t piece = pick(3) == 0 ? 1 + pick(16) : size_t{1} << (pick(18) + 1);
    // The decoder passes bytes through and refuses any that are not UTF-8, which puts the table on
    // the one-by-one path named above.
    const bool decoded = pick(6) == 0;
    const Combination combination = pick(2) == 0 ? Combination::Zip : Combination::Product;
    const bool with_range = combination == Combination::Zip && pick(2) == 0;
    const uint32_t repeat = pick(4) == 0 ? 3 : 1;
    // last runs from 1 to rows + 10, so the range can be shorter or longer than the table.
    const auto last = static_cast<int32_t>(1 + pick(rows + 10));
    // Each call opens the table afresh from the text, so the bulk run and the item walk each read
    // it from the start.
    auto request = [&]() {
      TableFormat format;
      if (decoded) {
        format.decode = [](std::string_view bytes, std::string& out) {
          out += bytes;
          return IsUtf8(bytes);
        };
      }
      auto opened = Table::Open(PiecesOf(text, piece), format);
      EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Table>>(opened));
      Request r;
      r.templateText = u"<{a}|{n}";
      for (size_t c = 1; c < columns; ++c)
        r.templateText += u"|{" + std::u16string(1, static_cast<char16_t>(u'a' + c)) + u"}";
      r.templateText += u">";
      r.separator = u";\n";
      r.combination = combination;
      r.repeat = repeat;
      if (with_range) r.variables.push_back(Variable::Numbers(u"{n}", 1, last));
      AddColumns(r, std::get<std::shared_ptr<Table>>(opened));
      return r;
    };
    const std::string what = "round " + std::to_string(round);
    const Request bulk = request();
    const Generated g = Generate(bulk);
    const Request one_by_one = request();
    std::string expected;
    // The walk repeats each item itself and joins items with the same separator, matching what
    // Generate writes.
    const std::optional<Refusal> refusal = StreamEach(one_by_one, "", true, [&](const EachItem& item) {
      for (uint32_t copy = 0; copy < repeat; ++copy) expected.append(expected.empty() ? "" : ";\n").append(item.text);
      return true;
    });
    ASSERT_EQ(g.refusal.has_value(), refusal.has_value()) << what;
    if (refusal) {
      EXPECT_EQ(g.refusal->reason, refusal->reason) << what;
      EXPECT_EQ(g.refusal->line, refusal->line) << what;
      const Variable& first = bulk.variables[with_range ? 1 : 0];
      EXPECT_EQ(first.table->fault(), one_by_one.variables[with_range ? 1 : 0].table->fault()) << what;
      // On a refusal the bulk text need only be a prefix of the walk's text, since output made
      // before the fault can be dropped.
      EXPECT_TRUE(expected.starts_with(g.text)) << what;  // what reached the sink before the fault
    } else {
      // Where they part, not the whole texts (megabytes).
      const size_t same = static_cast<size_t>(
          std::mismatch(g.text.begin(), g.text.end(), expected.begin(), expected.end()).first - g.text.begin());
      EXPECT_TRUE(same == g.text.size() && same == expected.size())
          << what << ": " << g.text.size() << " and " << expected.size() << " bytes, the same up to " << same;
    }
  }
}

}  // namespace
}  // namespace plenwick
