// End-to-end cases through the real plenwick-batch binary.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "batch.h"
#include "batch_compare.h"
#include "reference_batch.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plenwick-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs plenwick-batch with `input` on its standard input.
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    const fs::path out = dir_ / "stdout";
    const fs::path err = dir_ / "stderr";
    const fs::path in = input.empty() ? fs::path("/dev/null") : dir_ / "stdin";
    if (!input.empty()) WriteFile(in, input);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in_fd = ::open(in.c_str(), O_RDONLY);
      ::dup2(in_fd, STDIN_FILENO);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out_fd, STDOUT_FILENO);
      ::dup2(err_fd, STDERR_FILENO);
      std::vector<char*> argv;
      std::string program = PLENWICK_BATCH_PATH;
      argv.push_back(program.data());
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    RunResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
  }

  fs::path dir_;
};

TEST_F(CliTest, WritesBatches) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"numbers", {"--template", "No.{n}", "--variable", "{n}", "--start", "1", "--end", "3"}, "No.1\nNo.2\nNo.3"},
      {"numbers down, crlf", {"--template=No.{n}", "--variable={n}", "--start=3", "--end=1", "--eol=crlf"},
       "No.3\r\nNo.2\r\nNo.1"},
      {"padded", {"--template", "{n}", "--variable", "{n}", "--start", "8", "--end", "11", "--width", "2"},
       "08\n09\n10\n11"},
      {"letters small", {"--template", "{c}", "--variable", "{c}", "--start", "Y", "--end", "ab", "--letters", "--lower"},
       "y\nz\naa\nab"},
      {"separator", {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--separator", ", "},
       "1, 2, 3"},
      {"empty separator", {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--separator", ""},
       "123"},
      {"template crlf to lf", {"--template", "a\r\nb {n}", "--variable", "{n}", "--start", "1", "--end", "2"},
       "a\nb 1\na\nb 2"},
      {"template lf to crlf", {"--template", "a\nb {n}", "--variable", "{n}", "--start", "1", "--end", "2", "--eol",
                               "crlf"},
       "a\r\nb 1\r\na\r\nb 2"},
      {"no variable", {"--template", "x", "--start", "1", "--end", "2"}, "x\nx"},
      {"lone CRs stay, lf", {"--template", "a\rb\r\n{n}\r", "--variable", "{n}", "--start", "1", "--end", "1"},
       "a\rb\n1\r"},
      {"lone CRs stay, crlf",
       {"--template", "\na\rb\r\n{n}\n", "--variable", "{n}", "--start", "1", "--end", "1", "--eol", "crlf"},
       "\r\na\rb\r\n1\r\n"},
      {"Chinese", {"--template", "编号{n}", "--variable", "{n}", "--start", "9", "--end", "10"}, "编号9\n编号10"},
      {"largest number", {"--template", "{n}", "--variable", "{n}", "--start", "2147483646", "--end", "2147483647"},
       "2147483646\n2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliTest, ReadsTheTemplateFromAFile) {
  WriteFile(dir_ / "t.txt", "\xEF\xBB\xBFINSERT {n};\n");
  const RunResult r = Run({"--template-file", (dir_ / "t.txt").string(), "--variable", "{n}", "--start", "1",
                           "--end", "2", "--separator", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "INSERT 1;\nINSERT 2;\n");
}

TEST_F(CliTest, ReadsTheTemplateFromStandardInput) {
  const RunResult r = Run({"--template-file", "-", "--variable", "{n}", "--start", "1", "--end", "2"}, "<{n}>");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<1>\n<2>");
}

// A template of many chunks with the variable throughout, read in place, its
// line breaks made CR LF.
TEST_F(CliTest, LargeTemplateFilesGiveTheReferenceBatch) {
  std::string bytes;
  std::string with_crlf;
  for (int i = 0; i < 40000; ++i) {
    bytes += i % 3 == 0 ? "编{n}\n" : "ab{n}\r\n";
    with_crlf += i % 3 == 0 ? "编{n}\r\n" : "ab{n}\r\n";
  }
  WriteFile(dir_ / "big.txt", bytes);
  const RunResult r = Run({"--template-file", (dir_ / "big.txt").string(), "--variable", "{n}", "--start", "9",
                           "--end", "12", "--eol", "crlf"});
  ASSERT_EQ(r.status, 0) << r.err;
  plenwick::GenerationRequest request;
  request.templateUtf8 = with_crlf;
  request.variable = std::u16string(u"{n}");
  request.startText = std::u16string(u"9");
  request.endText = std::u16string(u"12");
  EXPECT_TRUE(plenwick::testing::SameBatch(r.out, plenwick::testing::ReferenceItems(request), u"\r\n"));
}

TEST_F(CliTest, RefusalsAndUsageErrors) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err_contains;
  } cases[] = {
      {"no template", {"--start", "1", "--end", "2"}, 1, "没有数据源。"},
      {"no start", {"--template", "x", "--end", "2"}, 1, "请输入初始值。"},
      {"no end", {"--template", "x", "--start", "1"}, 1, "请输入终值。"},
      {"unknown option", {"--template", "x", "--frobnicate"}, 2, "unknown option"},
      {"missing value", {"--template"}, 2, "needs a value"},
      {"number with a letter", {"--template", "x", "--start", "12a", "--end", "2"}, 2, "12a"},
      {"negative number", {"--template", "x", "--start", "1", "--end", "-5"}, 2, "-5"},
      {"number too large", {"--template", "x", "--start", "1", "--end", "2147483648"}, 2, "2147483647"},
      {"letter code with a digit", {"--template", "x", "--letters", "--start", "A1", "--end", "B"}, 2, "A1"},
      {"letter code with a blank", {"--template", "x", "--letters", "--start", "A B", "--end", "B"}, 2, "A B"},
      {"letter code too large", {"--template", "x", "--letters", "--start", "A", "--end", "FXSHRXX"}, 2, "FXSHRXX"},
      {"width above 50", {"--template", "x", "--start", "1", "--end", "2", "--width", "51"}, 2, "0 to 50"},
      {"width not a number", {"--template", "x", "--start", "1", "--end", "2", "--width", "x"}, 2, "0 to 50"},
      {"width with letters", {"--template", "x", "--letters", "--start", "A", "--end", "B", "--width", "2"}, 2,
       "numbers only"},
      {"bad eol", {"--template", "x", "--start", "1", "--end", "2", "--eol", "cr"}, 2, "lf or crlf"},
      {"both templates", {"--template", "x", "--template-file", "y", "--start", "1", "--end", "2"}, 2, "not both"},
      {"missing template file", {"--template-file", "/nonexistent/t", "--start", "1", "--end", "2"}, 2,
       "/nonexistent/t"},
      {"invalid UTF-8", {"--template", "\xFF{n}", "--start", "1", "--end", "2"}, 2, "UTF-8"},
      {"template file is a directory", {"--template-file", "/tmp", "--start", "1", "--end", "2"}, 2,
       "'/tmp': it is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, OutputFileIsReplacedWhole) {
  const fs::path target = dir_ / "out.txt";
  WriteFile(target, std::string(1000, 'x'));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const RunResult r = Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2", "--output",
                           target.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(target), "1\n2");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3)  // out.txt, stdout, stderr
      << "a temporary file was left behind";
}

TEST_F(CliTest, FailedRunsLeaveTheOutputUntouched) {
  const fs::path target = dir_ / "keep.txt";
  WriteFile(target, "precious");
  const std::vector<std::string> refused = {"--template", "", "--start", "1", "--end", "2", "--output",
                                            target.string()};
  const std::vector<std::string> usage = {"--template", "x", "--start", "1x", "--end", "2", "--output",
                                          target.string()};
  for (const auto& args : {refused, usage}) {
    const RunResult r = Run(args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadFile(target), "precious");
  }
}

TEST_F(CliTest, UnwritableOutputIsAUsageError) {
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"missing folder", dir_ / "missing" / "out.txt"},
      {"a folder", dir_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run({"--template", "x", "--start", "1", "--end", "2", "--output", c.path.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, WriteFailureOnTheWayIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open("/dev/full", O_WRONLY);
    ::dup2(fd, STDOUT_FILENO);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDERR_FILENO);
    ::execl(PLENWICK_BATCH_PATH, PLENWICK_BATCH_PATH, "--template", "x", "--start", "1", "--end", "100000",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(CliTest, HelpAndVersion) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--template-file"), std::string::npos);
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "plenwick-batch 0.1.0\n");
}

}  // namespace
