#include "cli/refusal_messages.h"

#include <cstring>

#include "cli/messages.h"
#include "core/utf.h"

namespace plenwick::cli {

std::string NotUtf8Line(const std::string& path, uint64_t line) {
  if (path == "-") return Say("the list on standard input: line %s is not valid UTF-8", std::to_string(line));
  return Say("list file '%s': line %s is not valid UTF-8", Echo(path), std::to_string(line));
}

std::string EmptyListWarning(const std::string& path) {
  if (path == "-") return Say("the list on standard input has no lines; the batch is empty");
  return Say("the list '%s' has no lines; the batch is empty", Echo(path));
}

std::string AbsentWarning(std::u16string_view name) {
  return Say("the variable '%s' does not occur in the template", Echo(Utf8FromUtf16(name)));
}

std::string RefusalMessage(const Refusal& refusal, const Job& job) {
  using Reason = Refusal::Reason;
  switch (refusal.reason) {
    // The generator's refusals: the window's texts in its translation.
    case Reason::NoTemplate: return Say("the template is empty");
    case Reason::NoStart: return Say("--start is empty: give the first value of the range");
    case Reason::NoEnd: return Say("--end is empty: give the last value of the range");
    case Reason::ListNotUtf8: return NotUtf8Line(job.listNames[refusal.variable], refusal.line);
    case Reason::ListLineTooLong: {
      const std::string& path = job.listNames[refusal.variable];
      const std::string line = std::to_string(refusal.line);
      const std::string limit = std::to_string(refusal.limit);
      if (path == "-") return Say("the list on standard input: line %s is longer than %s bytes", line, limit);
      return Say("list file '%s': line %s is longer than %s bytes", Echo(path), line, limit);
    }
    case Reason::ListLineOutOfMemory: {
      const std::string& path = job.listNames[refusal.variable];
      const std::string line = std::to_string(refusal.line);
      if (path == "-") return Say("the list on standard input: line %s does not fit in memory", line);
      return Say("list file '%s': line %s does not fit in memory", Echo(path), line);
    }
    case Reason::ListUnreadable: {
      const std::string& path = job.listNames[refusal.variable];
      if (path == "-") return Say("--list: cannot read standard input: %s", std::strerror(refusal.error));
      return Say("--list: cannot read '%s': %s", Echo(path), std::strerror(refusal.error));
    }
    // Every other refusal is a usage error found before.
    default: return Say("the request cannot be generated");
  }
}

std::vector<std::string> WarningsAfterTheRun(const Job& job) {
  std::vector<std::string> warnings;
  for (const std::unique_ptr<FileStream>& stream : job.listStreams) {
    if (stream->ReadEmpty()) warnings.push_back(EmptyListWarning(stream->path()));
  }
  return warnings;
}

}  // namespace plenwick::cli
