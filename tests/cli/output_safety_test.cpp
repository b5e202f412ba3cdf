// End-to-end cases where what a run reads and where it writes meet: a list
// that is also the output, closed standard streams, signals, failures around
// the rename and the folder's sync, and lines without an end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/batch_process.h"
#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

using plenwick::testing::BatchRun;
using plenwick::testing::CliTest;
using plenwick::testing::HaveStrace;
using plenwick::testing::NoLeakCheckUnderTracer;
using plenwick::testing::ReadFile;
using plenwick::testing::WriteFile;

constexpr char kNames[] = "alpha\nbeta\ngamma\n";
constexpr char kGreetings[] = "Hi alpha\nHi beta\nHi gamma";
constexpr char kCut[] = "is also the output; a list cannot be read while the batch is written into it\n";

// Puts `path` on descriptor `fd` of the child, opened with `flags`.
void OpenOn(int fd, const fs::path& path, int flags) {
  const int opened = ::open(path.c_str(), flags, 0644);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

// A streamed list that is also the output is never cut short before it is
// read, nor read while the batch grows it: written in place (a hard link),
// it is read whole first; replaced atomically it is read as it was; written
// through a descriptor (standard output, /dev/stdout) it is refused, as cat
// refuses it.
TEST_F(CliTest, AListThatIsAlsoTheOutput) {
  const fs::path names = dir_ / "names.txt";
  const fs::path link = dir_ / "link.txt";
  const fs::path other = dir_ / "other.txt";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> streams;  // what the child's standard streams are
    int status;
    std::string err;
    std::string names_after;  // what names.txt (and its hard link) holds after the run
  } cases[] = {
      {"hard-linked output, the list by its other name",
       {"--list", "{x}=" + names.string(), "--template", "Hi {x}", "--output", link.string()},
       {},
       0,
       "",
       kGreetings},
      {"hard-linked output, the list on standard input",
       {"--list", "{x}=-", "--template", "Hi {x}", "--output", link.string()},
       [&] { OpenOn(STDIN_FILENO, names, O_RDONLY); },
       0,
       "",
       kGreetings},
      {"hard-linked output, the list zipped with a range",
       {"--range", "{n}=1..9", "--list", "{x}=" + names.string(), "--zip", "--template", "{n} {x}", "--output",
        link.string()},
       {},
       0,
       "",
       "1 alpha\n2 beta\n3 gamma"},
      {"the list's own name, replaced atomically",
       {"--list", "{x}=" + names.string(), "--template", "Hi {x}", "--output", names.string()},
       {},
       0,
       "",
       kGreetings},
      {"standard output appended to the list (>>)",
       {"--list", "{x}=" + names.string(), "--template", "Hi {x}"},
       [&] { OpenOn(STDOUT_FILENO, names, O_WRONLY | O_APPEND); },
       1,
       "plenwick-batch: --list: '" + names.string() + "' " + kCut,
       kNames},
      {"standard output onto the list (>)",
       {"--list", "{x}=" + names.string(), "--template", "Hi {x}"},
       [&] { OpenOn(STDOUT_FILENO, names, O_WRONLY | O_TRUNC); },
       1,
       "plenwick-batch: --list: '" + names.string() + "' " + kCut,
       ""},
      {"--output /dev/stdout appended to the list",
       {"--list", "{x}=" + names.string(), "--template", "Hi {x}", "--output", "/dev/stdout"},
       [&] { OpenOn(STDOUT_FILENO, names, O_WRONLY | O_APPEND); },
       1,
       "plenwick-batch: --list: '" + names.string() + "' " + kCut,
       kNames},
      {"the list on standard input, standard output appended to it",
       {"--list", "{x}=-", "--template", "Hi {x}"},
       [&] {
         OpenOn(STDIN_FILENO, names, O_RDONLY);
         OpenOn(STDOUT_FILENO, names, O_WRONLY | O_APPEND);
       },
       1,
       std::string("plenwick-batch: --list: standard input ") + kCut,
       kNames},
      {"another file on standard output",
       {"--list", "{x}=" + names.string(), "--template", "Hi {x}"},
       [&] { OpenOn(STDOUT_FILENO, other, O_WRONLY | O_CREAT | O_TRUNC); },
       0,
       "",
       kNames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Entries()) fs::remove(dir_ / name);
    WriteFile(names, kNames);
    fs::create_hard_link(names, link);
    const BatchRun r = Finish(StartWith(c.args, c.streams));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(names), c.names_after);
    EXPECT_EQ(fs::hard_link_count(names), 2u) << "the hard link was broken";
  }
  EXPECT_EQ(ReadFile(other), kGreetings);
}

