// End-to-end cases through the real plenwick-batch binary.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/generate.h"
#include "plenwick_version.h"
#include "tests/cli/batch_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/batch_compare.h"
#include "tests/support/reference_generate.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using plenwick::testing::BatchRun;
using plenwick::testing::CliTest;
using plenwick::testing::ExecBatch;
using plenwick::testing::HaveStrace;
using plenwick::testing::NoLeakCheckUnderTracer;
using plenwick::testing::ReadFile;
using plenwick::testing::SkippedUnderWine;
using plenwick::testing::UnderWine;
using plenwick::testing::WriteFile;

// Each case runs the program with its arguments alone and must give status 0, nothing on stderr
// and exactly the expected stdout. The expected texts show that items are joined by a line break
// with no break after the last one. With --width 2, 8 becomes "08" while 10 and 11 stay as they
// are. With --letters --lower, Y to ab runs Y, Z, AA, AB, written small.
TEST_F(CliTest, WritesBatches) {
  // `name` labels the case in failure traces, `args` follow the program name, and `out` is the
  // whole expected stdout.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"numbers", {"--template", "No.{n}", "--variable", "{n}", "--start", "1", "--end", "3"}, "No.1\nNo.2\nNo.3"},
      {"numbers down, crlf",
       {"--template=No.{n}", "--variable={n}", "--start=3", "--end=1", "--eol=crlf"},
       "No.3\r\nNo.2\r\nNo.1"},
      {"padded",
       {"--template", "{n}", "--variable", "{n}", "--start", "8", "--end", "11", "--width", "2"},
       "08\n09\n10\n11"},
      {"letters small",
       {"--template", "{c}", "--variable", "{c}", "--start", "Y", "--end", "ab", "--letters", "--lower"},
       "y\nz\naa\nab"},
      {"separator",
       {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--separator", ", "},
       "1, 2, 3"},
      {"empty separator",
       {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--separator", ""},
       "123"},
      {"template crlf to lf",
       {"--template", "a\r\nb {n}", "--variable", "{n}", "--start", "1", "--end", "2"},
       "a\nb 1\na\nb 2"},
      {"template lf to crlf",
       {"--template", "a\nb {n}", "--variable", "{n}", "--start", "1", "--end", "2", "--eol", "crlf"},
       "a\r\nb 1\r\na\r\nb 2"},
      {"lone CRs stay, lf",
       {"--template", "a\rb\r\n{n}\r", "--variable", "{n}", "--start", "1", "--end", "1"},
       "a\rb\n1\r"},
      {"lone CRs stay, crlf",
       {"--template", "\na\rb\r\n{n}\n", "--variable", "{n}", "--start", "1", "--end", "1", "--eol", "crlf"},
       "\r\na\rb\r\n1\r\n"},
      {"Chinese", {"--template", "编号{n}", "--variable", "{n}", "--start", "9", "--end", "10"}, "编号9\n编号10"},
      {"largest number",
       {"--template", "{n}", "--variable", "{n}", "--start", "2147483646", "--end", "2147483647"},
       "2147483646\n2147483647"},
  };
  // The cases share the fixture's folder; none of them writes a file, so nothing is cleared
  // between them.
  for (const auto& c : cases) {
    // Makes a failing expectation name the case it came from, since every case is checked by the
    // same lines.
    SCOPED_TRACE(c.name);
    const BatchRun r = Run(c.args);
    // On a nonzero status, stderr is printed with the failure so the program's own reason is
    // visible.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// Forgetting --variable writes the template as it is; said, as a variable
// that occurs nowhere is.
TEST_F(CliTest, WarnsOfAMissingVariable) {
  // The run still succeeds: both items are the bare template, and the warning goes only to stderr.
  const BatchRun r = Run({"--template", "x", "--start", "1", "--end", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "x\nx");
  EXPECT_EQ(r.err, "plenwick-batch: warning: no --variable is given: every item is the template as it is\n");
}

TEST_F(CliTest, ReadsTheTemplateFromAFile) {
  // The file starts with the UTF-8 byte order mark. The expected output lacks it, so the mark is
  // dropped and never reaches the items.
  WriteFile(dir_ / "t.txt", "\xEF\xBB\xBFINSERT {n};\n");
  // The template already ends in "\n", and the empty separator keeps the items from gaining
  // another one: "INSERT 1;\n" + "INSERT 2;\n".
  const BatchRun r = Run({"--template-file", (dir_ / "t.txt").string(), "--variable", "{n}", "--start", "1", "--end",
                          "2", "--separator", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "INSERT 1;\nINSERT 2;\n");
}

TEST_F(CliTest, ReadsTheTemplateFromStandardInput) {
  // "-" as the file name makes the program read the template from its standard input, which
  // StartBatch fills with "<{n}>".
  const BatchRun r = Run({"--template-file", "-", "--variable", "{n}", "--start", "1", "--end", "2"}, "<{n}>");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<1>\n<2>");
}

// A template of many chunks with the variable throughout, read in place, its
// line breaks made CR LF.
TEST_F(CliTest, LargeTemplateFilesGiveTheReferenceBatch) {
  // `bytes` is what goes into the file, mixing LF and CRLF line ends; `with_crlf` is the same text
  // as --eol crlf should turn it, every line ending in CRLF.
  std::string bytes;
  std::string with_crlf;
  // Every line is 7 bytes (the Chinese character is 3 in UTF-8), so 40000 lines make a 280000-byte
  // template with 40000 variables in each item.
  for (int i = 0; i < 40000; ++i) {
    // One line in three carries a multibyte character, so chunks of the template may be read
    // through in the middle of a character.
    bytes += i % 3 == 0 ? "编{n}\n" : "ab{n}\r\n";
    with_crlf += i % 3 == 0 ? "编{n}\r\n" : "ab{n}\r\n";
  }
  WriteFile(dir_ / "big.txt", bytes);
  const BatchRun r = Run({"--template-file", (dir_ / "big.txt").string(), "--variable", "{n}", "--start", "9", "--end",
                          "12", "--eol", "crlf"});
  // Without a successful run there is no batch to compare, so the test stops here.
  ASSERT_EQ(r.status, 0) << r.err;
  // The reference is given the already converted template and a CRLF separator; it does no
  // conversion itself, so both the line ends and the four items from 9 to 12 must match byte for
  // byte.
  plenwick::Request request;
  request.templateUtf8 = with_crlf;
  request.variables = {plenwick::Variable::Numbers(u"{n}", 9, 12)};
  request.separator = u"\r\n";
  EXPECT_TRUE(plenwick::testing::SameBytes(r.out, plenwick::testing::ReferenceGenerate(request)));
}

// Status 2 marks a command line that cannot be understood (missing or unknown options, unparsable
// values); status 1 marks a request the program understands but refuses (empty values, a template
// file that cannot be read). Only a part of each message is checked.
TEST_F(CliTest, RefusalsAndUsageErrors) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err_contains;
  } cases[] = {
      {"no template", {"--start", "1", "--end", "2"}, 2, "the template is missing"},
      {"no start", {"--template", "x", "--end", "2"}, 2, "--start is missing"},
      {"no end", {"--template", "x", "--start", "1"}, 2, "--end is missing"},
      {"empty template", {"--template", "", "--start", "1", "--end", "2"}, 1, "the template is empty"},
      {"empty start", {"--template", "x", "--start", "", "--end", "2"}, 1, "--start is empty"},
      {"empty end", {"--template", "x", "--start", "1", "--end", ""}, 1, "--end is empty"},
      {"unknown option", {"--template", "x", "--frobnicate"}, 2, "unknown option '--frobnicate'"},
      {"missing value", {"--template"}, 2, "needs a value"},
      {"number with a letter", {"--template", "x", "--start", "12a", "--end", "2"}, 2, "12a"},
      {"number with a plus sign", {"--template", "x", "--start", "1", "--end", "+5"}, 2, "+5"},
      {"number too large", {"--template", "x", "--start", "1", "--end", "2147483648"}, 2, "2147483647"},
      {"end not a number", {"--template", "x", "--start", "1", "--end", "abc"}, 2, ": --end 'abc' is not a whole"},
      {"end far too large",
       {"--template", "x", "--start", "1", "--end", "99999999999"},
       2,
       ": --end '99999999999' is outside"},
      {"letter code with a digit", {"--template", "x", "--letters", "--start", "A1", "--end", "B"}, 2, "A1"},
      {"letter code with a blank", {"--template", "x", "--letters", "--start", "A B", "--end", "B"}, 2, "A B"},
      {"letter code too large", {"--template", "x", "--letters", "--start", "A", "--end", "FXSHRXX"}, 2, "FXSHRXX"},
      {"width above 50", {"--template", "x", "--start", "1", "--end", "2", "--width", "51"}, 2, "0 to 50"},
      {"width not a number", {"--template", "x", "--start", "1", "--end", "2", "--width", "x"}, 2, "0 to 50"},
      {"width with letters",
       {"--template", "x", "--letters", "--start", "A", "--end", "B", "--width", "2"},
       2,
       "--letters and --width cannot be used together"},
      {"bad eol",
       {"--template", "x", "--start", "1", "--end", "2", "--eol", "cr"},
       2,
       "--eol takes lf or crlf, not 'cr'"},
      {"both templates",
       {"--template", "x", "--template-file", "y", "--start", "1", "--end", "2"},
       2,
       "--template and --template-file cannot be used together"},
      {"missing template file",
       {"--template-file", "/nonexistent/t", "--start", "1", "--end", "2"},
       1,
       "/nonexistent/t"},
      {"invalid UTF-8", {"--template", "\xFF{n}", "--start", "1", "--end", "2"}, 2, "UTF-8"},
      {"template file is a directory",
       {"--template-file", "/tmp", "--start", "1", "--end", "2"},
       1,
       "'/tmp': it is a directory"},
  };
  for (const auto& c : cases) {
    // Cases named in the Windows skip list are dropped before anything is run for them.
    if (SkippedUnderWine(c.name)) continue;
    SCOPED_TRACE(c.name);
    const BatchRun r = Run(c.args);
    // Every refusal must leave stdout empty, so no partial batch is written before the check
    // fails.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // Only a substring is checked, e.g. "2147483647" for an end of 2147483648, so the exact
    // wording around it may change.
    EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, OutputFileIsReplacedWhole) {
  // The old file is longer than the batch, so a write over it without truncation would leave old
  // x's after "1\n2".
  const fs::path target = dir_ / "out.txt";
  WriteFile(target, std::string(1000, 'x'));
  // Mode 0640, unusual enough that a replacement created with default bits would show up below.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const BatchRun r =
      Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2", "--output", target.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(target), "1\n2");
  // The permission check is the only part that can be listed as skipped for the Windows program.
  if (!SkippedUnderWine("permission bits")) {
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  // Entries() leaves out the stream files, so anything besides out.txt is something the run left
  // behind.
  EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"}) << "a temporary file was left behind";
}

TEST_F(CliTest, FailedRunsLeaveTheOutputUntouched) {
  const fs::path target = dir_ / "keep.txt";
  WriteFile(target, "precious");
  // An empty template is a refusal with status 1, while a start of "1x" is a usage error with
  // status 2; both are tried against the same output file.
  const std::vector<std::string> refused = {"--template", "",  "--start",  "1",
                                            "--end",      "2", "--output", target.string()};
  const std::vector<std::string> usage = {"--template", "x", "--start",  "1x",
                                          "--end",      "2", "--output", target.string()};
  for (const auto& args : {refused, usage}) {
    const BatchRun r = Run(args);
    // Only a nonzero status is required, since the two runs fail with different statuses.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadFile(target), "precious");
  }
}

TEST_F(CliTest, UnwritableOutputFails) {
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"missing folder", dir_ / "missing" / "out.txt"},
      {"a folder", dir_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun r = Run({"--template", "x", "--start", "1", "--end", "2", "--output", c.path.string()});
    // Both paths are refusals with status 1 and a "cannot write" message, never a usage error.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  }
}

// What is at the output path decides how it is written: through links (the
// links kept), in place for hard links, directly to FIFOs and devices.
TEST_F(CliTest, OutputFollowsWhatIsThere) {
  // Creating a device node needs root, so the device case is skipped otherwise.
  const bool root = ::geteuid() == 0;
  // The longest name one path component may have. The run must succeed with it, so whatever name
  // the program uses for a temporary file there must fit too.
  const std::string long_name(NAME_MAX, 'n');
  const struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string output;      // the name given to --output
    std::string readBack;    // a name that must hold the batch ("" : none)
    std::string symlink;     // a name that must still be a link
    std::string hardLinked;  // a second name that must hold the batch too
    bool device = false;     // the output is a character device that must stay one
  } cases[] = {
      {"symlink",
       [](const fs::path& d) {
         // The link is relative, so it resolves inside the test folder; the batch must land in
         // "real" while "link" stays a link.
         WriteFile(d / "real", "old");
         fs::create_symlink("real", d / "link");
       },
       "link", "real", "link", ""},
      {"dangling symlink", [](const fs::path& d) { fs::create_symlink("later", d / "link"); }, "link", "later", "link",
       ""},
      {"hard link",
       [](const fs::path& d) {
         // Writing through h2 must also change h1, which only happens when the shared file is
         // written in place and not replaced by a new one.
         WriteFile(d / "h1", "old");
         fs::create_hard_link(d / "h1", d / "h2");
       },
       "h2", "h2", "", "h1"},
      {"name of NAME_MAX bytes", [](const fs::path&) {}, long_name, long_name, "", ""},
      {"device node", [](const fs::path& d) { ::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)); }, "null",
       "", "", "", true},
      {"link to /dev/null", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "link"); }, "link", "", "link",
       "", false},
  };
  const std::string batch = "1\n2\n3";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The skip is printed to stdout so that it shows in the test log rather than passing silently.
    if (c.device && !root) {
      std::printf("skipped '%s': making a device node needs root\n", c.name);
      continue;
    }
    // Clears what the previous case made; the stream files are kept because Entries() does not
    // list them.
    for (const std::string& name : Entries()) fs::remove(dir_ / name);
    c.make(dir_);
    const BatchRun r = Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output",
                            (dir_ / c.output).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    if (!c.readBack.empty()) {
      EXPECT_EQ(ReadFile(dir_ / c.readBack), batch);
    }
    if (!c.symlink.empty()) {
      EXPECT_TRUE(fs::is_symlink(dir_ / c.symlink));
    }
    if (!c.hardLinked.empty()) {
      EXPECT_EQ(ReadFile(dir_ / c.hardLinked), batch);
    }
    if (c.device) {
      EXPECT_TRUE(fs::is_character_file(dir_ / c.output));
    }
    // Checked after every case so that no case, in particular the link to /dev/null, replaces the
    // system's /dev/null with a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

TEST_F(CliTest, OutputToAFifoReachesItsReader) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A second name for the FIFO, so a reader still waiting after the run
  // (its FIFO replaced by a file) can be released instead of hanging.
  const fs::path kept = dir_ / "fifo-kept";
  // Both names refer to the same FIFO; if the program replaced "fifo" with a file, "fifo-kept"
  // still reaches the FIFO the reader waits on.
  fs::create_hard_link(fifo, kept);
  std::string received;
  // Opening a FIFO for reading blocks until a writer opens it, so the read needs its own thread
  // while the program runs.
  std::thread reader([&] { received = ReadFile(kept); });
  // 100000 items make far more output than a pipe holds, so the program must keep writing while
  // the reader drains it.
  const BatchRun r =
      Run({"--template", "No.{n}", "--variable", "{n}", "--start", "1", "--end", "100000", "--output", fifo.string()});
  // If the reader is still blocked in open, this opens the writer side and closes it at once,
  // giving the reader end of file. With no reader waiting, a non-blocking write-only open of a
  // FIFO fails and nothing is done.
  if (const int release = ::open(kept.c_str(), O_WRONLY | O_NONBLOCK); release >= 0) ::close(release);
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected = "No.1";
  for (int i = 2; i <= 100000; ++i) expected += "\nNo." + std::to_string(i);
  // EXPECT_TRUE keeps a failure from printing two strings of more than half a megabyte; the sizes
  // are printed instead.
  EXPECT_TRUE(received == expected) << received.size() << " bytes received, " << expected.size() << " expected";
  // The FIFO itself must not have been replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// As a shell's redirection: a file the user may not write is refused, not
// replaced. Root may write anything, so the program runs as nobody then;
// the Windows program refuses a read-only file whoever runs it.
TEST_F(CliTest, ReadOnlyOutputIsRefusedAndKept) {
  // As root, and only for the Linux program, the run uses the copy ProgramForAnyUser makes and
  // switches to user 65534; otherwise it runs as the test's own user.
  const std::optional<uid_t> user = ::geteuid() == 0 && !UnderWine() ? std::optional<uid_t>(65534) : std::nullopt;
  // With the folder open to all, a temporary file renamed over ro.txt would succeed, so only a
  // check of the file's own permission can refuse the write.
  fs::permissions(dir_, fs::perms::all);  // nobody may create files here, but not replace ours
  const fs::path target = dir_ / "ro.txt";
  WriteFile(target, "precious");
  // Mode 0444: no one but root may write the file.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const BatchRun r =
      Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2", "--output", target.string()}, user);
  // If switching users or exec failed, `err` holds that reason, and the remaining checks would be
  // meaningless.
  ASSERT_TRUE(r.started) << r.err;
  EXPECT_EQ(r.status, 1);
  // The whole message is checked, with the same wording a shell gives for a failed redirection.
  EXPECT_EQ(r.err, "plenwick-batch: cannot write '" + target.string() + "': Permission denied\n");
  EXPECT_EQ(ReadFile(target), "precious");
  // The refusal must not leave a temporary file behind either.
  EXPECT_EQ(Entries(), std::set<std::string>{"ro.txt"});
}

// Ended by a signal part-way: the old file as it was and nothing else left.
TEST_F(CliTest, InterruptedRunLeavesNothingBehind) {
  const fs::path target = dir_ / "out.txt";
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    WriteFile(target, "precious");
    // The end is the largest accepted number, so the run lasts long enough to be signalled while
    // writing.
    const pid_t pid = Start(
        {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2147483647", "--output", target.string()});
    // Signalled once it writes the output: it then has a file of this folder
    // open besides its stdout and stderr.
    const auto writing = [&] {
      std::error_code ec;
      // Every entry under /proc/<pid>/fd is a link to what that descriptor has open; the
      // error_code keeps a vanished process from throwing.
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string open = fs::read_symlink(fd.path(), ec).string();
        // A prefix test: an open path inside the test folder that is not a stream file is the
        // program's output or temporary file.
        if (open.rfind(dir_.string(), 0) == 0 && !StreamFile(open)) return true;
      }
      return false;
    };
    // Polls about every millisecond, for at least five seconds in all, until the program has that
    // file open.
    for (int i = 0; i < 5000 && !writing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Without this, the signal could arrive before writing began, and the test would prove nothing
    // about cleaning up.
    EXPECT_TRUE(writing());
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The run must end by the very signal it got, not by an exit status.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    // Both the old content and the folder's entries must be unchanged, so no partial output or
    // temporary file survives the signal.
    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
  }
}

TEST_F(CliTest, WriteFailureOnTheWayIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // StartBatch is not used because it points stdout at a file; here stdout must be /dev/full,
  // where every write fails with ENOSPC.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open("/dev/full", O_WRONLY);
    ::dup2(fd, STDOUT_FILENO);
    // Stderr goes to /dev/null, so only the exit status is checked.
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDERR_FILENO);
    // ExecBatch returns only if exec failed, and then the child exits with 127.
    ExecBatch({"--template", "x", "--start", "1", "--end", "100000"});
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The program must exit by itself, not be killed by a signal, and report the failed writes with
  // status 1.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// "1\n2\n...\nN", what {n} from 1 to N writes.
std::string Numbers(int last) {
  // Numbers(3) gives "1\n2\n3".
  std::string text;
  for (int i = 1; i <= last; ++i) {
    if (i > 1) text += '\n';
    text += std::to_string(i);
  }
  return text;
}

// A signal the caller ignores (nohup, trap '' INT) stays ignored: signalled
// again and again while it writes, the run still finishes and keeps its
// result.
TEST_F(CliTest, SignalsTheCallerIgnoresStayIgnored) {
  const fs::path target = dir_ / "out.txt";
  // Two million items make the run long enough to be signalled many times while it writes.
  const int last = 2000000;
  const std::string expected = Numbers(last);
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    WriteFile(target, "old");
    // The disposition is set in the child before exec, and an ignored signal stays ignored across
    // exec, as under nohup.
    const pid_t pid = StartWith({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end",
                                 std::to_string(last), "--output", target.string()},
                                [signal_number] { ::signal(signal_number, SIG_IGN); });
    ASSERT_GT(pid, 0);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs, so the signal is sent about every
    // 500 microseconds until it exits.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, signal_number);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // If an ignored signal still ended the run, the signal number is printed.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Sizes are printed instead of the multi-megabyte strings.
    EXPECT_TRUE(ReadFile(target) == expected) << ReadFile(target).size() << " bytes";
    // Even after thousands of signals, only the output file may remain.
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
  }
}

// A path that names one of the program's own descriptors is written through
// that descriptor, whatever it is open on: no file named after the link's
// text, no "No such file or directory" for a pipe.
TEST_F(CliTest, DescriptorPathsWriteToTheOpenDescriptor) {
  enum class Kind { Pipe, Socket, DeletedFile };
  const struct {
    const char* name;
    Kind kind;
    std::string output;
  } cases[] = {
      {"pipe, /dev/stdout", Kind::Pipe, "/dev/stdout"},
      {"pipe, /proc/self/fd/1", Kind::Pipe, "/proc/self/fd/1"},
      {"socket, /dev/fd/1", Kind::Socket, "/dev/fd/1"},
      {"deleted file, /dev/stdout", Kind::DeletedFile, "/dev/stdout"},
      {"deleted file, a link to /proc/self/fd/1", Kind::DeletedFile, "link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Entries()) fs::remove(dir_ / name);
    if (c.output == "link") fs::create_symlink("/proc/self/fd/1", dir_ / "link");
    // ends[0] becomes the program's stdout in the child; the test reads what was written through
    // ends[1].
    int ends[2] = {-1, -1};  // what the program's stdout becomes, and where the test reads
    if (c.kind == Kind::Pipe) {
      ASSERT_EQ(::pipe(ends), 0);
      // pipe gives the read end first, so the swap puts the write end where the child takes its
      // stdout from.
      std::swap(ends[0], ends[1]);
    } else if (c.kind == Kind::Socket) {
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    } else {
      // The file is opened and then unlinked, so the program's /proc/self/fd/1 names a deleted
      // file whose link text resolves to no existing path.
      ends[0] = ::open((dir_ / "stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(ends[0], 0);
      ASSERT_EQ(::unlink((dir_ / "stdout").c_str()), 0);
      // The duplicate shares the file's offset with the child's descriptor, which is why the read
      // below uses pread.
      ends[1] = ::dup(ends[0]);
    }
    // Copied into a local so the lambda captures a plain int by value for use in the child.
    const int child_end = ends[0];
    const pid_t pid = StartWith({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output",
                                 c.output == "link" ? (dir_ / "link").string() : c.output},
                                [child_end] { ::dup2(child_end, STDOUT_FILENO); });
    ::close(ends[0]);
    // The parent's copy of the child's end was just closed, so the test holds only its reading end
    // while the run is waited for.
    const BatchRun r = Finish(pid);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string received(64, '\0');
    // The child's writes moved the shared offset to the end of the deleted file, so it is read
    // from offset 0; the pipe and socket are read as streams.
    const ssize_t n = c.kind == Kind::DeletedFile ? ::pread(ends[1], received.data(), received.size(), 0)
                                                  : ::read(ends[1], received.data(), received.size());
    ::close(ends[1]);
    // A failed read counts as nothing received.
    received.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
    EXPECT_EQ(received, "1\n2\n3");
    // Only the symlink the test made may be in the folder; any other entry is a file created from
    // the link's text.
    std::set<std::string> expected_entries;
    if (c.output == "link") expected_entries.insert("link");
    EXPECT_EQ(Entries(), expected_entries);
  }
}

// Paths up to PATH_MAX - 1 bytes are written, new or replaced: the temporary
// file's name never makes a longer path.
TEST_F(CliTest, OutputPathsOfAlmostPathMaxBytes) {
  // Folders of at most NAME_MAX bytes down to a folder of PATH_MAX - 3 bytes,
  // and a one-byte name in it.
  fs::path folder = dir_;
  // Adds folders of at most 200 bytes until the path is PATH_MAX - 3 bytes long. From 4000 bytes,
  // for example, with a PATH_MAX of 4096: left = 4096 - 3 - 4000 - 1 = 92, and "/" plus 92 bytes
  // brings it to exactly 4093. The - 1 is for the separator.
  while (folder.string().size() < PATH_MAX - 3) {
    const size_t left = PATH_MAX - 3 - folder.string().size() - 1;
    folder /= std::string(std::min<size_t>(left, 200), 'd');
    ASSERT_TRUE(fs::create_directory(folder));
  }
  const fs::path target = folder / "o";
  // The folder plus "/o" is PATH_MAX - 1 bytes, the longest path that still fits with its
  // terminating zero byte.
  ASSERT_EQ(target.string().size(), size_t{PATH_MAX - 1});
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "new file");
    if (existing) WriteFile(target, "old");
    const BatchRun r =
        Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output", target.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(target), "1\n2\n3");
    // Only "o" may be in the deepest folder, so no temporary file was left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // Removed so the first pass starts from a missing file and the second from a file the test
    // writes itself.
    fs::remove(target);
  }
}

// A write that fails part-way (past the file size limit, as on a full disk;
// the limit's SIGXFSZ does not end the run): an atomic write keeps the old
// file and leaves nothing behind, an in-place write says that the file now
// holds an incomplete text.
TEST_F(CliTest, AFailedWriteSaysWhatTheFileHolds) {
  // The items from 1 to 100000 make over half a megabyte, so every run must pass this 64 KiB
  // limit.
  const rlim_t limit = 64 * 1024;
  const struct {
    const char* name;
    bool hardLinked;
  } cases[] = {{"replaced atomically", false}, {"hard-linked, written in place", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Entries()) fs::remove(dir_ / name);
    const fs::path target = dir_ / "out.txt";
    WriteFile(target, "old");
    if (c.hardLinked) fs::create_hard_link(target, dir_ / "other.txt");
    const pid_t pid = StartWith(
        {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "100000", "--output", target.string()},
        [limit] {
          const rlimit fsize{limit, limit};
          ::setrlimit(RLIMIT_FSIZE, &fsize);
        });
    const BatchRun r = Finish(pid);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string reason = "plenwick-batch: cannot write '" + target.string() + "': " + std::strerror(EFBIG);
    if (c.hardLinked) {
      EXPECT_EQ(r.err, reason + " (the file now holds an incomplete text)\n");
      // The in-place write stopped exactly at the limit, so the file holds the first 64 KiB of the
      // batch.
      EXPECT_EQ(fs::file_size(target), limit);
      // Both names still point at the damaged file, and nothing else was created.
      EXPECT_EQ(Entries(), (std::set<std::string>{"other.txt", "out.txt"}));
    } else {
      EXPECT_EQ(r.err, reason + "\n");
      // In the atomic case the target still holds its old text, and the temporary file was
      // removed.
      EXPECT_EQ(ReadFile(target), "old");
      EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
    }
  }
}

// A signal that arrives while the temporary file is renamed over the target
// (delivered by strace as the rename is entered) no longer reports a failure
// for a file that was replaced: the run ends with 0 and the new text.
TEST_F(CliTest, ASignalDuringTheRenameReportsWhatHappened) {
  if (!HaveStrace()) GTEST_SKIP() << "needs strace";
  const fs::path target = dir_ / "out.txt";
  for (const char* signal_name : {"SIGINT", "SIGTERM", "SIGHUP"}) {
    SCOPED_TRACE(signal_name);
    WriteFile(target, "old");
    // strace's fault injection delivers this signal when any of the three rename calls is entered.
    const std::string inject = std::string("inject=rename,renameat,renameat2:signal=") + signal_name;
    const pid_t pid =
        StartWith({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output", target.string()},
                  NoLeakCheckUnderTracer,
                  {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e", inject});
    const BatchRun r = Finish(pid);
    // Despite the signal the rename is done, so the run must report success and the new text.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(target), "1\n2\n3");
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
  }
}

// After the rename the folder is synced, so the new name outlives a power
// cut: traced, an fsync of the target's folder follows the rename.
TEST_F(CliTest, TheFolderIsSyncedAfterTheRename) {
  if (!HaveStrace()) GTEST_SKIP() << "needs strace";
  const fs::path target = dir_ / "out.txt";
  // The trace log lies beside the test folder, not in it, so it is neither one of the folder's
  // entries nor touched by clearing it.
  const fs::path log = scratch_.path().parent_path() / (scratch_.path().filename().string() + ".trace");
  // With -y, strace writes a descriptor as fd<path>, so "<folder>)" matches an fsync whose only
  // argument is the folder itself.
  std::string folder = "<";  // strace -y names a descriptor's file: fsync(3</tmp/...>)
  folder.append(dir_.string()).append(">)");
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "new file");
    if (existing) WriteFile(target, "old");
    // Only renames and fsyncs are traced, which keeps the log small and the order of the two calls
    // plain.
    const pid_t pid =
        StartWith({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output", target.string()},
                  NoLeakCheckUnderTracer,
                  {"strace", "-f", "-qq", "-y", "-o", log.string(), "-e", "trace=rename,renameat,renameat2,fsync"});
    const BatchRun r = Finish(pid);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(target), "1\n2\n3");
    std::istringstream trace(ReadFile(log));
    fs::remove(log);
    bool renamed = false;
    bool synced_after = false;
    for (std::string line; std::getline(trace, line);) {
      // Marks the first successful rename, after which any fsync line counts.
      if (line.find("rename") != std::string::npos && line.find("= 0") != std::string::npos) renamed = true;
      const size_t call = line.find("fsync(");
      // Only an fsync after the rename, on the target's folder and returning 0, counts.
      if (renamed && call != std::string::npos && line.find(folder, call) != std::string::npos &&
          line.find("= 0") != std::string::npos) {
        synced_after = true;
      }
    }
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(synced_after);
  }
}

// As seq does: help or version that cannot be written is a failure, said so.
TEST_F(CliTest, HelpAndVersionOnAFullDisk) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    // The redirect runs after StartBatch has opened its files, so only stdout points at /dev/full
    // while stderr is still collected.
    const pid_t pid = StartWith({option}, [] {
      const int fd = ::open("/dev/full", O_WRONLY);
      ::dup2(fd, STDOUT_FILENO);
    });
    const BatchRun r = Finish(pid);
    // Help and version that cannot be written fail with status 1, like any other write failure.
    EXPECT_EQ(r.status, 1);
    // The exact message, with the system's text for ENOSPC.
    EXPECT_EQ(r.err, std::string("plenwick-batch: cannot write the output: ") + std::strerror(ENOSPC) + "\n");
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const BatchRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Only one option name is checked, so the wording of the help text may change.
  EXPECT_NE(help.out.find("--template-file"), std::string::npos);
  const BatchRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line is the program name and the version the build defines, with a single line
  // break.
  EXPECT_EQ(version.out, std::string("plenwick-batch ") + PLENWICK_VERSION + "\n");
}

}  // namespace
