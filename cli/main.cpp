// plenwick-batch: streams a batch from a template and ranges or lists to
// stdout or a file. The options are read in options.cpp.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/each_output.h"
#include "cli/each_run.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/system.h"
#include "core/generate.h"
#include "textfile/output_target.h"
#include "textfile/write_all.h"

namespace {

using plenwick::cli::Echo;
using plenwick::cli::Job;
using plenwick::cli::kExitFailure;
using plenwick::cli::Report;
using plenwick::cli::Say;

constexpr int kStandardOutput = 1;

// What went wrong while the batch was written: the errno of a failed write,
// or a streamed list's fault.
struct StreamFault {
  int error = 0;
  std::optional<plenwick::Refusal> refusal;
};

// Streams the batch to fd, showing progress when asked.
std::optional<StreamFault> StreamTo(int fd, const Job& job, bool progress = false) {
  int error = 0;
  const plenwick::ResultLengths lengths = progress ? plenwick::LengthsOf(job.request) : plenwick::ResultLengths{};
  plenwick::cli::Progress shown(progress, progress ? plenwick::ItemCount(job.request) : 0, lengths.utf8);
  const plenwick::Utf8Sink sink = [&](std::string_view chunk) {
    error = plenwick::WriteAll(fd, chunk);
    shown.AddBytes(chunk.size());
    return error == 0;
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

// Streamed lists and tables that are the output file itself (device and
// inode). One written in place would be cut short before it is read: it is
// read whole first. One written through a descriptor (standard output,
// /dev/stdout) would grow as it is read: refused, as cat refuses it.
// Replaced atomically, the old file is read while the new one is written
// beside it. Returns the exit status to end with, or 0 to go on.
int ProtectListsFromTheOutput(const Job& job, uint64_t device, uint64_t inode, bool in_place) {
  const std::pair<const char*, const std::vector<std::unique_ptr<plenwick::cli::FileStream>>*> inputs[] = {
      {"--list", &job.listStreams}, {"--table", &job.tableStreams}};
  for (const auto& [option, streams] : inputs) {
    for (const auto& stream : *streams) {
      if (!stream->IsFile(device, inode)) continue;
      const std::string& path = stream->path();
      if (!in_place) {
        Report(path == "-" ? Say("%s: standard input is also the output; a list cannot be read while the batch "
                                 "is written into it",
                                 option)
                           : Say("%s: '%s' is also the output; a list cannot be read while the batch is written "
                                 "into it",
                                 option, Echo(path)));
        return kExitFailure;
      }
      if (const std::string error = stream->ReadWhole(); !error.empty()) {
        Report(path == "-" ? Say("%s: cannot read standard input: %s", option, error)
                           : Say("%s: cannot read '%s': %s", option, Echo(path), error));
        return kExitFailure;
      }
    }
  }
  return 0;
}

int ReportFileError(const plenwick::FileError& error) {
  const char* reason = plenwick::cli::ErrorText(error.error);
  if (error.incomplete) {
    Report(Say("cannot write '%s': %s (the file now holds an incomplete text)", error.path, reason));
  } else if (!error.folder.empty()) {
    Report(Say("cannot write '%s': cannot create a file in its folder '%s': %s", error.path, error.folder, reason));
  } else {
    Report(Say("cannot write '%s': %s", error.path, reason));
  }
  return kExitFailure;
}

// Writes the batch to `path` as OutputFile decides: atomically for a regular
// file, through links, in place for hard links, directly to devices and FIFOs.
int WriteOutputFile(const std::string& path, const Job& job) {
  // Inspected before it is opened: opening a file written in place cuts it.
  const std::variant<plenwick::OutputTarget, plenwick::FileError> inspected = plenwick::InspectOutputTarget(path);
  if (const auto* error = std::get_if<plenwick::FileError>(&inspected)) return ReportFileError(*error);
  const plenwick::OutputTarget& target = std::get<plenwick::OutputTarget>(inspected);
  // Where the system replaces no file that is open (Windows), a list that
  // is the output is read whole first, as for a write in place.
  const bool replaced_while_read =
      target.strategy == plenwick::WriteStrategy::ReplaceAtomically && plenwick::cli::ReplacesOpenFiles();
  if (target.exists && !replaced_while_read) {
    const bool in_place = target.strategy != plenwick::WriteStrategy::WriteDirectly;
    if (const int status = ProtectListsFromTheOutput(job, target.device, target.inode, in_place); status != 0) {
      return status;
    }
  }
  std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(path, target);
  if (const auto* error = std::get_if<plenwick::FileError>(&opened)) return ReportFileError(*error);
  plenwick::OutputFile& file = std::get<plenwick::OutputFile>(opened);
  if (const std::optional<StreamFault> fault = StreamTo(file.fd(), job, plenwick::cli::ShowProgress(job))) {
    if (fault->refusal) return ReportListFault(*fault->refusal, job);
    return ReportFileError(file.WriteFailed(fault->error));
  }
  const std::variant<std::monostate, plenwick::FileError> committed = file.Commit();
  if (const auto* error = std::get_if<plenwick::FileError>(&committed)) {
    if (!error->replaced) return ReportFileError(*error);
    // The whole text is in place; only its durability is not confirmed.
    Report(Say("warning: %s", Say("'%s' holds the new text, but its folder could not be synced (%s): a power cut "
                                  "may still undo the change",
                                  error->path, plenwick::cli::ErrorText(error->error))));
  }
  return 0;
}

// Writes the batch to standard output.
int WriteStandardOutput(const Job& job) {
  plenwick::cli::FileIdentity out;
  if (plenwick::cli::IdentityOf(kStandardOutput, &out) && out.regular) {
    if (const int status = ProtectListsFromTheOutput(job, out.device, out.inode, false); status != 0) return status;
  }
  if (const std::optional<StreamFault> fault = StreamTo(kStandardOutput, job)) {
    if (fault->refusal) return ReportListFault(*fault->refusal, job);
    Report(Say("cannot write the output: %s", plenwick::cli::ErrorText(fault->error)));
    return kExitFailure;
  }
  return 0;
}

int Run(int argc, char** argv) {
  plenwick::cli::HoldClosedStandardStreams();
  plenwick::cli::HandleInterruptions();
  // Standard output and --output alike.
  const plenwick::FileSizeSignalIgnored size_limit;
  plenwick::cli::SetUpMessages();
  const std::vector<std::string> args = plenwick::cli::CommandLineArguments(argc, argv);
  // A file per item reads its inputs twice; standard input too.
  if (plenwick::cli::EachRunReadsStandardInput(args)) {
    if (const int error = plenwick::cli::PrepareStandardInput(); error != 0) {
      Report(Say("cannot read standard input: %s", plenwick::cli::ErrorText(error)));
      return kExitFailure;
    }
  }
  std::variant<Job, plenwick::cli::Finished> read = plenwick::cli::ReadCommandLine(args);
  if (const auto* finished = std::get_if<plenwick::cli::Finished>(&read)) {
    // Help and version go straight to the descriptor, so a failed write
    // (a full disk, a closed stdout) is seen and reported.
    if (const int error = plenwick::WriteAll(kStandardOutput, finished->out); error != 0) {
      Report(Say("cannot write the output: %s", plenwick::cli::ErrorText(error)));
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
  if (job.outputEach) return plenwick::cli::WriteEachFile(args, job);
  if (const int status = job.output ? WriteOutputFile(*job.output, job) : WriteStandardOutput(job); status != 0) {
    return status;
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
