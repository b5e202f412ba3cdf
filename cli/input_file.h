// Reading the files the command line names: whole, or standard input for "-".
#pragma once

#include <string>
#include <string_view>

namespace plenwick::cli {

struct InputFile {
  std::string bytes;
  std::string error;  // the system's reason when the file could not be read; empty otherwise
};

// Reads the whole file, or standard input for "-". A folder, a missing file or
// a failed read gives the reason and no bytes.
[[nodiscard]] InputFile ReadInputFile(const std::string& path);

// The text without a UTF-8 byte-order mark at its start.
[[nodiscard]] std::string_view DropByteOrderMark(std::string_view bytes);

}  // namespace plenwick::cli
