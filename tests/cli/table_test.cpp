// --table through the real plenwick-batch binary: tables as spreadsheets
// write them, their refusals, and how they nest and zip.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

using plenwick::testing::BatchRun;
using plenwick::testing::CliTest;
using plenwick::testing::ReadFile;
using plenwick::testing::SkippedUnderWine;
using plenwick::testing::WriteFile;

// A table as a spreadsheet saves it as "CSV UTF-8": a byte-order mark, CR LF,
// quotes only where a field needs them.
const char* const kSpreadsheet =
    "\xEF\xBB\xBF"
    "姓名,城市,amount\r\n"
    "张三,北京,\"1,200\"\r\n"
    "\"Li \"\"Lee\"\" Lei\",\"Xi'an\r\nShaanxi\",30\r\n";

// Each case must exit with status 0 and print exactly the given text. In the mail merge, the
// quoted "1,200" keeps its comma, doubled quotes become one, and the quoted CR LF stays inside the
// city. {姓名} still matches, so the byte-order mark is not part of that name. Zipped with the two
// rows, the range 1..99 yields only two items.
TEST_F(CliTest, TablesFillTheTemplate) {
  WriteFile(dir_ / "people.csv", kSpreadsheet);
  // The quoted TSV field holds a tab; the expected "x\ty" shows the quotes removed and the tab
  // kept.
  WriteFile(dir_ / "people.tsv", "name\tcity\nA\t\"x\ty\"\n");
  // GB18030 bytes of 姓名,城市 / 张三,北京, as a Chinese spreadsheet saves them.
  WriteFile(dir_ / "gb.csv", "\xD0\xD5\xC3\xFB,\xB3\xC7\xCA\xD0\r\n\xD5\xC5\xC8\xFD,\xB1\xB1\xBE\xA9\r\n");
  // In the nested case the outer range A..B holds the whole table, so each letter meets both rows:
  // A1,200 A30 B1,200 B30. With --repeat 2 each item appears twice in a row, as 1,2001 1,2001
  // shows.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"a mail merge",
       {"--table", "people.csv", "--template", "Dear {姓名} of {城市}: {amount}", "--separator", "|"},
       "Dear 张三 of 北京: 1,200|Dear Li \"Lee\" Lei of Xi'an\r\nShaanxi: 30"},
      {"numbered by a zipped range",
       {"--table", "people.csv", "--range", "{n}=1..99", "--zip", "--template", "{n} {姓名}", "--separator", "|"},
       "1 张三|2 Li \"Lee\" Lei"},
      {"nested in a range (held whole)",
       {"--range", "{r}=A..B", "--table", "people.csv", "--template", "{r}{amount}", "--separator", " "},
       "A1,200 A30 B1,200 B30"},
      {"around a range, repeated",
       {"--table", "people.csv", "--range", "{n}=1..2", "--repeat", "2", "--template", "{amount}{n}", "--separator",
        " "},
       "1,2001 1,2001 1,2002 1,2002 301 301 302 302"},
      {"tab-separated, another wrapping",
       {"--table", "people.tsv", "--table-format", "tsv", "--table-names", "<<*>>", "--template", "<<city>>=<<name>>"},
       "x\ty=A"},
      {"GB18030", {"--table", "gb.csv", "--table-encoding", "GB18030", "--template", "{姓名}@{城市}"}, "张三@北京"},
  };
  for (const auto& c : cases) {
    if (SkippedUnderWine(c.name)) continue;
    const BatchRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

TEST_F(CliTest, TablesFromStandardInput) {
  // The table named "-" is read from Run's second argument, given as standard input. Its single
  // data row gives one item, so no separator appears.
  const BatchRun run = Run({"--table", "-", "--template", "{a}-{b}"}, std::string("a,b\n1,2\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1-2");
}

// Every bad table ends the run with status 1, naming the file, the row and
// the column, and leaves --output as it was.
TEST_F(CliTest, BadTablesAreRefusedNamingFileRowAndColumn) {
  // Row numbers count the header as row 1, so in "a,b\n1,2\n3\n" the short row "3" is row 3. For
  // an unclosed quote, the row and column are where the quote opened.
  const struct {
    const char* name;
    std::string table;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"a row too short", "a,b\n1,2\n3\n", {}, "table file 't.csv': row 3: 1 fields, but the header names 2 columns"},
      {"a row too long", "a,b\n1,2,3\n", {}, "table file 't.csv': row 2: 3 fields, but the header names 2 columns"},
      {"an unclosed quote",
       "a,b\n1,\"2\n3,4\n",
       {},
       "table file 't.csv': row 2, column 2 ('b'): the quote opened here"},
      {"text after a quote", "a,b\n\"1\"x,2\n", {}, "table file 't.csv': row 2, column 1 ('a'): text follows"},
      {"a duplicate name", "a,b,a\n", {}, "table file 't.csv': row 1, column 3: the name is column 1's already"},
      {"an empty name", "a,,c\n1,2,3\n", {}, "table file 't.csv': row 1, column 2: the header cell is empty"},
      {"a name with a line break", "a,\"b\nc\"\n", {}, "table file 't.csv': row 1, column 2: the header cell holds"},
      {"not UTF-8", "a,b\n1,\xFF\n", {}, "table file 't.csv': row 2, column 2 ('b'): the bytes are not valid UTF-8"},
      {"not GB18030",
       "a,b\n1,\x81\x20\n",
       {"--table-encoding", "GB18030"},
       "table file 't.csv': row 2, column 2 ('b'): the bytes are not valid GB18030"},
      {"no header", "", {}, "table file 't.csv': no header row names the columns"},
  };
  for (const auto& c : cases) {
    if (SkippedUnderWine(c.name)) continue;
    WriteFile(dir_ / "t.csv", c.table);
    WriteFile(dir_ / "out.txt", "old");
    std::vector<std::string> args = {"--table", "t.csv", "--template", "{a}", "--output", "out.txt"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const BatchRun run = Run(args);
    EXPECT_EQ(run.status, 1) << c.name;
    // Each expected message is a leading fragment found anywhere in stderr after the program's
    // name, so longer wording after it still passes.
    EXPECT_NE(run.err.find("plenwick-batch: " + c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "old") << c.name;
    EXPECT_EQ(Entries(), (std::set<std::string>{"out.txt", "t.csv"})) << c.name << ": a temporary file was left";
  }
}

// Warnings leave the status at 0 and must match stderr word for word. Usage errors give status 2:
// --table-names without '*', a table mixed with --start/--end/--variable, --table-format without
// --table, and --format naming a table column.
TEST_F(CliTest, TableWarningsAndUsage) {
  WriteFile(dir_ / "t.csv", "a,unused\n1,2\n");
  WriteFile(dir_ / "empty.csv", "a\n");
  BatchRun run = Run({"--table", "t.csv", "--template", "{a}"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "plenwick-batch: warning: the variable '{unused}' does not occur in the template\n");
  run = Run({"--table", "empty.csv", "--template", "{a}"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "plenwick-batch: warning: the table 'empty.csv' has no rows; the batch is empty\n");
  run = Run({"--table", "t.csv", "--table-names", "{}", "--template", "{a}"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("write '*' where a column's name goes"), std::string::npos) << run.err;
  run = Run({"--table", "t.csv", "--start", "1", "--end", "2", "--variable", "x", "--template", "{a}"});
  EXPECT_EQ(run.status, 2) << run.err;
  run = Run({"--table-format", "tsv", "--range", "n=1..2", "--template", "n"});
  EXPECT_EQ(run.status, 2) << run.err;
  run = Run({"--table", "t.csv", "--format", "{a}=hex", "--template", "{a}"});
  EXPECT_EQ(run.status, 2) << run.err;
}

TEST_F(CliTest, ATableThatIsTheOutputIsNotReadWhileWritten) {
  WriteFile(dir_ / "t.csv", "a\n1\n2\n");
  // Replaced atomically: the old table is read while the new file is written.
  BatchRun run = Run({"--table", "t.csv", "--template", "{a}{a}", "--output", "t.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Both old rows appear, each doubled by {a}{a} and joined by a line feed with none after the
  // last, so the whole old table was read before t.csv was replaced.
  EXPECT_EQ(ReadFile(dir_ / "t.csv"), "11\n22");
}

}  // namespace

namespace {

// A run that lasts more than a second (its table arrives late through a
// FIFO) draws its progress on stderr only when asked, and clears it.
TEST_F(CliTest, ProgressIsShownOnlyWhenAskedAndCleared) {
  // The empty string means no flag at all, which is why only a non-empty one is appended.
  for (const char* flag : {"--progress", "--no-progress", ""}) {
    const std::filesystem::path fifo = dir_ / "late.csv";
    // The FIFO from the previous pass is removed first, because mkfifo fails on a path that
    // already exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> args = {"--table", "late.csv", "--template", "{a}", "--output", "out.txt"};
    if (*flag != '\0') args.emplace_back(flag);
    // Start returns the child's pid without waiting; the child blocks on the FIFO until a writer
    // opens it.
    const pid_t pid = Start(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    {
      // The writer closes at the end of this block, which gives the reader end of file and lets
      // the run finish.
      std::ofstream late(fifo);
      late << "a\n1\n2\n";
    }
    const BatchRun run = Finish(pid);
    EXPECT_EQ(run.status, 0) << flag << ": " << run.err;
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "1\n2");
    if (std::string(flag) == "--progress") {
      // Progress is redrawn after a carriage return. Here 3 B equals the size of the expected
      // out.txt, "1\n2", and ESC [K erases the rest of the line.
      EXPECT_NE(run.err.find("\r3 B, "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(" B/s\x1b[K"), std::string::npos) << run.err;
      // The last thing written returns to the line start and erases it, so the progress line is
      // cleared.
      EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << run.err;
    } else {
      EXPECT_EQ(run.err, "") << flag;
    }
  }
}

}  // namespace
