// What plenwick-batch says, through the real binary, in English under
// C.UTF-8 and in Chinese under zh_CN.UTF-8: the program's name first, the
// option and the value named, the generator's refusals as the window words
// them, and the status that goes with each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/batch_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using plenwick::testing::BatchRun;

// zh_CN.UTF-8, compiled into a scratch folder (LOCPATH) when the system
// lacks it; no root needed.
class ChineseLocale {
 public:
  // Prefers an installed zh_CN.UTF-8; only when the system has none does it compile one with
  // localedef into its own scratch folder, so no root is needed, and locpath_ stays empty when the
  // installed copy is used.
  ChineseLocale() {
    // locale -a lists the installed locales, and grep -qi matches the name in any case. The
    // escaped optional dash accepts both the utf-8 and the utf8 spelling. std::system returns 0
    // only when grep found a line.
    if (std::system("locale -a 2>/dev/null | grep -qi '^zh_CN\\.utf-\\?8$'") == 0) {
      ok_ = true;
      return;
    }
    // localedef writes the compiled locale as a folder named zh_CN.UTF-8 inside the scratch
    // folder, the layout LOCPATH is searched for. Its output is discarded, so a failure shows only
    // through ok().
    const std::string command =
        "localedef -i zh_CN -f UTF-8 '" + (scratch_.path() / "zh_CN.UTF-8").string() + "' >/dev/null 2>&1";
    // An empty scratch path means the folder could not be made, so localedef is not even run;
    // otherwise ok_ follows localedef's exit status.
    ok_ = !scratch_.path().empty() && std::system(command.c_str()) == 0;
    // Only a compiled copy sets locpath_, and Run passes it to the binary as LOCPATH.
    if (ok_) locpath_ = scratch_.path().string();
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] const std::string& locpath() const { return locpath_; }

 private:
  // Declared first, so the scratch folder exists before the constructor body uses it. It keeps the
  // compiled locale on disk for as long as this object lives.
  plenwick::testing::ScratchDir scratch_{"plenwick-locale"};
  bool ok_ = false;
  std::string locpath_;  // empty: the system's own locale
};

class MessagesTest : public ::testing::Test {
 protected:
  // One ChineseLocale serves the whole suite, so the check and any localedef run happen once
  // rather than before each test.
  static void SetUpTestSuite() { chinese_ = new ChineseLocale; }
  // Deleting it removes the scratch folder and any compiled locale with it; the pointer is reset
  // to null afterwards.
  static void TearDownTestSuite() {
    delete chinese_;
    chinese_ = nullptr;
  }
  void SetUp() override {
    // Without a scratch folder the files would be written relative to an empty path, so the test
    // stops here.
    ASSERT_FALSE(dir_.empty());
    plenwick::testing::WriteFile(dir_ / "bad", "ok\n\xC3\x28\n");
    plenwick::testing::WriteFile(dir_ / "t", "\xFF");
  }

  // Runs the binary in dir_ with LC_ALL set to the given locale through the hook that StartBatch
  // takes. FinishBatch hands back the status, stdout and stderr.
  BatchRun Run(const Args& args, const std::string& locale) {
    // LOCPATH goes only to Chinese runs, and only when the locale was compiled. C.UTF-8 runs, and
    // runs on a system with zh_CN installed, leave it unset.
    const std::string locpath = locale.starts_with("zh_CN") ? chinese_->locpath() : "";
    const pid_t pid = plenwick::testing::StartBatch(dir_, args, "", std::nullopt, nullptr, [&] {
      ::setenv("LC_ALL", locale.c_str(), 1);
      if (!locpath.empty()) ::setenv("LOCPATH", locpath.c_str(), 1);
    });
    return plenwick::testing::FinishBatch(dir_, pid);
  }

  static ChineseLocale* chinese_;
  plenwick::testing::ScratchDir scratch_{"plenwick-messages"};
  // Initialised from scratch_, which is declared just above it. Members are built in declaration
  // order, so swapping the two lines would read a ScratchDir that is not yet built.
  fs::path dir_ = scratch_.path();
};

ChineseLocale* MessagesTest::chinese_ = nullptr;

// Appended only to usage mistakes, which exit with status 2. Unusable input (status 1) carries no
// hint, as the cases below show.
const std::string kTry = "Try 'plenwick-batch --help' for more information.\n";
const std::string kTryChinese = "请尝试执行“plenwick-batch --help”来获取更多信息。\n";

