/*
 * Carries out --output-each in two streamed passes. WriteEachFile splits the path template, notes
 * which variables fill the name and calls CheckNames. CheckNames streams every item, checks each
 * name with CheckFileName and FolderWriter::Look, and keeps only a hash and item number per name;
 * where hashes collide it reads the inputs again to fetch just those names. WriteEachFile then
 * reads the inputs once more through ReadAgain, which needs standard input made rewindable
 * beforehand. It writes each item through one FolderWriter and syncs once.
 */
#include "cli/each_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "cli/each_output.h"
#include "cli/messages.h"
#include "cli/path_template.h"
#include "cli/progress.h"
#include "cli/system.h"
#include "core/template_split.h"
#include "core/utf.h"
#include "textfile/write_all.h"

namespace plenwick::cli {
namespace {

// A 128-bit hash of a name: two independent 64-bit FNV-1a hashes.
struct NameHash {
  // Both halves take part in equality and order, so a sort places equal hashes next to each other.
  uint64_t a = 0;
  uint64_t b = 0;
  friend bool operator==(const NameHash&, const NameHash&) = default;
  friend bool operator<(const NameHash& x, const NameHash& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
};

NameHash HashOf(std::string_view name) {
  // The two lanes start from different seeds and mix each byte differently; b also adds a constant
  // and folds its high bits down.
  NameHash h{1469598103934665603ULL, 0x9E3779B97F4A7C15ULL};
  for (const char c : name) {
    h.a = (h.a ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    h.b = (h.b ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL + 0x9E37ULL;
    h.b ^= h.b >> 29;
  }
  return h;
}

// "item 5", with the row of the first table when there is one.
std::string ItemWhere(const Job& job, uint64_t item) {
  // The first variable that is column 0 of a table whose current row is nonzero supplies the row.
  // The same index v picks its source, which gives, say, "item 5 (row 6 of 'cities.csv')".
  const std::string number = std::to_string(item);
  for (size_t v = 0; v < job.request.variables.size(); ++v) {
    const Variable& variable = job.request.variables[v];
    if (variable.kind != Variable::Kind::Column || variable.column != 0 || variable.table->RowNumber() == 0) continue;
    const std::string row = std::to_string(variable.table->RowNumber());
    const std::string& path = job.sources[v].listPath;
    if (path == "-") return Say("item %s (row %s of the table on standard input)", number, row);
    return Say("item %s (row %s of '%s')", number, row, Echo(path));
  }
  return Say("item %s", number);
}

// The words for a name the rules refuse.
std::string NameProblemMessage(const Job& job, uint64_t item, const NameCheck& check, std::string_view name) {
  // With NameProblem::None the switch falls through and only the bare item text is returned.
  const std::string where = ItemWhere(job, item);
  const std::string shown = Echo(std::string(name));
  switch (check.problem) {
    case NameProblem::None: break;
    case NameProblem::SlashInValue:
      // check.variable indexes the variable whose value held the slash, so the message names it.
      return Say("--output-each: %s: the value of '%s' holds '/', which would choose the folder", where,
                 Echo(Utf8FromUtf16(job.request.variables[check.variable].name)));
    case NameProblem::Empty: return Say("--output-each: %s: the file name is empty", where);
    case NameProblem::ControlCharacter:
      return Say("--output-each: %s: the file name '%s' holds a control character", where, shown);
    case NameProblem::EmptyPart: return Say("--output-each: %s: the file name '%s' has an empty part", where, shown);
    case NameProblem::DotPart:
      return Say("--output-each: %s: the file name '%s' has a '.' or '..' part, which would lead out of its folder",
                 where, shown);
    case NameProblem::LongPart:
      return Say("--output-each: %s: a part of the file name '%s' is longer than 255 bytes", where, shown);
    case NameProblem::Reserved:
      return Say(
          "--output-each: %s: the file name '%s' has a part the system reserves (a device's name, one of "
          "\\ : * ? \" < > |, or a final dot or space)",
          where, shown);
  }
  return where;
}

// Which variables occur in the name template.
std::vector<bool> VariablesIn(const Request& request, const std::string& name_template) {
  // A copy of the request carries the name template as its UTF-8 template, with templateText
  // cleared, so OccurrenceCounts counts occurrences in the name only. An empty name template skips
  // the count and marks no variable.
  Request names = request;
  names.templateText.clear();
  names.templateUtf8 = name_template;
  std::vector<bool> fills(request.variables.size(), false);
  if (name_template.empty()) return fills;
  const std::vector<size_t> counts = OccurrenceCounts(names);
  for (size_t v = 0; v < counts.size() && v < fills.size(); ++v) fills[v] = counts[v] != 0;
  return fills;
}

// The template split for this job.
PathTemplate SplitFor(const Job& job) {
  std::vector<std::string> names;
  // The names are passed in variable order as UTF-8, the form SplitPathTemplate compares against
  // the template.
  for (const Variable& v : job.request.variables) names.push_back(Utf8FromUtf16(v.name));
  return SplitPathTemplate(*job.outputEach, names);
}

// Runs the job again from the command line, its inputs read from the start.
std::optional<Job> ReadAgain(const std::vector<std::string>& args) {
  // Without a rewind, standard input would read as exhausted, so a failed rewind ends the second
  // reading. A command line that yields Finished rather than a Job counts as failure too.
  if (!RewindStandardInput()) return std::nullopt;
  std::variant<Job, Finished> read = ReadCommandLine(args);
  if (auto* job = std::get_if<Job>(&read)) return std::move(*job);
  return std::nullopt;
}

int ReportRefusal(const Refusal& refusal, const Job& job) {
  Report(RefusalMessage(refusal, job));
  return kExitFailure;
}

// Pass 1: the names. Returns the status to end with, or 0 to write.
int CheckNames(const std::vector<std::string>& args, const Job& job, const PathTemplate& path,
               const std::vector<bool>& fills) {
  // A missing folder (ENOENT) is accepted: nothing can exist in it yet, so `folder` stays empty
  // and the existence checks are skipped. Any other open error ends the run.
  std::optional<FolderWriter> folder;
  std::variant<FolderWriter, int> opened = FolderWriter::Open(path.folder, false);
  if (auto* writer = std::get_if<FolderWriter>(&opened)) {
    folder.emplace(std::move(*writer));
  } else if (std::get<int>(opened) != ENOENT) {
    Report(Say("--output-each: cannot open the folder '%s': %s", Echo(path.folder), ErrorText(std::get<int>(opened))));
    return kExitFailure;
  }
  std::vector<std::pair<NameHash, uint64_t>> seen;
  uint64_t item = 0;
  std::string problem;
  // The callback returns false to stop the stream at the first bad item. Its message is kept in
  // `problem` and reported only after StreamEach returns, and a refusal from the inputs takes
  // precedence.
  const std::optional<Refusal> refusal = StreamEach(job.request, path.nameTemplate, false, [&](const EachItem& each) {
    ++item;
    const NameCheck check = CheckFileName(each.name, each.values, fills);
    if (check.problem != NameProblem::None) {
      problem = NameProblemMessage(job, item, check, each.name);
      return false;
    }
    if (folder) {
      const std::string shown =
          Echo(path.folder == "." ? std::string(each.name) : path.folder + "/" + std::string(each.name));
      switch (folder->Look(each.name)) {
        case FolderWriter::Found::Nothing: break;
        case FolderWriter::Found::RegularFile:
          if (job.noClobber) {
            problem = Say("--output-each: %s: '%s' exists already (--no-clobber)", ItemWhere(job, item), shown);
            return false;
          }
          break;
        case FolderWriter::Found::NotRegular:
          problem = Say("--output-each: %s: '%s' exists and is not a regular file (a link, a folder or a device)",
                        ItemWhere(job, item), shown);
          return false;
        case FolderWriter::Found::BlockedFolder:
          problem = Say("--output-each: %s: a folder on the way to '%s' is a symbolic link or not a folder",
                        ItemWhere(job, item), shown);
          return false;
      }
    }
    // Only the hash and the item number are kept, never the name.
    seen.emplace_back(HashOf(each.name), item);
    return true;
  });
  if (refusal) return ReportRefusal(*refusal, job);
  if (!problem.empty()) {
    Report(problem);
    return kExitFailure;
  }
  // Pairs of items whose names hash alike, confirmed on the names.
  std::sort(seen.begin(), seen.end());
  std::map<uint64_t, std::string> wanted;  // item -> its name, for the pairs to confirm
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].first == seen[i - 1].first) {
      pairs.emplace_back(seen[i - 1].second, seen[i].second);
      // operator[] inserts an empty placeholder that the second stream fills.
      wanted[seen[i - 1].second];
      wanted[seen[i].second];
    }
  }
  if (pairs.empty()) return 0;
  // Swapping with an empty vector frees its memory before the inputs are read again.
  std::vector<std::pair<NameHash, uint64_t>>().swap(seen);
  std::optional<Job> again = ReadAgain(args);
  if (!again) {
    Report(Say("--output-each: the inputs could not be read a second time"));
    return kExitFailure;
  }
  item = 0;
  (void)StreamEach(again->request, path.nameTemplate, false, [&](const EachItem& each) {
    ++item;
    if (auto it = wanted.find(item); it != wanted.end()) it->second.assign(each.name);
    // The map is ordered, so the stream stops once the largest wanted item is reached.
    return item < wanted.rbegin()->first;
  });
  // Pairs are ordered by their later item, so the duplicate reported is the one the run reaches
  // first: of (3,9) and (1,5), (1,5) is reported.
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
  for (const auto& [first, second] : pairs) {
    // Equal hashes with different names are no conflict.
    if (wanted[first] != wanted[second]) continue;  // only the hashes matched
    const std::string shown = Echo(path.folder == "." ? wanted[first] : path.folder + "/" + wanted[first]);
    Report(Say("--output-each: items %s and %s both name the file '%s'", std::to_string(first), std::to_string(second),
               shown));
    return kExitFailure;
  }
  return 0;
}

}  // namespace

bool EachRunReadsStandardInput(const std::vector<std::string>& args) {
  bool each = false;
  bool reads = false;
  // args[0] is skipped. Both "--opt -" and "--opt=-" count as reading standard input. For --list
  // the value is NAME=FILE, so one ending in "=-" counts: "--list x=-" reads standard input.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--output-each" || a.rfind("--output-each=", 0) == 0) each = true;
    for (const char* option : {"--template-file", "--variable-file", "--separator-file", "--table", "--list"}) {
      const std::string name = option;
      std::string value;
      if (a == name && i + 1 < args.size()) value = args[i + 1];
      if (a.rfind(name + "=", 0) == 0) value = a.substr(name.size() + 1);
      if (value == "-" || (name == "--list" && value.size() >= 2 && value.compare(value.size() - 2, 2, "=-") == 0)) {
        reads = true;
      }
    }
  }
  return each && reads;
}

