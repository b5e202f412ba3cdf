// Numerals, repeats and streamed lists through the real plenwick-batch
// binary: --format for the single range and per --range variable, --repeat,
// and lists read as the run goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numeral.h"
#include "core/utf.h"
#include "tests/cli/batch_process.h"
#include "tests/support/reference_numeral.h"
#include "tests/support/scratch_dir.h"

namespace {

using Args = std::vector<std::string>;
using plenwick::testing::BatchRun;

// Each test gets its own scratch folder. Run and Write both work relative to it, so the arguments
// name list files by bare file name.
class NumeralOptionsTest : public ::testing::Test {
 protected:
  // input is fed to the binary's standard input, which the "-" list cases read.
  BatchRun Run(const Args& args, const std::string& input = "") {
    return plenwick::testing::RunBatch(scratch_.path(), args, input);
  }
  void Write(const std::string& name, const std::string& bytes) {
    plenwick::testing::WriteFile(scratch_.path() / name, bytes);
  }

  plenwick::testing::ScratchDir scratch_{"plenwick-numerals"};
};

// Builds a single-range command that writes {n} with a space between items, and appends any extra
// options. For example, Single("1", "3", {"--repeat", "2"}) writes "1 1 2 2 3 3".
Args Single(const std::string& start, const std::string& end, Args more = {}) {
  Args args{"--template", "{n}", "--variable", "{n}", "--start", start, "--end", end, "--separator", " "};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Worked traces: "oct down with a step" counts 17, 13, 9, 5, 1 and writes them in octal as 21 15
// 11 5 1. The per-variable Chinese range 10..100010..100000 has step 100000, so it stops after 10
// and 100010. HEX with width 3 writes -2 as -02, the sign counting toward the width.
TEST_F(NumeralOptionsTest, FormatsAndRepeats) {
  const struct {
    const char* name;
    Args args;
    std::string expected;
  } cases[] = {
      {"hex", Single("254", "257", {"--format", "hex"}), "fe ff 100 101"},
      {"HEX padded, the sign first", Single("-2", "1", {"--format", "HEX", "--width", "3"}), "-02 -01 000 001"},
      {"oct down with a step", Single("17", "0", {"--format", "oct", "--step", "4"}), "21 15 11 5 1"},
      {"bin", Single("4", "6", {"--format", "bin"}), "100 101 110"},
      {"dec is the default", Single("9", "10", {"--format", "dec"}), "9 10"},
      {"ROMAN", Single("3998", "3999", {"--format", "ROMAN"}), "MMMCMXCVIII MMMCMXCIX"},
      {"roman", Single("4", "4", {"--format", "roman"}), "iv"},
      {"chinese", Single("10", "12", {"--format", "chinese"}), "十 十一 十二"},
      {"chinese per --range variable",
       {"--template", "{n}", "--range", "{n}=10..100010..100000", "--format", "{n}=chinese", "--separator", " "},
       "十 十万零一十"},
      {"chinese-financial, negative", Single("-1", "1", {"--format", "chinese-financial"}), "负壹 零 壹"},
      {"a format per variable",
       {"--range", "{h}=254..255", "--range", "{r}=1..2", "--format", "{h}=HEX", "--format", "{r}=ROMAN", "--template",
        "{h}-{r}", "--separator", " "},
       "FE-I FE-II FF-I FF-II"},
      {"zero-led bounds pad hex",
       {"--range", "{h}=000..255..100", "--format", "{h}=hex", "--template", "{h}", "--separator", " "},
       "000 064 0c8"},
      {"repeat a single range", Single("1", "3", {"--repeat", "2"}), "1 1 2 2 3 3"},
      {"repeat several variables",
       {"--range", "{a}=1..2", "--range", "{b}=A..B", "--zip", "--repeat", "3", "--template", "{a}{b}", "--separator",
        ","},
       "1A,1A,1A,2B,2B,2B"},
  };
  // Status and output are checked separately; on a wrong status the stderr text is printed to show
  // why the run failed.
  for (const auto& c : cases) {
    const BatchRun r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.expected) << c.name;
  }
}

// A long Chinese range through the binary against the test's own converter.
TEST_F(NumeralOptionsTest, ChineseAgreesWithTheReference) {
  // 31001 values run from negatives through zero and past ten thousand, in financial characters.
  // No separator is given, so the default newline joins them.
  const BatchRun r = Run({"--template", "<{n}>", "--variable", "{n}", "--start", "-1000", "--end", "30000", "--format",
                          "chinese-financial"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  // The expected text is built as the output is: a newline between items but none after the last,
  // and each value wrapped in the template's angle brackets.
  for (int v = -1000; v <= 30000; ++v) {
    if (v != -1000) expected += '\n';
    expected += '<';
    // ReferenceChinese gives UTF-16 text, converted here to UTF-8 to compare with the binary's
    // bytes.
    expected += plenwick::Utf8FromUtf16(plenwick::testing::ReferenceChinese(v, true));
    expected += '>';
  }
  EXPECT_EQ(r.out, expected);
}

TEST_F(NumeralOptionsTest, FormatMistakes) {
  // Only the case that puts a format on a list reads this file.
  Write("names", "a\nb\n");
  const struct {
    const char* name;
    Args args;
    std::string message;
  } cases[] = {
      {"unknown format", Single("1", "2", {"--format", "Hex"}), "one of dec, hex"},
      {"NAME=FORMAT for a single range", Single("1", "2", {"--format", "{n}=hex"}), "--format FORMAT"},
      {"two formats for a single range", Single("1", "2", {"--format", "hex", "--format", "oct"}), "one --format"},
      {"a format on letters", Single("A", "B", {"--letters", "--format", "hex"}),
       "--letters and --format cannot be used together"},
      {"FORMAT alone with --range", {"--range", "x=1..2", "--template", "x", "--format", "hex"}, "NAME=FORMAT"},
      {"a format for no variable",
       {"--range", "x=1..2", "--template", "x", "--format", "y=hex"},
       "no --range variable"},
      {"a format on a letter range", {"--range", "x=A..B", "--template", "x", "--format", "x=hex"}, "letter codes"},
      {"a format on a list", {"--list", "x=names", "--template", "x", "--format", "x=hex"}, "not to a list"},
      {"a format twice",
       {"--range", "x=1..2", "--template", "x", "--format", "x=hex", "--format", "x=oct"},
       "a format already"},
      {"Roman 0", Single("0", "3", {"--format", "roman"}), "from 1 to 3999"},
      {"Roman 4000", {"--range", "x=3999..4000", "--template", "x", "--format", "x=ROMAN"}, "from 1 to 3999"},
      {"width for Roman", Single("1", "3", {"--format", "roman", "--width", "3"}), "--width pads"},
      {"zero-led bound for Chinese", {"--range", "x=01..3", "--template", "x", "--format", "x=chinese"}, "zero-led"},
      {"repeat 0", Single("1", "2", {"--repeat", "0"}), "--repeat takes"},
      {"repeat not a number", Single("1", "2", {"--repeat", "x"}), "--repeat takes"},
  };
  // Every format mistake is a usage error: status 2, nothing on stdout, and the quoted fragment
  // somewhere in stderr.
  for (const auto& c : cases) {
    const BatchRun r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

// Lists that are zipped or come first are read as the run goes: from a file
// and from standard input, with lines longer than the reading buffer, a
// byte-order mark, and a bad line far into the list.
TEST_F(NumeralOptionsTest, StreamedLists) {
  // The list starts with a byte-order mark, which must be dropped rather than kept as part of the
  // first value.
  std::string file = "\xEF\xBB\xBF";
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    // Line i holds i*997 % 3000 copies of one letter, so lengths jump around, up to 2999. For
    // example, i=0 gives an empty line, i=3 gives 2991 bytes and i=4 gives 3988-3000 = 988.
    const std::string value(static_cast<size_t>(i * 997 % 3000), static_cast<char>('a' + i % 26));
    file += value;
    // Odd lines end in CR LF and even ones in LF, so both endings are met while the list is
    // streamed.
    file += i % 2 ? "\r\n" : "\n";
    // The range runs to 1000 but the list has only 200 lines, so the zip stops at 200 and so does
    // the expected text.
    if (i != 0) expected += ',';
    expected += std::to_string(i + 1);
    expected += ':';
    expected += value;
  }
  Write("long", file);
  Args zip{"--list", "{x}=long", "--range", "{n}=1..1000", "--zip", "--template", "{n}:{x}", "--separator", ","};
  BatchRun r = Run(zip);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // zip[1] is the value of --list. "-" makes the binary read the list from standard input, fed the
  // same bytes, and the batch must not change.
  zip[1] = "{x}=-";
  r = Run(zip, file);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);

  // Outermost in a product, repeated.
  r = Run({"--list", "{x}=long", "--range", "{n}=1..2", "--template", "{x}{n}", "--repeat", "2"});
  // The list's first line is empty (0*997 % 3000 = 0), so the first outputs are the bare numbers.
  // With --repeat 2 each item comes twice, giving 1, 1, 2, 2.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("1\n1\n2\n2\n")) << r.out.substr(0, 20);

  // A bad line after more than a chunk of output: the error, status 1, and an
  // output file left as it was.
  std::string bad;
  for (int i = 0; i < 50000; ++i) bad += "line\n";
  Write("bad", bad + "\xFF\n");
  // The output file holds "old" before the run. It must still hold it after the failure, so the
  // streamed part does not replace the file.
  Write("out", "old");
  r = Run({"--list", "{x}=bad", "--template", "{x}", "--output", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("list file 'bad': line 50001 is not valid UTF-8"), std::string::npos) << r.err;
  EXPECT_EQ(plenwick::testing::ReadFile(scratch_.path() / "out"), "old");
}

}  // namespace