// A standard stream the caller closed fails as closed: no file the run
// opens takes its place, so "-" never reads another list's file and the
// batch never goes into one.
TEST_F(CliTest, ClosedStandardStreams) {
  const fs::path list = dir_ / "l.txt";
  const fs::path out = dir_ / "out.txt";
  std::string numbers;
  for (int i = 1; i <= 100000; ++i) numbers += std::to_string(i) + "\n";
  const struct {
    const char* name;
    int closed;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"standard input, a list read from it after a list file",
       STDIN_FILENO,
       {"--list", "a=" + list.string(), "--list", "x=-", "--zip", "--template", "a/x", "--output", out.string()},
       "plenwick-batch: --list: cannot read standard input: Bad file descriptor\n"},
      {"standard input, a template read from it",
       STDIN_FILENO,
       {"--template-file", "-", "--list", "a=" + list.string(), "--output", out.string()},
       "plenwick-batch: --template-file: cannot read standard input: Bad file descriptor\n"},
      {"standard output, a list file read",
       STDOUT_FILENO,
       {"--list", "a=" + list.string(), "--template", "a"},
       "plenwick-batch: cannot write the output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    if (plenwick::testing::SkippedUnderWine(c.name)) continue;
    SCOPED_TRACE(c.name);
    WriteFile(list, numbers);
    fs::remove(out);
    const int closed = c.closed;
    const BatchRun r = Finish(StartWith(c.args, [closed] { ::close(closed); }));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(ReadFile(list), numbers);
  }
}

