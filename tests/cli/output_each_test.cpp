// --output-each through the real plenwick-batch binary: a file per item, the
// names that try to leave the folder, duplicates, --no-clobber, and a disk
// that fills up part-way.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

using plenwick::testing::BatchRun;
using plenwick::testing::CliTest;
using plenwick::testing::HaveStrace;
using plenwick::testing::NoLeakCheckUnderTracer;
using plenwick::testing::ReadFile;
using plenwick::testing::UnderWine;
using plenwick::testing::WriteFile;

// Every file under `folder`, as paths relative to it, and whether any
// temporary file was left.
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

TEST_F(CliTest, EachItemGoesToItsOwnFile) {
  WriteFile(dir_ / "people.csv", "name,city\n张三,北京\nLi,Xi'an\n");
  BatchRun run =
      Run({"--table", "people.csv", "--template", "Dear {name} of {city}", "--output-each", "letters/{name}.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesUnder(dir_ / "letters"), (std::set<std::string>{"张三.txt", "Li.txt"}));
  EXPECT_EQ(ReadFile(dir_ / "letters/张三.txt"), "Dear 张三 of 北京");
  EXPECT_EQ(ReadFile(dir_ / "letters/Li.txt"), "Dear Li of Xi'an");

  // Folders inside the template's folder are made; a range names them too.
  run = Run(
      {"--range", "{h}=a..b", "--range", "{n}=01..02", "--template", "{h}{n}", "--output-each", "out/{h}/{n}.conf"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesUnder(dir_ / "out"), (std::set<std::string>{"a/01.conf", "a/02.conf", "b/01.conf", "b/02.conf"}));
  EXPECT_EQ(ReadFile(dir_ / "out/b/02.conf"), "b02");

  // A table on standard input is read twice: once for the names, once for the files.
  run = Run({"--table", "-", "--template", "<{v}>", "--output-each", "{v}.txt"}, std::string("v\nx\ny\n"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "y.txt"), "<y>");
}

// Every name that would leave the folder, or is no name, is refused before a
// file or folder is made.
TEST_F(CliTest, NamesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
  struct NameCase {
    const char* name;
    std::string value;  // the second row's; the first row is harmless
    std::string message;
  };
  const std::vector<NameCase> cases = {
      {"a parent", "../x", "item 2 (row 3 of 't.csv'): the value of '{v}' holds '/'"},
      {"an absolute path", "/etc/x", "the value of '{v}' holds '/'"},
      {"a parent further in", "a/../../x", "the value of '{v}' holds '/'"},
      {"a parent alone", "..", "the file name '../f' has a '.' or '..' part"},
      {"this folder", ".", "the file name './f' has a '.' or '..' part"},
      {"an empty value", "\"\"", "the file name '/f' has an empty part"},
      {"a control character", "a\tb", "holds a control character"},
      {"too long", std::string(300, 'x'), "is longer than 255 bytes"},
  };
  // Names Windows reads as another folder, a drive, a server, a stream or a
  // device, or changes (a final dot or space): plain names on Linux.
  const std::string reserved = "has a part the system reserves";
  const std::vector<NameCase> windows_cases = {
      {"a backslash", "..\\x", reserved},
      {"a drive", "C:", reserved},
      {"a drive's root", "C:\\", reserved},
      {"a server's share", "\\\\server\\share", reserved},
      {"a stream", "f:stream", reserved},
      {"a device", "CON", reserved},
      {"a device in small letters with an extension", "nul.txt", reserved},
      {"a serial port", "com1", reserved},
      {"a printer port with spaces", "LPT9  .log", reserved},
      {"a final dot", "a.", reserved},
      {"a final space", "a ", reserved},
      {"a wildcard", "a*", reserved},
  };
  for (const auto* table : {&cases, UnderWine() ? &windows_cases : nullptr}) {
    if (table == nullptr) continue;
    for (const auto& c : *table) {
      WriteFile(dir_ / "t.csv", "v\nfine\n" + c.value + "\n");
      const BatchRun run = Run({"--table", "t.csv", "--template", "x", "--output-each", "out/d/{v}/f"});
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
      EXPECT_FALSE(fs::exists(dir_ / "out")) << c.name << ": something was written";
    }
  }
}

TEST_F(CliTest, LinksInsideTheFolderAreNotFollowed) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  fs::create_directories(dir_ / "out");
  fs::create_directory_symlink(outside, dir_ / "out/away");
  fs::create_symlink(outside / "f", dir_ / "out/link.txt");
  WriteFile(dir_ / "t.csv", "d\naway\n");
  BatchRun run = Run({"--table", "t.csv", "--template", "x", "--output-each", "out/{d}/f"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a folder on the way to 'out/away/f' is a symbolic link"), std::string::npos) << run.err;
  WriteFile(dir_ / "t.csv", "d\nlink\n");
  run = Run({"--table", "t.csv", "--template", "x", "--output-each", "out/{d}.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("'out/link.txt' exists and is not a regular file"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(CliTest, TwoItemsNamingOneFileAreRefused) {
  WriteFile(dir_ / "t.csv", "v\na\nb\nc\nb\n");
  const BatchRun run = Run({"--table", "t.csv", "--template", "{v}", "--output-each", "out/{v}.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("items 2 and 4 both name the file 'out/b.txt'"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(CliTest, ExistingFilesAreReplacedUnlessNoClobber) {
  fs::create_directories(dir_ / "out");
  WriteFile(dir_ / "out/2.txt", "old");
  ASSERT_EQ(::chmod((dir_ / "out/2.txt").c_str(), 0640), 0);
  BatchRun run = Run({"--range", "{n}=1..3", "--template", "new {n}", "--output-each", "out/{n}.txt", "--no-clobber"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("item 2: 'out/2.txt' exists already (--no-clobber)"), std::string::npos) << run.err;
  EXPECT_EQ(FilesUnder(dir_ / "out"), (std::set<std::string>{"2.txt"}));

  run = Run({"--range", "{n}=1..3", "--template", "new {n}", "--output-each", "out/{n}.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "out/2.txt"), "new 2");
  if (!plenwick::testing::SkippedUnderWine("permission bits")) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "out/2.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

TEST_F(CliTest, OutputEachExcludesTheJoinedOutput) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--output", "x"}, {"--separator", ","}, {"--repeat", "2"}}) {
    std::vector<std::string> args = {"--range", "{n}=1..2", "--template", "{n}", "--output-each", "{n}"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args).status, 2) << extra[0];
  }
  EXPECT_EQ(Run({"--range", "{n}=1..2", "--template", "{n}", "--no-clobber"}).status, 2);
}

// The disk fills up at the 500th file (strace makes its write fail): the run
// names that file, says how many were written, and leaves every written file
// whole and no temporary file.
TEST_F(CliTest, ADiskFullPartWayLeavesWholeFilesOnly) {
  if (!HaveStrace()) GTEST_SKIP() << "needs strace";
  NoLeakCheckUnderTracer();
  const pid_t pid = StartWith(
      {"--range", "{n}=1001..1600", "--template", "item {n}", "--output-each", "out/{n}.txt"}, [] {},
      {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=500"});
  const BatchRun run = Finish(pid);
  EXPECT_EQ(run.status, 1) << run.err;
  // The 500th write of the run is the 500th file's in a plain build; a
  // sanitizer's runtime writes too, so the file is read from the message.
  const std::string prefix = "plenwick-batch: cannot write 'out/";
  const size_t at = run.err.find(prefix);
  ASSERT_NE(at, std::string::npos) << run.err;
  const int failed = std::stoi(run.err.substr(at + prefix.size(), 4));
  EXPECT_NE(run.err.find(".txt': No space left on device"), std::string::npos) << run.err;
  const size_t written = static_cast<size_t>(failed - 1001);
  EXPECT_GE(written, 400u) << "the write did not fail part-way: " << run.err;
  EXPECT_NE(run.err.find(std::to_string(written) + " files were written before the run stopped"), std::string::npos)
      << run.err;
  // Exactly the files before it, each whole, and no temporary file.
  std::set<std::string> expected;
  for (int n = 1001; n < failed; ++n) expected.insert(std::to_string(n) + ".txt");
  EXPECT_EQ(FilesUnder(dir_ / "out"), expected);
  for (const std::string& file : expected) {
    EXPECT_EQ(ReadFile(dir_ / "out" / file), "item " + file.substr(0, 4));
  }
}

}  // namespace