int PrepareStandardInput() { return MakeStandardInputRewindable(); }

int WriteEachFile(const std::vector<std::string>& args, const Job& job) {
  const PathTemplate path = SplitFor(job);
  const std::vector<bool> fills = VariablesIn(job.request, path.nameTemplate);
  // A nonzero status from the first pass means nothing has been made, so it is returned unchanged.
  if (const int status = CheckNames(args, job, path, fills); status != 0) return status;

  std::optional<Job> again = ReadAgain(args);
  if (!again) {
    Report(Say("--output-each: the inputs could not be read a second time"));
    return kExitFailure;
  }
  // The folder is created only now, after every name passed; the first pass opened it without
  // creating it.
  std::variant<FolderWriter, int> opened = FolderWriter::Open(path.folder, true);
  if (const int* error = std::get_if<int>(&opened)) {
    Report(Say("--output-each: cannot make the folder '%s': %s", Echo(path.folder), ErrorText(*error)));
    return kExitFailure;
  }
  FolderWriter& folder = std::get<FolderWriter>(opened);
  Progress progress(ShowProgress(*again), ItemCount(again->request));
  uint64_t item = 0;
  uint64_t written = 0;
  std::string failure;
  const std::optional<Refusal> refusal = StreamEach(again->request, path.nameTemplate, true, [&](const EachItem& each) {
    ++item;
    const std::string shown =
        Echo(path.folder == "." ? std::string(each.name) : path.folder + "/" + std::string(each.name));
    // The inputs may have changed since the first pass.
    if (const NameCheck check = CheckFileName(each.name, each.values, fills); check.problem != NameProblem::None) {
      failure = NameProblemMessage(*again, item, check, each.name);
      return false;
    }
    // Write returns a positive errno, which ErrorText turns into words.
    if (const int error = folder.Write(each.name, each.text, again->noClobber); error != 0) {
      failure = Say("cannot write '%s': %s", shown, ErrorText(error));
      return false;
    }
    ++written;
    progress.Add(1, each.text.size());
    return true;
  });
  progress.Finish();
  // The sync runs even when the run stops, as long as a file was written, so the files already
  // written reach the disk.
  const int sync_error = written != 0 ? folder.Sync() : 0;
  if (refusal || !failure.empty()) {
    // A refusal from the inputs is reported instead of a write or name failure.
    Report(refusal ? RefusalMessage(*refusal, *again) : failure);
    Report(Say("--output-each: %s files were written before the run stopped", std::to_string(written)));
    return kExitFailure;
  }
  if (sync_error != 0) {
    Report(Say("warning: %s", Say("the files are written, but their file system could not be synced (%s): a power "
                                  "cut may still undo some of them",
                                  ErrorText(sync_error))));
  }
  for (const std::string& warning : WarningsAfterTheRun(*again)) Report(Say("warning: %s", warning));
  return 0;
}

}  // namespace plenwick::cli