// Another user's file in a sticky folder (as in /tmp) that we may write is
// written in place, as a shell's > writes it: the kernel refuses to rename
// over it. A failure part-way says that the file is cut short.
TEST_F(CliTest, AnotherUsersFileInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const uid_t nobody = 65534;
  const fs::path sticky = dir_ / "s";
  fs::create_directory(sticky);
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  const fs::path shared = sticky / "shared.txt";
  const struct {
    const char* name;
    std::string end;
    rlim_t size_limit;
    int status;
    std::string err;
  } cases[] = {
      {"written whole", "3", RLIM_INFINITY, 0, ""},
      {"cut short by the file size limit", "100000", 65536, 1,
       "plenwick-batch: cannot write '" + shared.string() + "': " + std::strerror(EFBIG) +
           " (the file now holds an incomplete text)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(shared, "old");
    fs::permissions(shared, static_cast<fs::perms>(0666));
    struct stat before {};
    ASSERT_EQ(::stat(shared.c_str(), &before), 0);
    const rlim_t limit = c.size_limit;
    std::string start_error;
    const pid_t pid = plenwick::testing::StartBatch(
        dir_, {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", c.end, "--output", shared.string()},
        "", nobody, &start_error, [limit] {
          const rlimit fsize{limit, limit};
          ::setrlimit(RLIMIT_FSIZE, &fsize);
        });
    const BatchRun r = plenwick::testing::FinishBatch(dir_, pid, start_error);
    ASSERT_TRUE(r.started) << r.err;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(ReadFile(shared), "1\n2\n3");
    } else {
      EXPECT_EQ(fs::file_size(shared), c.size_limit);
    }
    struct stat after {};
    ASSERT_EQ(::stat(shared.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced instead of written in place";
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(sticky), fs::directory_iterator()), 1) << "a temporary was left";
  }
}

// The child of `tracer` (strace -f runs the program as its child), once it
// has one.
pid_t TracedChild(pid_t tracer) {
  const std::string children = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
  for (int i = 0; i < 5000; ++i) {
    std::ifstream in(children);
    pid_t child = 0;
    if (in >> child && child > 0) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// Where the file system has no unnamed temporary files (O_TMPFILE fails, as
// on vfat, NFS or CIFS; strace makes it fail here), the temporary file has a
// name while it is written: every signal whose default action ends the run
// removes it, not only SIGINT, SIGTERM and SIGHUP.
TEST_F(CliTest, EverySignalThatEndsTheRunRemovesANamedTemporary) {
  if (!HaveStrace()) GTEST_SKIP() << "needs strace";
  const fs::path target = dir_ / "out.txt";
  for (const int signal_number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGRTMIN + 1, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteFile(target, "precious");
    // The second openat under the folder is the O_TMPFILE one (the first
    // opens the folder itself).
    const pid_t tracer = StartWith(
        {"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2147483647", "--output", target.string()},
        [] {
          NoLeakCheckUnderTracer();
          const rlimit no_core{0, 0};
          ::setrlimit(RLIMIT_CORE, &no_core);
        },
        {"strace", "-f", "-qq", "-o", "/dev/null", "-P", dir_.string(), "-e", "trace=openat", "-e",
         "inject=openat:error=EOPNOTSUPP:when=2"});
    ASSERT_GT(tracer, 0);
    const auto named_temporary = [&] {
      for (const std::string& name : Entries()) {
        if (name.rfind(".plenwick-", 0) == 0) return true;
      }
      return false;
    };
    for (int i = 0; i < 10000 && !named_temporary(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(named_temporary()) << "no named temporary file was made";
    const pid_t program = TracedChild(tracer);
    ASSERT_GT(program, 0);
    ::kill(program, signal_number);
    const BatchRun r = Finish(tracer);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
  }
}

// Failures around the rename, made by strace: a failed rename leaves the old
// file and no temporary; a failed sync of the folder after it leaves the new
// text in place, and says that its durability is not confirmed (status 0).
TEST_F(CliTest, FailuresAroundTheRename) {
  if (!HaveStrace()) GTEST_SKIP() << "needs strace";
  const fs::path target = dir_ / "out.txt";
  const struct {
    const char* name;
    std::vector<std::string> strace;
    int status;
    std::string err;
    std::string text;
  } cases[] = {
      {"the rename fails",
       {"-e", "trace=rename,renameat,renameat2", "-e", "inject=rename,renameat,renameat2:error=EIO"},
       1,
       "plenwick-batch: cannot write '" + target.string() + "': Input/output error\n",
       "old"},
      {"the folder's sync fails",
       {"-P", dir_.string(), "-e", "trace=fsync", "-e", "inject=fsync:error=EIO"},
       0,
       "plenwick-batch: warning: '" + target.string() +
           "' holds the new text, but its folder could not be synced (Input/output error): a power cut may still "
           "undo the change\n",
       "1\n2\n3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(target, "old");
    std::vector<std::string> wrapper = {"strace", "-f", "-qq", "-o", "/dev/null"};
    wrapper.insert(wrapper.end(), c.strace.begin(), c.strace.end());
    const BatchRun r = Finish(
        StartWith({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output", target.string()},
                  NoLeakCheckUnderTracer, wrapper));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(target), c.text);
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"}) << "a temporary file was left behind";
  }
}

// Standard output past the file size limit fails as --output does: said,
// with status 1, instead of SIGXFSZ ending the run without a word.
TEST_F(CliTest, StandardOutputPastTheFileSizeLimit) {
  const BatchRun r =
      Finish(StartWith({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "100000"}, [] {
        const rlimit fsize{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &fsize);
      }));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("plenwick-batch: cannot write the output: ") + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(r.out.size(), 4096u);
}

// A temporary file that cannot be made names the folder it was to be made
// in, not only the file.
TEST_F(CliTest, AFolderThatTakesNoFileIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: anyone else may not write the file itself";
  const struct {
    const char* name;
    std::string path;
    std::string folder;
  } cases[] = {
      {"a file of /proc", "/proc/version", "/proc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!fs::exists(c.path)) continue;
    const BatchRun r =
        Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "2", "--output", c.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("plenwick-batch: cannot write '" + c.path + "': cannot create a file in its folder '" +
                              c.folder + "': ",
                          0),
              0u)
        << r.err;
  }
}

// "-" as the output is standard output, as "-" is standard input for every
// input option; no file named "-" is made.
TEST_F(CliTest, OutputDashIsStandardOutput) {
  const BatchRun r = Run({"--template", "{n}", "--variable", "{n}", "--start", "1", "--end", "3", "--output", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n2\n3");
  EXPECT_EQ(Entries(), std::set<std::string>{});
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return std::getenv("ASAN_OPTIONS") != nullptr;
}

// A line without an end (/dev/zero) is refused, naming the list and the
// line, once it passes the longest item a 32-bit length holds, or once memory
// runs out before that; it never fills the machine's memory.
TEST_F(CliTest, ALineWithoutAnEnd) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  const struct {
    const char* name;
    rlim_t address_space;  // RLIM_INFINITY: unlimited
    std::string err;
  } cases[] = {
      {"past the bound", RLIM_INFINITY,
       "plenwick-batch: list file '/dev/zero': line 1 is longer than 2147483647 bytes\n"},
      {"memory runs out first", rlim_t{768} << 20,
       "plenwick-batch: list file '/dev/zero': line 1 does not fit in memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A sanitizer reserves terabytes of address space for itself.
    if (c.address_space != RLIM_INFINITY && Sanitized()) continue;
    const rlim_t limit = c.address_space;
    const BatchRun r = Finish(StartWith({"--list", "x=/dev/zero", "--template", "x"}, [limit] {
      const rlimit as{limit, limit};
      if (limit != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &as);
    }));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
