// The one write loop: every byte written, or the errno of the write that
// failed, and the file size limit reported as EFBIG instead of a signal; a
// reader that stops reading never holds a cancellable write.
#include "textfile/write_all.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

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

// A pipe's far end, read or left alone by a thread of its own.
class Pipe {
 public:
  // `flags` are the writing end's status flags (O_NONBLOCK).
  explicit Pipe(int flags = 0) {
    if (::pipe(ends_) != 0 || ::fcntl(ends_[1], F_SETFL, flags) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() {
    CloseWritingEnd();
    if (reader_.joinable()) reader_.join();
    ::close(ends_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int in() const { return ends_[1]; }
  // Reads and discards everything until the writing end is closed.
  void Drain() {
    reader_ = std::thread([this] {
      char buffer[4096];
      while (::read(ends_[0], buffer, sizeof buffer) > 0) {
      }
    });
  }
  void CloseWritingEnd() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
  std::thread reader_;
};

TEST(WriteAllTest, ACancellableWriteEndsWhenCancelledOrWhole) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string big(1 << 20, 'x');  // far more than a pipe holds
  const struct {
    const char* name;
    int flags;
    bool reader;        // the far end is read
    bool cancel_later;  // cancel set by another thread while the write waits
    int error;
  } cases[] = {
      {"read to the end", 0, true, false, 0},
      {"a non-blocking pipe that is read (EAGAIN is waited out)", O_NONBLOCK, true, false, 0},
      {"nobody reads: cancelled while waiting", 0, false, true, ECANCELED},
      {"nobody reads, non-blocking: cancelled while waiting", O_NONBLOCK, false, true, ECANCELED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe(c.flags);
    std::atomic<bool> cancel{false};
    if (c.reader) pipe.Drain();
    std::thread canceller;
    if (c.cancel_later) {
      canceller = std::thread([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
      });
    }
    EXPECT_EQ(plenwick::WriteAll(pipe.in(), big, cancel), c.error);
    if (canceller.joinable()) canceller.join();
  }
}

TEST(WriteAllTest, ACancelledWriteWritesNothingMore) {
  const plenwick::testing::ScratchDir scratch("plenwick-write-all");
  const int fd = ::open((scratch.path() / "file").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::atomic<bool> cancel{true};
  EXPECT_EQ(plenwick::WriteAll(fd, "text", cancel), ECANCELED);
  EXPECT_EQ(fs::file_size(scratch.path() / "file"), 0u);
  ::close(fd);
}

}  // namespace
