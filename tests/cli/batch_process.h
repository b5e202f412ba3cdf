// Runs the real plenwick-batch binary in a folder, with a given standard
// input, and collects its status and both output streams.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace plenwick::testing {

struct BatchRun {
  int status = -1;  // the exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

// The files that stand for a run's standard streams in its folder.
inline const char* const kStreamFiles[] = {".stdin", ".stdout", ".stderr"};

// Starts the program in `dir` (its working folder), `input` on its standard
// input and its output in files of `dir`; as `user` when given (the test runs
// as root).
inline pid_t StartBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::string& input = "", std::optional<uid_t> user = std::nullopt) {
  const std::filesystem::path in = dir / kStreamFiles[0];
  WriteFile(in, input);
  const std::filesystem::path out = dir / kStreamFiles[1];
  const std::filesystem::path err = dir / kStreamFiles[2];
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(::open(in.c_str(), O_RDONLY), STDIN_FILENO);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(126);
    std::vector<std::string> copies = args;
    std::string program = PLENWICK_BATCH_PATH;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for a run StartBatch began and collects what it wrote.
inline BatchRun FinishBatch(const std::filesystem::path& dir, pid_t pid) {
  BatchRun result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(dir / kStreamFiles[1]);
  result.err = ReadFile(dir / kStreamFiles[2]);
  return result;
}

inline BatchRun RunBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::string& input = "") {
  return FinishBatch(dir, StartBatch(dir, args, input));
}

}  // namespace plenwick::testing
