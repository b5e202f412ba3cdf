// The command line's options through the real plenwick-batch binary: steps,
// negative bounds, several variables, lists, files, and the parser's errors.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/batch_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using plenwick::testing::BatchRun;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files below are written relative to dir_, so an empty path stops the test here.
    ASSERT_FALSE(dir_.empty()) << "no scratch folder";
    // Files the cases name, relative to the test's folder.
    Write("names", "apple\n\nfig\n");
    // No line break follows the last line, yet "three" must still count as a line.
    Write("crlf", "one\r\ntwo\r\nthree");
    // The byte-order mark must be dropped, giving the values x and y.
    Write("bom", "\xEF\xBB\xBFx\ny");
    Write("bad", "ok\n\xC3\x28\n");
    // Zero bytes make an empty list. "bom-only" below holds only a byte-order mark, which also
    // counts as empty.
    Write("empty", "");
    Write("bom-only", "\xEF\xBB\xBF");
    // The template has a byte-order mark and a CR LF inside {v…v}, while the variable file has the
    // same name with a bare LF. The expected "<1>\r\n\r\n<2>\r\n" shows that both are read alike,
    // matched, and written with --eol crlf.
    Write("template", "\xEF\xBB\xBF<{v\r\nv}>\n");
    Write("variable", "{v\nv}");
    // The expected output "1 | \n2" shows that the mark is dropped but the final newline is kept
    // as part of the separator.
    Write("separator", "\xEF\xBB\xBF | \n");
  }

  void Write(const std::string& name, const std::string& bytes) { plenwick::testing::WriteFile(dir_ / name, bytes); }

  // input goes to the binary's standard input, which the "-" list cases read.
  BatchRun Run(const std::vector<std::string>& args, const std::string& input = "") {
    return plenwick::testing::RunBatch(dir_, args, input);
  }

  plenwick::testing::ScratchDir scratch_{"plenwick-options"};
  // Initialised from scratch_, which is declared first; reversing the two members would read a
  // ScratchDir that is not yet built.
  fs::path dir_ = scratch_.path();
};

using Args = std::vector<std::string>;

// Builds a single-range command that writes {n} with a space between items, with extra options
// after it, as in Single("1", "10", {"--step", "3"}).
Args Single(const std::string& start, const std::string& end, Args more = {}) {
  Args args{"--template", "{n}", "--variable", "{n}", "--start", start, "--end", end, "--separator", " "};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One expected success. input defaults to empty standard input.
struct Output {
  const char* name;
  Args args;
  std::string expected;
  std::string input = "";
};

// Worked bounds: "whole range, largest step" goes -2147483648, -1, 2147483646; the next value
// would be 4294967293, past the 32-bit top, so it stops without wrapping. "letters down across a
// length" counts A as 1 and AB as 28, so stepping down by 2 gives 28 (AB) and 26 (Z), and 24 is
// below Y's 25. "width with a leading zero is decimal" reads 010 as ten, not eight.
TEST_F(OptionsTest, SingleRangeWithStepsAndSigns) {
  const Output cases[] = {
      {"step lands on the end", Single("1", "10", {"--step", "3"}), "1 4 7 10"},
      {"step stops short", Single("1", "9", {"--step", "3"}), "1 4 7"},
      {"step down", Single("10", "1", {"--step", "4"}), "10 6 2"},
      {"step larger than the range", Single("5", "7", {"--step", "100"}), "5"},
      {"near the top, landing", Single("2147483641", "2147483647", {"--step", "3"}),
       "2147483641 2147483644 2147483647"},
      {"near the top, short", Single("2147483642", "2147483647", {"--step", "3"}), "2147483642 2147483645"},
      {"near the bottom", Single("-2147483642", "-2147483648", {"--step", "3"}), "-2147483642 -2147483645 -2147483648"},
      {"whole range, largest step", Single("-2147483648", "2147483647", {"--step", "2147483647"}),
       "-2147483648 -1 2147483646"},
      {"negative bounds", Single("-2", "2"), "-2 -1 0 1 2"},
      {"negative, written with =", {"--template", "{n}", "--variable", "{n}", "--start=-1", "--end=-3"}, "-1\n-2\n-3"},
      {"padded negatives keep the sign first", Single("-2", "1", {"--width", "3"}), "-02 -01 000 001"},
      {"width with a leading zero is decimal", Single("7", "8", {"--width", "010"}), "0000000007 0000000008"},
      {"letters with a step", Single("a", "z", {"--letters", "--lower", "--step", "12"}), "a m y"},
      {"letters down across a length", Single("AB", "Y", {"--letters", "--step", "2"}), "AB Z"},
      {"no variable, stepped: the count only",
       {"--template", "x", "--start", "1", "--end", "10", "--step", "4"},
       "x\nx\nx"},
  };
  // On a wrong status the case name and stderr are printed together.
  for (const Output& c : cases) {
    const BatchRun r = Run(c.args, c.input);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.expected) << c.name;
  }
}