TEST_F(MessagesTest, InEnglishAndInChinese) {
  // A missing Chinese locale fails the test rather than skipping it, so the Chinese column is
  // never left unchecked without notice.
  ASSERT_TRUE(chinese_->ok()) << "zh_CN.UTF-8 is neither installed nor can localedef build it";
  const struct {
    const char* name;
    Args args;
    int status;
    std::string english;  // stderr under C.UTF-8
    std::string chinese;  // stderr under zh_CN.UTF-8
  } cases[] = {
      // The generator's refusals: the window's own sentences.
      {"empty template",
       {"--template", "", "--start", "1", "--end", "2"},
       1,
       "plenwick-batch: the template is empty\n",
       "plenwick-batch: 没有数据源。\n"},
      {"empty start",
       {"--template", "x", "--start=", "--end", "2"},
       1,
       "plenwick-batch: --start is empty: give the first value of the range\n",
       "plenwick-batch: 请输入初始值。\n"},
      {"empty end",
       {"--template", "x", "--start", "1", "--end="},
       1,
       "plenwick-batch: --end is empty: give the last value of the range\n",
       "plenwick-batch: 请输入终值。\n"},
      // Usage mistakes, with the hint.
      {"missing end",
       {"--template", "x", "--start", "1"},
       2,
       "plenwick-batch: --end is missing: give the last value of the range\n" + kTry,
       "plenwick-batch: 缺少 --end：请给出范围的终值\n" + kTryChinese},
      {"excluded pair",
       {"--template", "x", "--template-file", "t", "--start", "1", "--end", "2"},
       2,
       "plenwick-batch: --template and --template-file cannot be used together\n" + kTry,
       "plenwick-batch: --template 与 --template-file 不能同时使用\n" + kTryChinese},
      {"repeated option",
       {"--template", "x", "--start", "1", "--start", "2", "--end", "2"},
       2,
       "plenwick-batch: --start is given more than once\n" + kTry,
       "plenwick-batch: --start 给出了不止一次\n" + kTryChinese},
      {"needed option",
       {"--template", "x", "--lower", "--start", "a", "--end", "b"},
       2,
       "plenwick-batch: --lower needs --letters\n" + kTry,
       "plenwick-batch: --lower 需要同时给出 --letters\n" + kTryChinese},
      {"value not in the set",
       {"--template", "x", "--start", "1", "--end", "2", "--eol", "cr"},
       2,
       "plenwick-batch: --eol takes lf or crlf, not 'cr'\n" + kTry,
       "plenwick-batch: --eol 须为 lf 或 crlf，而不是“cr”\n" + kTryChinese},
      {"a bound named",
       {"--template", "x", "--range", "n=1..99999999999"},
       2,
       "plenwick-batch: --range 'n=1..99999999999': the last bound '99999999999' is outside "
       "-2147483648..2147483647\n" +
           kTry,
       "plenwick-batch: --range“n=1..99999999999”：终值“99999999999”超出 -2147483648..2147483647 的范围\n" +
           kTryChinese},
      {"no arguments at all",
       {},
       2,
       "Usage: plenwick-batch --template TEXT --start FIRST --end LAST [OPTIONS]\n"
       "  or:  plenwick-batch --template TEXT {--range|--list} NAME=VALUES... [OPTIONS]\n" +
           kTry,
       "用法： plenwick-batch --template TEXT --start FIRST --end LAST [OPTIONS]\n"
       "  或： plenwick-batch --template TEXT {--range|--list} NAME=VALUES... [OPTIONS]\n" +
           kTryChinese},
      {"an unknown format, the names listed",
       {"--template", "x", "--range", "n=1..2", "--format", "n=base36"},
       2,
       "plenwick-batch: --format 'n=base36': the format is one of dec, hex, HEX, oct, bin, roman, ROMAN, chinese, "
       "chinese-financial, not 'base36'\n" +
           kTry,
       "plenwick-batch: --format“n=base36”：格式须为 dec、hex、HEX、oct、bin、roman、ROMAN、chinese、"
       "chinese-financial 之一，而不是“base36”\n" +
           kTryChinese},
      {"padding only for positional numerals",
       {"--template", "x", "--variable", "x", "--start", "1", "--end", "2", "--width", "3", "--format", "roman"},
       2,
       "plenwick-batch: --width pads dec, hex, HEX, oct and bin numbers, not 'roman'\n" + kTry,
       "plenwick-batch: --width 只为 dec、hex、HEX、oct 和 bin 数字补零，不能用于“roman”\n" + kTryChinese},
      {"a Roman bound named by its option",
       {"--template", "x", "--variable", "x", "--start", "5", "--end", "4000", "--format", "roman"},
       2,
       "plenwick-batch: --end: 4000 has no Roman numeral; they run from 1 to 3999\n" + kTry,
       "plenwick-batch: --end：4000 没有罗马数字写法；罗马数字的范围是 1 到 3999\n" + kTryChinese},
      {"a zero-led bound wider than the limit",
       {"--template", "x", "--range", "x=" + std::string(50, '0') + "1..2"},
       2,
       "plenwick-batch: --range 'x=" + std::string(50, '0') + "1..2': a zero-led bound pads to the width of '" +
           std::string(50, '0') + "1', 51 characters; the most is 50\n" + kTry,
       "plenwick-batch: --range“x=" + std::string(50, '0') + "1..2”：以零开头的边界按“" + std::string(50, '0') +
           "1”的宽度补零，即 51 个字符；最多为 50 个\n" + kTryChinese},
      {"unexpected argument",
       {"--template", "x", "--range", "n=1..2", "extra"},
       2,
       "plenwick-batch: unexpected argument 'extra'\n" + kTry,
       "plenwick-batch: 多余的参数“extra”\n" + kTryChinese},
      {"zip of one",
       {"--template", "x", "--range", "n=1..2", "--zip"},
       2,
       "plenwick-batch: --zip advances two or more variables together; give another --range or --list\n" + kTry,
       "plenwick-batch: --zip 让两个或更多变量一起前进；请再给出一个 --range 或 --list\n" + kTryChinese},
      // Input that cannot be used: no hint.
      {"a folder as the template file",
       {"--template-file", ".", "--start", "1", "--end", "2"},
       1,
       "plenwick-batch: --template-file: cannot read '.': it is a directory\n",
       "plenwick-batch: --template-file：无法读取“.”：这是一个目录\n"},
      {"a template file not UTF-8",
       {"--template-file", "t", "--start", "1", "--end", "2"},
       1,
       "plenwick-batch: --template-file: the file is not valid UTF-8\n",
       "plenwick-batch: --template-file：文件不是有效的 UTF-8\n"},
      {"a list line not UTF-8",
       {"--template", "x", "--list", "x=bad"},
       1,
       "plenwick-batch: list file 'bad': line 2 is not valid UTF-8\n",
       "plenwick-batch: 列表文件“bad”：第 2 行不是有效的 UTF-8\n"},
  };
  // Each case runs twice, once per locale. The two SCOPED_TRACE scopes name both the case and the
  // locale in any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The literals convert to std::string, so the comparison with "C.UTF-8" below is by value, not
    // by pointer.
    for (const std::string locale : {"C.UTF-8", "zh_CN.UTF-8"}) {
      SCOPED_TRACE(locale);
      const BatchRun r = Run(c.args, locale);
      // Every case here is a failure, so nothing may reach stdout in either language, and stderr
      // must match in full rather than only contain the text.
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, locale == "C.UTF-8" ? c.english : c.chinese);
    }
  }
}

