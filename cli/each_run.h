// A run of --output-each: a file per item, in two passes over the inputs.
//
//   1. The names: every item's file name is made and checked
//      (path_template.h), with what is at it now (each_output.h: a link, a
//      folder, a device is refused; --no-clobber refuses an existing file),
//      and no two items may name one file. Anything wrong is refused, naming
//      the item (and a table's row), before a file or folder is made. The
//      duplicate check keeps 24 bytes per file (a 128-bit hash of the name
//      and the item's number), sorted once at the end; a match of hashes is
//      confirmed on the names themselves before it is refused.
//   2. The files: the inputs are read again and each item is written as
//      FolderWriter writes it; the folder's file system is synced once at
//      the end. A failure names the file it stopped at and how many were
//      written, and leaves no temporary file.
//
// Reading the inputs twice: files are opened again; standard input, when an
// option reads it, is copied first into an unnamed temporary file (unless it
// is a regular file already), which is read from its start in each pass.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace plenwick::cli {

// Whether the arguments ask for --output-each and name standard input ("-")
// as a file to read; then PrepareStandardInput must run before the first
// pass reads anything.
[[nodiscard]] bool EachRunReadsStandardInput(const std::vector<std::string>& args);

// Makes standard input readable from its start again; 0 or errno.
[[nodiscard]] int PrepareStandardInput();

// Writes the files of `job` (read from `args`, which are read again for the
// second pass); the exit status.
[[nodiscard]] int WriteEachFile(const std::vector<std::string>& args, const Job& job);

}  // namespace plenwick::cli