// Traces: the zip stops after three because 10..1 with step 4 gives only 10, 6, 2. Padding comes
// only from a zero-led bound, so 01..12 pads to two digits and -05 to three characters, the sign
// included. In "longest name wins", {a}{b} is replaced as one before {a} is tried, so "{a}{b}{a}"
// becomes X then 1.
TEST_F(OptionsTest, SeveralVariablesAndLists) {
  const Output cases[] = {
      {"product, first given varies slowest",
       {"--range", "{r}=A..B", "--range", "{c}=1..2", "--template", "{r}{c}", "--separator", " "},
       "A1 A2 B1 B2"},
      {"zip stops with the shortest",
       {"--range", "{r}=a..z", "--range", "{c}=10..1..4", "--zip", "--template", "{r}{c}", "--separator", " "},
       "a10 b6 c2"},
      {"padding from the bounds", {"--range", "{c}=01..12..5", "--template", "{c}", "--separator", " "}, "01 06 11"},
      {"padding from a negative bound",
       {"--range", "{c}=-05..5..5", "--template", "{c}", "--separator", " "},
       "-05 000 005"},
      {"padding from the wider bound",
       {"--range", "{c}=8..010", "--template", "{c}", "--separator", " "},
       "008 009 010"},
      {"no padding without a leading zero", {"--range", "{c}=9..10", "--template", "{c}", "--separator", " "}, "9 10"},
      {"longest name wins",
       {"--range", "{a}=1..1", "--range", "{a}{b}=X..X", "--template", "{a}{b}{a}", "--separator", " "},
       "X1"},
      {"list: empty line and final line break",
       {"--list", "{x}=names", "--template", "[{x}]", "--separator", " "},
       "[apple] [] [fig]"},
      {"list: CR LF and no final line break",
       {"--list", "{x}=crlf", "--range", "{n}=1..9", "--zip", "--template", "{n}={x}", "--separator", ","},
       "1=one,2=two,3=three"},
      {"list: byte-order mark dropped", {"--list", "{x}=bom", "--template", "{x}", "--separator", ","}, "x,y"},
      {"list in a product, in the order given",
       {"--range", "{n}=1..2", "--list", "{x}=crlf", "--template", "{n}{x}", "--separator", " "},
       "1one 1two 1three 2one 2two 2three"},
      {"list from standard input", {"--list", "{x}=-", "--template", "<{x}>", "--separator", ""}, "<a><b>", "a\nb\n"},
      {"an empty list writes nothing", {"--list", "{x}=empty", "--template", "{x}"}, ""},
      {"a byte-order mark alone is an empty list", {"--list", "{x}=bom-only", "--template", "{x}"}, ""},
      {"variable file spanning lines, converted like the template",
       {"--template-file", "template", "--variable-file", "variable", "--start", "1", "--end", "2", "--eol", "crlf"},
       "<1>\r\n\r\n<2>\r\n"},
      {"separator file used exactly",
       {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2", "--separator-file", "separator"},
       "1 | \n2"},
      {"-- ends the options and nothing follows", {"--range", "x=1..2", "--template", "x", "--"}, "1\n2"},
  };
  // A case's input, when given, is its standard input; only the "-" list reads it.
  for (const Output& c : cases) {
    const BatchRun r = Run(c.args, c.input);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.expected) << c.name;
  }
}

