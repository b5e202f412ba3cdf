// Reading the files the command line names, and the line breaks of the texts
// read.
#pragma once

#include <string>
#include <string_view>

namespace plenwick::cli {

struct InputFile {
  std::string bytes;
  std::string error;  // why the file could not be read; empty when it was
};

// The whole file, read once into one buffer ("-": standard input), without a
// UTF-8 byte-order mark at its start. A folder, a missing or unreadable file,
// or one too large for memory gives the reason and no bytes.
[[nodiscard]] InputFile ReadInputFile(const std::string& path);

// Every CR LF and lone LF of `text` becomes the chosen line break, in place
// where it can; lone CRs stay.
void UseLineBreaks(std::string& text, bool crlf);

}  // namespace plenwick::cli