// A warning goes with a written batch, in the user's language too.
TEST_F(MessagesTest, WarningsAreTranslated) {
  ASSERT_TRUE(chinese_->ok());
  // "{n}" does not occur in the template "x". The batch is still written: two copies of x joined
  // by the default newline, with none after the last. The warning goes to stderr with status 0.
  const Args args = {"--template", "x", "--variable", "{n}", "--start", "1", "--end", "2"};
  const BatchRun english = Run(args, "C.UTF-8");
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.out, "x\nx");
  EXPECT_EQ(english.err, "plenwick-batch: warning: the variable '{n}' does not occur in the template\n");
  const BatchRun chinese = Run(args, "zh_CN.UTF-8");
  EXPECT_EQ(chinese.status, 0);
  EXPECT_EQ(chinese.out, "x\nx");
  // Only the stderr text changes with the language; the status and the written batch are the same
  // as in the English run.
  EXPECT_EQ(chinese.err, "plenwick-batch: 警告：变量“{n}”没有出现在模板中\n");

  // A zero-byte list gives an empty batch. The status is still 0, and only the warning, in Chinese
  // here, reports it.
  plenwick::testing::WriteFile(dir_ / "empty", "");
  const BatchRun empty = Run({"--template", "x", "--list", "x=empty"}, "zh_CN.UTF-8");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err, "plenwick-batch: 警告：列表“empty”没有任何行；结果为空\n");
}

}  // namespace
