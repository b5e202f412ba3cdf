// The file-writing part of Save, without a window: what lands at the path,
// what an existing file keeps when writing fails, and the sentence the user
// is shown.
#include "ui/text_file_writer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace plenwick::ui {
namespace {

namespace fs = std::filesystem;

using plenwick::testing::ReadFile;
using plenwick::testing::WriteFile;

QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

struct WriteCase {
  const char* name;
  std::string utf8;
  std::string charset;
  bool existing;                        // "old" is at the path first
  std::optional<std::string> expected;  // the file's bytes; nullopt: the old file stays
  std::string message;                  // %1 stands for the path; empty: none
};

const WriteCase kWrites[] = {
    {"new file, line breaks as CR LF", "a\nb\rc\r\nd", "UTF-8", false, "a\r\nb\r\nc\r\nd", ""},
    {"over a longer file, no old tail", "x", "UTF-8", true, "x", ""},
    {"empty text", "", "UTF-8", true, "", ""},
    {"converted to the charset", "编号1\n完", "GB18030", false,
     "\xB1\xE0\xBA\xC5"
     "1\r\n\xCD\xEA",
     ""},
    {"a character the charset cannot hold", "a\n€", "ISO-8859-1", true, std::nullopt,
     "文件“%1”未保存：第 2 行的字符“€”（U+20AC）无法用系统的字符编码 ISO-8859-1 表示。"},
    {"a character beyond the BMP", "\xF0\x9F\x98\x80", "GB2312", true, std::nullopt,
     "文件“%1”未保存：第 1 行的字符“\xF0\x9F\x98\x80”（U+1F600）无法用系统的字符编码 GB2312 表示。"},
    {"invalid UTF-8", "ok\n\xFF", "UTF-8", true, std::nullopt, "文件“%1”未保存：第 2 行含有无效的字符。"},
    {"an unknown charset", "x", "NO-SUCH-CHARSET", true, std::nullopt,
     "文件“%1”未保存：系统的字符编码 NO-SUCH-CHARSET 无法转换。"},
};

TEST(TextFileWriterTest, WritesOrKeepsTheOldFile) {
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.name);
    const testing::ScratchDir dir("plenwick-writer");
    const fs::path path = dir.path() / "out.txt";
    if (c.existing) WriteFile(path, "old text");
    const std::optional<QString> message = WriteTextFile(Path(path), c.utf8, c.charset);
    if (c.message.empty()) {
      EXPECT_FALSE(message) << message->toStdString();
    } else {
      ASSERT_TRUE(message);
      EXPECT_EQ(message->toStdString(), QString::fromStdString(c.message).arg(Path(path)).toStdString());
    }
    EXPECT_EQ(ReadFile(path), c.expected.value_or("old text"));
    // Nothing is left beside the file: no temporary file survives a failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

TEST(TextFileWriterTest, ReportsTheSystemsReason) {
  const testing::ScratchDir dir("plenwick-writer");
  fs::create_directory(dir.path() / "folder");
  const struct {
    const char* name;
    fs::path path;
    std::string message;  // %1 stands for the path
  } cases[] = {
      // Qt's own sentence (translated in the window)
      {"a folder", dir.path() / "folder", "无法保存到文件“%1”：Filename refers to a directory。"},
      {"a missing folder", dir.path() / "missing" / "out.txt", "无法保存到文件“%1”：No such file or directory。"},
      {"a full device", "/dev/full", "写入文件“%1”时出错，文件未保存：No space left on device。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QString> message = WriteTextFile(Path(c.path), "x\n", "UTF-8");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->toStdString(), QString::fromStdString(c.message).arg(Path(c.path)).toStdString());
  }
}

TEST(TextFileWriterTest, FollowsLinksAndKeepsTheMode) {
  const testing::ScratchDir dir("plenwick-writer");
  const fs::path real = dir.path() / "real.txt";
  const fs::path link = dir.path() / "link.txt";
  const fs::path hard = dir.path() / "hard.txt";
  WriteFile(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink("real.txt", link);

  EXPECT_FALSE(WriteTextFile(Path(link), "via the link", "UTF-8"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "via the link");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_hard_link(real, hard);
  EXPECT_FALSE(WriteTextFile(Path(hard), "via the second name", "UTF-8"));
  EXPECT_EQ(fs::hard_link_count(real), 2U);
  EXPECT_EQ(ReadFile(real), "via the second name");

  EXPECT_FALSE(WriteTextFile("/dev/null", "discarded", "UTF-8"));
}

// A hard-linked file is written in place: a refusal part-way has already cut
// it short, and the sentence says so instead of "not saved".
TEST(TextFileWriterTest, AnInPlaceRefusalSaysTheFileIsIncomplete) {
  const testing::ScratchDir dir("plenwick-writer");
  const fs::path path = dir.path() / "out.txt";
  WriteFile(path, "old text");
  fs::create_hard_link(path, dir.path() / "other.txt");
  const std::optional<QString> message = WriteTextFile(Path(path), "a\n€", "ISO-8859-1");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->toStdString(),
            QStringLiteral("文件“%1”没有写完：第 2 行的字符“€”（U+20AC）无法用系统的字符编码 ISO-8859-1 表示。"
                           "文件现在只含有不完整的文本。")
                .arg(Path(path))
                .toStdString());
  EXPECT_EQ(ReadFile(dir.path() / "other.txt"), "a\r\n");
}

// The system calls of one save, made in a child process that strace follows
// from its start; empty when strace cannot follow it.
std::string TracedSave(const fs::path& path, const fs::path& log) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGSTOP);  // until strace follows
    ::_exit(WriteTextFile(Path(path), "x1\nx2", "UTF-8") ? 1 : 0);
  }
  ::waitpid(child, nullptr, WUNTRACED);
  const std::string pid = std::to_string(child);
  std::vector<std::string> args = {
      "strace", "-qq", "-y", "-e", "trace=renameat,renameat2,rename,fsync,fdatasync", "-o", log.string(), "-p", pid};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t tracer = -1;
  const bool started = ::posix_spawnp(&tracer, "strace", nullptr, nullptr, argv.data(), environ) == 0;
  // Followed once the child's TracerPid is set.
  for (int i = 0; started && i < 5000; ++i) {
    const std::string status = testing::ReadFile("/proc/" + pid + "/status");
    const size_t at = status.find("TracerPid:");
    if (at != std::string::npos && std::atoi(status.c_str() + at + 10) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, SIGCONT);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (started) ::waitpid(tracer, nullptr, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
  return started ? testing::ReadFile(log) : std::string();
}

// What reaches the disk before Save says it is done: a replaced file's
// folder is synced after the rename (or the new name can vanish in a power
// cut), a file written in place is synced itself.
TEST(TextFileWriterTest, SyncsWhatItChanged) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  const testing::ScratchDir dir("plenwick-writer");
  const fs::path path = dir.path() / "out.txt";
  const struct {
    const char* name;
    bool hardLinked;
  } cases[] = {{"replaced, new name synced in its folder", false}, {"hard-linked, written in place", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, "old");
    if (c.hardLinked) fs::create_hard_link(path, dir.path() / "other.txt");
    const std::string trace = TracedSave(path, dir.path().string() + ".trace");
    fs::remove(dir.path().string() + ".trace");
    ASSERT_FALSE(trace.empty()) << "strace could not follow the save";
    EXPECT_EQ(ReadFile(path), "x1\r\nx2");
    // strace -y names each descriptor's file: fsync(3</tmp/...>).
    std::string folder = "<";
    folder.append(dir.path().string()).append(">)");
    std::string file = "<";
    file.append(path.string()).append(">)");
    bool renamed = false, folderSynced = false, fileSynced = false;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      const bool ok = line.find(" = 0") != std::string::npos;
      if (line.rfind("rename", 0) == 0 && ok) renamed = true;
      const bool sync = line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0;
      if (sync && ok && renamed && line.find(folder) != std::string::npos) folderSynced = true;
      if (sync && ok && line.find(file) != std::string::npos) fileSynced = true;
    }
    if (c.hardLinked) {
      EXPECT_FALSE(renamed);
      EXPECT_TRUE(fileSynced) << trace;
    } else {
      EXPECT_TRUE(renamed) << trace;
      EXPECT_TRUE(folderSynced) << trace;
    }
    fs::remove(dir.path() / "other.txt");
  }
}

}  // namespace
}  // namespace plenwick::ui
