/*
 * Reads the files the options name in three shapes: a whole string, held bytes or an open stream.
 * Each shape first claims standard input for "-", so one Inputs object hands it out once, and then
 * turns a read error into an InputError naming the option. ListLines splits held bytes into a
 * ValueList.
 */
#include "cli/option_inputs.h"

#include "cli/command_line_errors.h"
#include "cli/messages.h"
#include "cli/refusal_messages.h"

namespace plenwick::cli {

std::string Inputs::Read(const std::string& path, const std::string& what) {
  TakeStandardInput(path, what);
  InputFile file = ReadInputFile(path);
  // Fail always throws, so the move runs only after a clean read.
  if (!file.error.empty()) Fail(path, what, file.error);
  return std::move(file.bytes);
}

std::unique_ptr<FileBytes> Inputs::Open(const std::string& path, const std::string& what) {
  TakeStandardInput(path, what);
  std::unique_ptr<FileBytes> file = FileBytes::Open(path);
  if (!file->error().empty()) Fail(path, what, file->error());
  return file;
}

std::unique_ptr<FileStream> Inputs::Stream(const std::string& path, const std::string& what) {
  TakeStandardInput(path, what);
  std::unique_ptr<FileStream> file = FileStream::Open(path);
  if (!file->error().empty()) Fail(path, what, file->error());
  return file;
}

void Inputs::TakeStandardInput(const std::string& path, const std::string& what) {
  if (path != "-") return;
  // A second "-" fails even when a different option names it.
  if (stdin_taken_) throw UsageError{Say("%s: standard input is already read for another option", what)};
  stdin_taken_ = true;
}

void Inputs::Fail(const std::string& path, const std::string& what, const std::string& error) {
  if (path == "-") throw InputError{Say("%s: cannot read standard input: %s", what, error)};
  throw InputError{Say("%s: cannot read '%s': %s", what, Echo(path), error)};
}

ValueList ListLines(std::string_view bytes, const std::string& path) {
  ValueList::FromLinesOutcome lines = ValueList::FromLines(bytes);
  // A badLine of zero means every line was accepted.
  if (lines.badLine != 0) throw InputError{NotUtf8Line(path, lines.badLine)};
  return std::move(lines.list);
}

}  // namespace plenwick::cli
