// plenwick-batch: streams a batch from a template and ranges or lists to
// stdout or a file. The options are read in options.cpp.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/messages.h"
#include "cli/options.h"
#include "core/generate.h"
#include "textfile/output_target.h"

namespace {

using plenwick::cli::Job;
using plenwick::cli::kExitFailure;
using plenwick::cli::Report;
using plenwick::cli::Say;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// What went wrong while the batch was written: the errno of a failed write,
// or a streamed list's fault.
struct StreamFault {
  int error = 0;
  std::optional<plenwick::Refusal> refusal;
};

// Streams the batch to fd.
std::optional<StreamFault> StreamTo(int fd, const Job& job) {
  int error = 0;
  const plenwick::Utf8Sink sink = [&](std::string_view chunk) {
    if (WriteAll(fd, chunk)) return true;
    error = errno;
    return false;
  };
  // The request was checked before any output was opened; only a streamed
  // list can still refuse.
  std::optional<plenwick::Refusal> refusal = plenwick::StreamUtf8(job.request, sink);
  if (error == 0 && !refusal) return std::nullopt;
  return StreamFault{error, refusal};
}

// A streamed list's fault: a file that cannot be read, or not as UTF-8.
int ReportListFault(const plenwick::Refusal& refusal, const Job& job) {
  Report(plenwick::cli::RefusalMessage(refusal, job));
  return kExitFailure;
}

// An interrupted run leaves no temporary file behind; the default action
// then ends the process as the signal would have. Once the output is in
// place there is nothing to undo: the run ends as it would have, with 0.
extern "C" void RemoveTemporaryAndRaise(int signal_number) {
  if (plenwick::OutputCommitted()) ::_exit(0);
  plenwick::RemovePendingTemporaryFile();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void HandleInterruptions() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller ignores (nohup, trap '' INT) stays ignored.
    struct sigaction inherited {};
    if (::sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    ::signal(signal_number, RemoveTemporaryAndRaise);
  }
  // Past the file size limit a write then fails with EFBIG, which is
  // reported and cleaned up like any other failed write.
  ::signal(SIGXFSZ, SIG_IGN);
}

// Writes the batch to `path` as OutputFile decides: atomically for a regular
// file, through links, in place for hard links, directly to devices and FIFOs.
int WriteOutputFile(const std::string& path, const Job& job) {
  HandleInterruptions();
  auto fail = [](const plenwick::FileError& error) {
    const char* reason = std::strerror(error.error);
    Report(error.incomplete ? Say("cannot write '%s': %s (the file now holds an incomplete text)", error.path, reason)
                            : Say("cannot write '%s': %s", error.path, reason));
    return kExitFailure;
  };
  std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(path);
  if (const auto* error = std::get_if<plenwick::FileError>(&opened)) return fail(*error);
  plenwick::OutputFile& file = std::get<plenwick::OutputFile>(opened);
  if (const std::optional<StreamFault> fault = StreamTo(file.fd(), job)) {
    if (fault->refusal) return ReportListFault(*fault->refusal, job);
    return fail(file.WriteFailed(fault->error));
  }
  const std::variant<std::monostate, plenwick::FileError> committed = file.Commit();
  if (const auto* error = std::get_if<plenwick::FileError>(&committed)) return fail(*error);
  return 0;
}

int Run(int argc, char** argv) {
  plenwick::cli::SetUpMessages();
  std::variant<Job, plenwick::cli::Finished> read =
      plenwick::cli::ReadCommandLine(std::vector<std::string>(argv, argv + argc));
  if (const auto* finished = std::get_if<plenwick::cli::Finished>(&read)) {
    // Help and version go straight to the descriptor, so a failed write
    // (a full disk, a closed stdout) is seen and reported.
    if (!WriteAll(STDOUT_FILENO, finished->out)) {
      Report(Say("cannot write the output: %s", std::strerror(errno)));
      return kExitFailure;
    }
    std::fputs(finished->err.c_str(), stderr);
    return finished->status;
  }
  const Job& job = std::get<Job>(read);
  for (const std::string& warning : job.warnings) Report(Say("warning: %s", warning));
  if (job.refusal) {
    Report(plenwick::cli::RefusalMessage(*job.refusal, job));
    return kExitFailure;
  }
  if (job.output) {
    if (const int status = WriteOutputFile(*job.output, job); status != 0) return status;
  } else if (const std::optional<StreamFault> fault = StreamTo(STDOUT_FILENO, job)) {
    if (fault->refusal) return ReportListFault(*fault->refusal, job);
    Report(Say("cannot write the output: %s", std::strerror(fault->error)));
    return kExitFailure;
  }
  for (const std::string& warning : plenwick::cli::WarningsAfterTheRun(job)) Report(Say("warning: %s", warning));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Report(Say("out of memory"));
    return kExitFailure;
  } catch (const std::exception& e) {
    Report(e.what());
    return kExitFailure;
  }
}
