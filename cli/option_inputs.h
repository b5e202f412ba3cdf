// The files the options name, read once each, standard input at most once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/input_file.h"
#include "core/generate.h"

namespace plenwick::cli {

// Reads the files the options name ("-": standard input, at most once).
// `what` names the option in messages. A file that cannot be read is an
// InputError; standard input named twice is a UsageError.
class Inputs {
 public:
  // The whole file.
  [[nodiscard]] std::string Read(const std::string& path, const std::string& what);
  // The file's bytes, held where they were read.
  [[nodiscard]] std::unique_ptr<FileBytes> Open(const std::string& path, const std::string& what);
  // The file, opened to be read as the run goes.
  [[nodiscard]] std::unique_ptr<FileStream> Stream(const std::string& path, const std::string& what);

 private:
  void TakeStandardInput(const std::string& path, const std::string& what);
  [[noreturn]] static void Fail(const std::string& path, const std::string& what, const std::string& error);

  bool stdin_taken_ = false;
};

// The lines of a list held whole; a line that is not UTF-8 is an InputError.
[[nodiscard]] ValueList ListLines(std::string_view bytes, const std::string& path);

}  // namespace plenwick::cli