// "--name=" gives the option an empty value, wherever it stands; it never
// takes the next argument as its value.
TEST_F(OptionsTest, AnEmptyValueWrittenWithEquals) {
  // Each "--name=" stands before another option or at the end. If an empty value took the next
  // argument, the first case would swallow --zip and write a different batch.
  const struct {
    const char* name;
    Args args;
    int status;
    std::string out;
    std::string err;  // part of stderr
  } cases[] = {
      {"separator before an option",
       {"--template", "{n}", "--separator=", "--zip", "--range", "{n}=1..3", "--range", "{m}=1..3"},
       0,
       "123",
       ""},
      {"separator last", {"--template", "{n}", "--range", "{n}=1..3", "--separator="}, 0, "123", ""},
      {"variable: no substitution", {"--template=x", "--variable=", "--start=1", "--end=2"}, 0, "x\nx", ""},
      {"template, an option next", {"--template=", "--start", "1", "--end", "2"}, 1, "", "the template is empty"},
      {"start", {"--template=x", "--start=", "--end=2"}, 1, "", "--start is empty"},
      {"step", {"--template=x", "--start=1", "--end=2", "--step="}, 2, "", "''"},
      {"range", {"--template=x", "--range="}, 2, "", "NAME=FIRST..LAST"},
      {"a flag takes no value", {"--template=x", "--range", "x=1..2", "--zip="}, 2, "", "--zip takes no value"},
      {"after -- it is no option",
       {"--template", "x", "--range", "x=1..2", "--", "--separator="},
       2,
       "",
       "unexpected argument '--separator='"},
  };
  // An empty err fragment is found in any stderr, so the successful cases check only status and
  // stdout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// A list without lines makes an empty batch: status 0, as for any batch, and
// a warning, whether the list is read whole or as the run goes.
TEST_F(OptionsTest, AnEmptyListIsWarnedAbout) {
  // The text is exact; only the list's name, or "on standard input", changes between cases.
  const std::string empty_file = "plenwick-batch: warning: the list 'empty' has no lines; the batch is empty\n";
  const struct {
    const char* name;
    Args args;
    std::string input;
    std::string err;
  } cases[] = {
      {"streamed, 0 bytes", {"--list", "{x}=empty", "--template", "{x}"}, "", empty_file},
      {"streamed, a byte-order mark alone",
       {"--list", "{x}=bom-only", "--template", "{x}"},
       "",
       "plenwick-batch: warning: the list 'bom-only' has no lines; the batch is empty\n"},
      {"standard input",
       {"--list", "{x}=-", "--template", "{x}"},
       "\xEF\xBB\xBF",
       "plenwick-batch: warning: the list on standard input has no lines; the batch is empty\n"},
      {"nested, read whole", {"--range", "{n}=1..3", "--list", "{x}=empty", "--template", "{n}{x}"}, "", empty_file},
      {"zipped with a longer one",
       {"--list", "{y}=names", "--list", "{x}=empty", "--zip", "--template", "{x}{y}"},
       "",
       empty_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // out starts with old text each time and must end empty, so an empty batch still replaces the
    // file.
    Write("out", "old text");
    Args args = c.args;
    // The output option goes after the case's own arguments.
    args.insert(args.end(), {"--output", "out"});
    const BatchRun r = Run(args, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(plenwick::testing::ReadFile(dir_ / "out"), "");
  }
  // A list with an empty line is not empty: one empty value, no warning.
  Write("one-empty-line", "\n");
  // "\n" is one line holding an empty value, so the template gives "<>" and no warning.
  const BatchRun r = Run({"--list", "{x}=one-empty-line", "--template", "<{x}>"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "<>");
  EXPECT_EQ(r.err, "");
}

// A list that is mostly one long line is held whole even where a list is
// read as the run goes (given first, zipped): the same batch either way,
// from a file or from standard input redirected from a file, its byte-order
// mark dropped and its line breaks read alike.
TEST_F(OptionsTest, AListOfOneLongLine) {
  // A 100 KiB line, far longer than a short read; "long-line" holds it with a byte-order mark and
  // CR LF, followed by a short last line "end".
  const std::string line(100 * 1024, 'w');
  Write("long-line", "\xEF\xBB\xBF" + line + "\r\nend\n");
  Write("long-bad", line + "\n\xFF\n");
  // Zipped with 1..5, the two-line list stops the batch after two items.
  const std::string expected = "1:" + line + "|2:end";
  const struct {
    const char* name;
    Args args;
  } cases[] = {
      {"given first", {"--list", "{x}=long-line", "--range", "{n}=1..1", "--template", "{x}"}},
      {"zipped", {"--range", "{n}=1..5", "--list", "{x}=long-line", "--zip", "--template", "{n}:{x}"}},
      {"from standard input, zipped", {"--range", "{n}=1..5", "--list", "{x}=-", "--zip", "--template", "{n}:{x}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = c.args;
    // "|" keeps the two items apart in one string for the comparison.
    args.insert(args.end(), {"--separator", "|"});
    // Standard input redirected from the file itself.
    const pid_t pid = plenwick::testing::StartBatch(dir_, args, "", std::nullopt, nullptr, [this] {
      // The hook puts long-line on standard input; the cases that name the file ignore it, and the
      // "-" case reads it.
      const int fd = ::open((dir_ / "long-line").c_str(), O_RDONLY);
      ::dup2(fd, STDIN_FILENO);
    });
    const BatchRun r = plenwick::testing::FinishBatch(dir_, pid);
    EXPECT_EQ(r.status, 0) << r.err;
    // "given first" uses the template {x} with a one-value range, so only the two list lines
    // appear; the zipped cases add the counter. On failure only the size is printed, since the
    // output is over 100 KiB.
    EXPECT_TRUE(r.out == (std::string(c.name) == "given first" ? line + "|end" : expected)) << r.out.size();
  }
  // Without a zip or a leading list, the long list is read whole. The error must still be exact,
  // with status 1.
  const BatchRun bad = Run({"--list", "{x}=long-bad", "--template", "{x}"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "plenwick-batch: list file 'long-bad': line 2 is not valid UTF-8\n");
}

// A list file is read where it lies: lines across page boundaries, CR LF
// split from its LF by one, and a last line that ends the file.
TEST_F(OptionsTest, ListFileAcrossPages) {
  // 3000 short lines of varying length, so line ends fall at many different offsets in the file.
  std::string file;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // i*7919 % 10007 varies the width of the values: i=1 gives "7919v", and i=2 gives 15838-10007,
    // so "5831v".
    const std::string value = std::to_string(i * 7919 % 10007) + "v";
    file += value;
    // Every third line, starting with the first, ends in CR LF and the rest in LF, so the file
    // mixes both endings throughout.
    file += i % 3 == 0 ? "\r\n" : "\n";
    if (i != 0) expected += ',';
    expected += std::to_string(i + 1);
    expected += '=';
    expected += value;
  }
  file += "last";
  expected += ",3001=last";
  Write("long", file);
  // The range reaches 5000, so the list's 3001 lines decide where the zip stops.
  const BatchRun r =
      Run({"--list", "{x}=long", "--range", "{n}=1..5000", "--zip", "--template", "{n}={x}", "--separator", ","});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST_F(OptionsTest, SeveralVariablesToAnOutputFile) {
  // With --output the batch goes to the file and stdout stays empty. The zip of 1..2 with the
  // three-line crlf list stops after two items.
  const BatchRun r =
      Run({"--range", "{a}=1..2", "--list", "{x}=crlf", "--zip", "--template", "{a}{x}", "--output", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(plenwick::testing::ReadFile(dir_ / "out"), "1one\n2two");
}

// In the third case, {b} appears in the template only inside "a{b}", which the longer name claims
// first. So {b} is never replaced and is warned about.
TEST_F(OptionsTest, WarnsAboutAVariableThatNeverOccurs) {
  const struct {
    Args args;
    std::string expected;
    std::string absent;
  } cases[] = {
      {{"--template", "x", "--variable", "{n}", "--start", "1", "--end", "2"}, "x\nx", "{n}"},
      {{"--range", "{a}=1..2", "--range", "{b}=1..1", "--template", "{a}"}, "1\n2", "{b}"},
      // Found only inside a longer name's match.
      {{"--range", "{b}=1..1", "--range", "a{b}=7..7", "--template", "a{b}"}, "7", "{b}"},
  };
  for (const auto& c : cases) {
    const BatchRun r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
    // Each case gives exactly one warning line and status 0, and the batch is still written.
    EXPECT_EQ(r.err, "plenwick-batch: warning: the variable '" + c.absent + "' does not occur in the template\n");
  }
  // When every variable occurs, stderr stays empty.
  EXPECT_EQ(Run({"--range", "{a}=1..2", "--template", "{a}"}).err, "");
}

// message is a fragment that stderr must contain, not its whole text.
struct Failure {
  const char* name;
  Args args;
  int status;
  std::string message;  // part of stderr
};

TEST_F(OptionsTest, ReportsMistakes) {
  // 300 characters, used below as a bad --eol value to check that the echo is shortened.
  const std::string long_value(300, 'q');
  // Status 2 marks a usage mistake. Status 1 is for input that cannot be read or used (a missing
  // list file, a folder, invalid UTF-8) and for the generator's refusal of an empty template.
  const Failure cases[] = {
      {"unknown option", {"--templat", "x"}, 2, "--templat"},
      {"repeated single-value option", {"--template", "x", "--template", "y"}, 2, "--template"},
      {"an option where a value is due", {"--start", "--end", "2"}, 2, "--start needs a value"},
      {"a value missing at the end", {"--template"}, 2, "--template"},
      {"template and template file", {"--template", "x", "--template-file", "template"}, 2, "cannot be used together"},
      {"single range and --range",
       {"--variable", "x", "--range", "x=1..2", "--template", "x"},
       2,
       "cannot be used together"},
      {"--zip with a single range", {"--zip", "--start", "1", "--template", "x"}, 2, "cannot be used together"},
      {"--lower without --letters", {"--lower", "--template", "x"}, 2, "--letters"},
      {"--width with --letters", {"--width", "2", "--letters", "--template", "x"}, 2, "cannot be used together"},
      {"width 51", Single("1", "2", {"--width", "51"}), 2, "0 to 50"},
      {"width not a number", Single("1", "2", {"--width", "-1"}), 2, "0 to 50"},
      {"step 0", Single("1", "2", {"--step", "0"}), 2, "1 to 2147483647"},
      {"step 2147483648", Single("1", "2", {"--step", "2147483648"}), 2, "1 to 2147483647"},
      {"start above 32 bits", Single("2147483648", "1"), 2, "outside -2147483648..2147483647"},
      {"end below 32 bits", Single("1", "-2147483649"), 2, "outside -2147483648..2147483647"},
      {"a sign on a letter code", Single("-A", "B", {"--letters"}), 2, "not a letter code"},
      {"a plus sign", Single("+1", "2"), 2, "not a whole number"},
      {"bad --eol", {"--eol", "cr", "--template", "x"}, 2, "lf"},
      {"range without a name", {"--range", "=1..2", "--template", "x"}, 2, "NAME=FIRST..LAST"},
      {"range with four parts", {"--range", "x=1..2..3..4", "--template", "x"}, 2, "NAME=FIRST..LAST"},
      {"range of mixed kinds", {"--range", "x=1..B", "--template", "x"}, 2, "not one of each"},
      {"range of mixed case", {"--range", "x=a..B", "--template", "x"}, 2, "capitals or both in small"},
      {"range with step 0", {"--range", "x=1..5..0", "--template", "x"}, 2, "the step"},
      {"a name given twice", {"--range", "x=1..2", "--list", "x=names", "--template", "x"}, 2, "given twice"},
      {"list without a file", {"--list", "x=", "--template", "x"}, 2, "NAME=FILE"},
      {"list file missing", {"--list", "x=nothing-here", "--template", "x"}, 1, "nothing-here"},
      {"list file is a folder", {"--list", "x=.", "--template", "x"}, 1, "'.': it is a directory"},
      {"list of invalid UTF-8", {"--list", "x=bad", "--template", "x"}, 1, "line 2 is not valid UTF-8"},
      {"standard input twice", {"--list", "x=-", "--list", "y=-", "--template", "xy"}, 2, "standard input"},
      {"arguments after --", {"--template", "x", "--", "--start"}, 2, "--start"},
      {"empty template with ranges: the generator's refusal",
       {"--template", "", "--range", "x=1..2"},
       1,
       "the template is empty"},
      {"no option names a template", {"--range", "x=1..2"}, 2, "give --template TEXT or --template-file PATH"},
      {"neither --start nor --end", {"--template", "x", "--variable", "x"}, 2, "give --start and --end, or --range"},
      {"--zip with one variable", {"--zip", "--range", "x=1..2", "--template", "x"}, 2, "two or more variables"},
      {"an argument after a --list",
       {"--list", "x=names", "extra", "--template", "x"},
       2,
       "unexpected argument 'extra'"},
      {"an argument after a --range",
       {"--range", "x=1..2", "extra", "--template", "x"},
       2,
       "unexpected argument 'extra'"},
      {"range: the first bound above 32 bits",
       {"--range", "x=2147483648..1", "--template", "x"},
       2,
       "the first bound '2147483648' is outside -2147483648..2147483647"},
      {"range: the last bound below 32 bits",
       {"--range", "x=1..-2147483649", "--template", "x"},
       2,
       "the last bound '-2147483649' is outside -2147483648..2147483647"},
      {"range: the last letter bound too large",
       {"--range", "x=A..FXSHRXX", "--template", "x"},
       2,
       "the last bound 'FXSHRXX' is above"},
      {"range: a bound of neither kind",
       {"--range", "x=1..2x", "--template", "x"},
       2,
       "the last bound '2x' is neither"},
      {"a long bad value is echoed short", {"--eol", long_value, "--template", "x"}, 2, std::string(57, 'q') + "..."},
  };
  // Every case must fail without writing to stdout, whatever its status.
  for (const Failure& c : cases) {
    const BatchRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // No error may echo a run of 61 q's, so the 300-character value never appears whole; the last
    // case expects it cut to 57 q's and "...".
    EXPECT_EQ(r.err.find(std::string(61, 'q')), std::string::npos) << c.name;
  }
}

// An unknown option is answered with the option it most likely stands for,
// when one is clearly nearest; a flag is given once and takes no value, as a
// value option is given once.
TEST_F(OptionsTest, UnknownRepeatedAndValuedFlags) {
  const struct {
    const char* name;
    std::string option;  // added to a run that would write "1\n2"
    std::string message;
  } cases[] = {
      {"two letters swapped", "--rnage", "unknown option '--rnage'; did you mean --range?"},
      {"a letter missing", "--templat", "unknown option '--templat'; did you mean --template?"},
      {"a letter too many", "--zipp", "unknown option '--zipp'; did you mean --zip?"},
      {"a longer name, two edits", "--tempalte-fiel",
       "unknown option '--tempalte-fiel'; did you mean --template-file?"},
      {"with a value", "--rnage=x=1..2", "unknown option '--rnage=x=1..2'; did you mean --range?"},
      {"one dash", "-range", "unknown option '-range'; did you mean --range?"},
      {"the beginning of one name", "--repe", "unknown option '--repe'; did you mean --repeat?"},
      {"the beginning of a name and its longer form", "--sep", "unknown option '--sep'; did you mean --separator?"},
      {"capitals", "--EOL", "unknown option '--EOL'; did you mean --eol?"},
      {"capitals, a longer name", "--RANGE=x=1..2", "unknown option '--RANGE=x=1..2'; did you mean --range?"},
      {"a longer form", "--output-file", "unknown option '--output-file'; did you mean --output?"},
      {"a longer form in one word", "--lowercase", "unknown option '--lowercase'; did you mean --lower?"},
      {"nothing near", "--frobnicate", "unknown option '--frobnicate'\n"},
      {"short and two edits away from --eol", "--foo", "unknown option '--foo'\n"},
      {"a flag twice", "--zip", "--zip is given more than once"},
      {"a flag with false", "--zip=false", "--zip takes no value"},
      {"a flag with true", "--zip=true", "--zip takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The base command is valid and already has --zip, so any status 2 comes from the appended
    // option, and appending "--zip" repeats a flag.
    const BatchRun r = Run({"--template", "{n}{m}", "--range", "{n}=1..2", "--range", "{m}=1..2", "--zip", c.option});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The message must follow the program's name directly. The "\n" ending the bare "unknown
    // option" messages shows that no suggestion follows when no name is near.
    EXPECT_NE(r.err.find("plenwick-batch: " + c.message), std::string::npos) << r.err;
  }
  // The same rule holds for --letters on a single range.
  const BatchRun letters = Run(Single("a", "b", {"--letters", "--letters"}));
  EXPECT_EQ(letters.status, 2);
  EXPECT_NE(letters.err.find("--letters is given more than once"), std::string::npos) << letters.err;
}

// Columns `line` takes on a terminal, by the C library's character widths.
size_t DisplayColumns(const std::string& line) {
  // One wide character per byte, plus a terminator, is always enough, since each multibyte
  // character takes at least one byte.
  std::wstring wide(line.size() + 1, L'\0');
  // mbstowcs decodes by the current LC_CTYPE. (size_t)-1 means an invalid sequence, which becomes
  // SIZE_MAX so the caller's 80-column check fails.
  const size_t n = std::mbstowcs(wide.data(), line.c_str(), wide.size());
  if (n == static_cast<size_t>(-1)) return SIZE_MAX;
  wide.resize(n);
  // wcswidth gives -1 when a character is not printable, and that too becomes SIZE_MAX.
  const int columns = ::wcswidth(wide.c_str(), wide.size());
  return columns < 0 ? SIZE_MAX : static_cast<size_t>(columns);
}

TEST_F(OptionsTest, UsageHelpAndVersion) {
  // Without arguments, the usage goes to stderr with status 2 and nothing on stdout.
  const BatchRun bare = Run({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err,
            "Usage: plenwick-batch --template TEXT --start FIRST --end LAST [OPTIONS]\n"
            "  or:  plenwick-batch --template TEXT {--range|--list} NAME=VALUES... [OPTIONS]\n"
            "Try 'plenwick-batch --help' for more information.\n");

  // Every line of --help fits an 80-column terminal, Chinese characters
  // counted two columns wide.
  const char* const saved = std::setlocale(LC_CTYPE, nullptr);
  // A later setlocale call may overwrite the string returned here, so it is copied before LC_CTYPE
  // changes; a null result falls back to "C".
  const std::string saved_ctype = saved != nullptr ? saved : "C";
  // DisplayColumns needs a UTF-8 LC_CTYPE to decode Chinese characters and count them two columns
  // wide.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::istringstream help_lines(Run({"--help"}).out);
  size_t lines = 0;
  for (std::string line; std::getline(help_lines, line); ++lines) EXPECT_LE(DisplayColumns(line), 80u) << line;
  // Restored so that later tests in this process see the locale they started with.
  std::setlocale(LC_CTYPE, saved_ctype.c_str());
  // Requiring more than two lines keeps an empty or near-empty help text from passing the width
  // check by default.
  EXPECT_GT(lines, 2u);

  // -h and --help must each give the full help on stdout with status 0 and contain every listed
  // text.
  for (const char* flag : {"-h", "--help"}) {
    const BatchRun help = Run({flag});
    EXPECT_EQ(help.status, 0) << flag;
    EXPECT_EQ(help.err, "") << flag;
    for (const char* text : {"  -h, --help  ", "--range", "--list", "--zip", "--step", "--variable-file",
                             "--separator-file", "byte-order mark dropped", "Exit status"}) {
      EXPECT_NE(help.out.find(text), std::string::npos) << flag << " lacks " << text;
    }
  }
  const BatchRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the prefix is checked, so the version number itself may change.
  EXPECT_TRUE(version.out.starts_with("plenwick-batch ")) << version.out;
}

}  // namespace
