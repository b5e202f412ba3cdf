// Runs the real plenwick-batch binary in a folder, with a given standard
// input, and collects its status and both output streams.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace plenwick::testing {

struct BatchRun {
  bool started = true;  // false: the program could not be started at all (then `err` says why)
  int status = -1;      // the exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// The program under test: this build's, or, with PLENWICK_BATCH_EXE set,
// that Windows build of it, started through wine (PLENWICK_WINE, by default
// /usr/lib/wine/wine64).
inline const char* WindowsProgram() { return std::getenv("PLENWICK_BATCH_EXE"); }
inline bool UnderWine() { return WindowsProgram() != nullptr; }
inline std::vector<std::string> ProgramCommand() {
  if (!UnderWine()) return {PLENWICK_BATCH_PATH};
  const char* wine = std::getenv("PLENWICK_WINE");
  return {wine != nullptr ? wine : "/usr/lib/wine/wine64", WindowsProgram()};
}

// Starts the program with `args` in this process (for a child of fork);
// returns only when it could not be started.
inline void ExecBatch(const std::vector<std::string>& args) {
  std::vector<std::string> copies = ProgramCommand();
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
}

// The files that stand for a run's standard streams in its folder.
inline const char* const kStreamFiles[] = {".stdin", ".stdout", ".stderr"};

// The program as another user can start it: the build tree may lie in a
// folder only its owner can enter (/root is 0700), so that user runs a copy in
// a folder of its own under /tmp, removed when the tests end.
inline const std::string& ProgramForAnyUser() {
  static const ScratchDir dir("plenwick-batch-program");
  static const std::string path = [] {
    namespace fs = std::filesystem;
    const fs::path copy = dir.path() / "plenwick-batch";
    std::error_code ec;
    fs::copy_file(PLENWICK_BATCH_PATH, copy, fs::copy_options::overwrite_existing, ec);
    fs::permissions(dir.path(), static_cast<fs::perms>(0755), ec);
    return copy.string();
  }();
  return path;
}

// Starts the program in `dir` (its working folder), `input` on its standard
// input and its output in files of `dir`; as `user` when given (the test runs
// as root), under the C.UTF-8 locale. `in_child` runs in the new process just before the program
// starts, to change what it inherits (signal dispositions, limits, standard
// streams); `wrapper`, when given, is a command that starts the program
// (a tracer and its options), found in PATH. Returns -1, with the reason in `*start_error`, when the program
// could not be started.
inline pid_t StartBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::string& input = "", std::optional<uid_t> user = std::nullopt,
                        std::string* start_error = nullptr, const std::function<void()>& in_child = {},
                        const std::vector<std::string>& wrapper = {}) {
  const std::filesystem::path in = dir / kStreamFiles[0];
  WriteFile(in, input);
  const std::filesystem::path out = dir / kStreamFiles[1];
  const std::filesystem::path err = dir / kStreamFiles[2];
  std::vector<std::string> program = user ? std::vector<std::string>{ProgramForAnyUser()} : ProgramCommand();
  // The child reports a failure before exec through this pipe; a successful
  // exec closes it empty.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const auto fail = [&](const char* step) {
      const std::string why = std::string(step) + ": " + std::strerror(errno);
      (void)!::write(report[1], why.data(), why.size());
      ::_exit(127);
    };
    ::close(report[0]);
    if (::chdir(dir.c_str()) != 0) fail("chdir");
    ::dup2(::open(in.c_str(), O_RDONLY), STDIN_FILENO);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) fail("setuid");
    // English messages whatever the machine's locale; `in_child` may choose another.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    if (in_child) in_child();
    std::vector<std::string> copies = wrapper;
    copies.insert(copies.end(), program.begin(), program.end());
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    fail(argv[0]);
  }
  ::close(report[1]);
  std::string why;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno != EINTR) break;
    if (n > 0) why.append(buffer, static_cast<size_t>(n));
  }
  ::close(report[0]);
  if (pid > 0 && !why.empty()) {
    ::waitpid(pid, nullptr, 0);
    if (start_error != nullptr) *start_error = why;
    return -1;
  }
  return pid;
}

// Waits for a run StartBatch began and collects what it wrote; a run that
// never started (pid -1) comes back with `started` false.
inline BatchRun FinishBatch(const std::filesystem::path& dir, pid_t pid, const std::string& start_error = "") {
  BatchRun result;
  if (pid < 0) {
    result.started = false;
    result.err = "could not start plenwick-batch: " + start_error;
    return result;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(dir / kStreamFiles[1]);
  result.err = ReadFile(dir / kStreamFiles[2]);
  return result;
}

inline BatchRun RunBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::string& input = "", std::optional<uid_t> user = std::nullopt) {
  std::string start_error;
  const pid_t pid = StartBatch(dir, args, input, user, &start_error);
  return FinishBatch(dir, pid, start_error);
}

}  // namespace plenwick::testing
