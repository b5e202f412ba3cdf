// The one write loop: every byte written, or the errno of the write that
// failed, and the file size limit reported as EFBIG instead of a signal.
#include "textfile/write_all.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs `write` in a child process (limits and signal dispositions stay
// there) and gives the errno it returned, or -1 when a signal ended it.
int InChild(int (*write)(const fs::path& dir), const fs::path& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(write(dir));
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteAllTest, WritesEveryByteOrSaysWhy) {
  const plenwick::testing::ScratchDir scratch("plenwick-write-all");
  const struct {
    const char* name;
    int (*write)(const fs::path& dir);
    int error;
  } cases[] = {
      {"a file, whole",
       [](const fs::path& dir) {
         const int fd = ::open((dir / "whole").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         const std::string text(1 << 20, 'x');
         const int error = plenwick::WriteAll(fd, text);
         return error != 0 ? error : static_cast<int>(fs::file_size(dir / "whole") == text.size() ? 0 : 99);
       },
       0},
      {"a full device",
       [](const fs::path&) {
         const int fd = ::open("/dev/full", O_WRONLY);
         return fd < 0 ? ENOSPC : plenwick::WriteAll(fd, "x");
       },
       ENOSPC},
      {"a pipe nobody reads, SIGPIPE ignored",
       [](const fs::path&) {
         ::signal(SIGPIPE, SIG_IGN);
         int ends[2];
         if (::pipe(ends) != 0) return 98;
         ::close(ends[0]);
         return plenwick::WriteAll(ends[1], "x");
       },
       EPIPE},
      {"past the file size limit",
       [](const fs::path& dir) {
         const rlimit limit{4096, 4096};
         ::setrlimit(RLIMIT_FSIZE, &limit);
         const plenwick::FileSizeSignalIgnored size_limit;
         const int fd = ::open((dir / "limited").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         return plenwick::WriteAll(fd, std::string(8192, 'x'));
       },
       EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InChild(c.write, scratch.path()), c.error);
  }
}

}  // namespace
